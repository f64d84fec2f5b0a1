#pragma once

#include "platform/IniProfile.h"

#include <string>
#include <vector>

// Typed access to one INI settings file. Holds only the path: every call reads or writes the
// file afresh through the profile functions.
class CIniFile {
public:
    CIniFile() = default;
    explicit CIniFile(const char* path);

    void SetPath(const char* path);
    const std::string& GetPath() const { return m_strPath; }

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
    std::string m_strPath;
};
