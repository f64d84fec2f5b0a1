/*
 * Reads and writes one settings file through a cached copy. Reads go through profile(), which
 * loads the file on first use; SetPath and WriteEntries drop the copy, and the other write methods
 * end in WriteEntries. The cache is mutable, which lets the const methods fill and drop it.
 */
#include "CIniFile.h"

#include "CLogFile.h"

#include "platform/IniProfile.h"
#include "platform/NumberField.h"

CIniFile::CIniFile(const char* path) : m_strPath(path ? path : "") {}

// A null path becomes an empty one. The cached copy belongs to the old path and has to go with it.
void CIniFile::SetPath(const char* path) {
    m_strPath = path ? path : "";
    m_profile.reset();
}

void CIniFile::Load() const {
    m_profile.emplace(m_strPath);
    if (m_profile->tooLarge())
        theSysLog.Write(
            "%s is larger than any settings file (over %zu bytes): not read, the defaults are used",
            m_strPath.c_str(), platform::kMaxIniFileBytes);
}

const platform::IniProfile& CIniFile::profile() const {
    if (!m_profile)
        Load();
    return *m_profile;
}

std::string CIniFile::GetString(const char* section, const char* key, const char* def) const {
    return profile().getString(section, key, def ? def : "", kMaxValueChars);
}

int CIniFile::GetInt(const char* section, const char* key, int def) const {
    // A value that is not a whole number keeps the key's default and is logged with its key.
    constexpr const char* kMissing = "\x01";
    // The marker tells a missing key, which quietly gives the default, from one that is present
    // with a bad value, which is also logged.
    const std::string text = profile().getString(section, key, kMissing, kMaxValueChars);
    if (text == kMissing)
        return def;
    int value = 0;
    const platform::NumberError error = platform::parseNumber(text, value);
    if (error == platform::NumberError::None)
        return value;
    theSysLog.Write("%s: [%s] %s=%s is %s, %d is used", m_strPath.c_str(), section, key, text.c_str(),
                    platform::numberErrorText(error), def);
    return def;
}

int CIniFile::WriteString(const char* section, const char* key, const char* value) const {
    return WriteEntries({{section, key, value ? value : ""}});
}

void CIniFile::WriteInt(const char* section, const char* key, int value) const {
    WriteString(section, key, std::to_string(value).c_str());
}

// The cache is dropped whether or not the write succeeds, so after a failure the next read shows
// what the file really holds.
int CIniFile::WriteEntries(const std::vector<platform::IniEntry>& entries) const {
    // The next read sees what was written.
    m_profile.reset();
    return platform::iniWriteStrings(m_strPath, entries) ? 1 : 0;
}
