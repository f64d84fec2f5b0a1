#pragma once

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

// The system log: one line per call, optionally led by the program's name and the local time.
class CLogFile {
public:
    CLogFile() = default;
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Enables the log; the file is fileName in the program folder.
    void Init(const char* fileName);
    void SetEnabled(int enabled) { m_bEnabled = enabled; }
    void SetTimeStamp(int on) { m_bTimeStamp = on; }
    void SetPrefix(int on) { m_bPrefix = on; }

    // Formats printf-style and appends one line. 0 when there is no path, no format or the file
    // cannot be opened; 1 when written, or when the log is disabled.
    int Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Debug level: lines written only while it is on (KESTRION_DEBUG_LOG=1 at start, or SetDebug).
    void SetDebug(int on) { m_bDebug = on; }
    int IsDebug() const { return m_bDebug; }

    const std::string& GetPath() const { return m_strPath; }

    static constexpr size_t kBufferSize = 3000;

private:
    char m_szMessage[kBufferSize] = {};
    std::string m_strPrefix;
    std::string m_strPath;
    std::mutex m_Lock;
    // Set from any thread while others write.
    std::atomic<int> m_bEnabled = 0;
    std::atomic<int> m_bTimeStamp = 0;
    std::atomic<int> m_bPrefix = 0;
    std::atomic<int> m_bDebug = [] {
        const char* on = std::getenv("KESTRION_DEBUG_LOG");
        return on && *on == '1' ? 1 : 0;
    }();
};

// The program's one system log, Kestrion_Sys.log.
extern CLogFile theSysLog;
