#pragma once

#include "platform/IniProfile.h"

#include <optional>
#include <string>
#include <vector>

// Typed access to one INI settings file. The first read loads the file once and every later read
// answers from that load, until Load(), SetPath() or a write through this object; writes replace
// the file in one step. A file far larger than any settings file is not read (every key gives its
// default) nor rewritten, and is logged once per load.
class CIniFile {
public:
    CIniFile() = default;
    explicit CIniFile(const char* path);

    void SetPath(const char* path);
    const std::string& GetPath() const { return m_strPath; }

    // Reads the file again now: later reads see it as it is.
    void Load() const;

    // The value, or the default when the key is missing; at most 259 characters.
    std::string GetString(const char* section, const char* key, const char* def) const;
    // The value as a whole decimal number; the default when the key is missing, and (logged with
    // the file and key) when the value is not a number.
    int GetInt(const char* section, const char* key, int def) const;
    // Non-zero when the file was written.
    int WriteString(const char* section, const char* key, const char* value) const;
    void WriteInt(const char* section, const char* key, int value) const;
    // Writes every entry in one rewrite of the file. Non-zero when the file was written.
    int WriteEntries(const std::vector<platform::IniEntry>& entries) const;

    static constexpr size_t kMaxValueChars = 259;

private:
    const platform::IniProfile& profile() const;

    std::string m_strPath;
    mutable std::optional<platform::IniProfile> m_profile;
};
