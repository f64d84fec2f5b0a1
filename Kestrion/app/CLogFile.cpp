/*
 * Appends formatted lines to the program's log file. Init sets the path and enables writing; until
 * then Write returns 0. One lock covers the whole of Write, because all threads share a single
 * message buffer and file.
 */
#include "CLogFile.h"

#include "platform/ProgramDir.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

CLogFile theSysLog;

void CLogFile::Init(const char* fileName) {
    const std::string path = platform::programPath();
    const auto slash = path.rfind('/');
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = title.rfind('.');
    // "/opt/demo/tool.bin" gives the prefix "tool"; a name whose only dot leads it, such as
    // ".tool", is kept whole.
    if (dot != std::string::npos && dot != 0)
        title.resize(dot);
    std::lock_guard lock(m_Lock);
    m_strPrefix = title;
    m_strPath = platform::programDir() + (fileName ? fileName : "");
    m_bEnabled = 1;
}

int CLogFile::Write(const char* format, ...) {
    std::lock_guard lock(m_Lock);
    if (m_strPath.empty())
        return 0;
    if (!m_bEnabled)
        return 1;
    if (!format)
        return 0;
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 2999 characters plus the terminator.
    std::vsnprintf(m_szMessage, sizeof m_szMessage, format, args);
    va_end(args);
    m_szMessage[sizeof m_szMessage - 1] = '\0';

    // Opened and closed for each line, so a finished line has left the program's buffers before
    // Write returns.
    FILE* f = std::fopen(m_strPath.c_str(), "a");
    if (!f)
        return 0;
    if (m_bPrefix)
        std::fprintf(f, "%s : ", m_strPrefix.c_str());
    if (m_bTimeStamp) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "%m/%d/%Y %H:%M:%S", &tm);
        std::fprintf(f, "%s : ", stamp);
    }
    std::fprintf(f, "%s\n", m_szMessage);
    std::fclose(f);
    return 1;
}
