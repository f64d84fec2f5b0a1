#include "CIniFile.h"

#include "CLogFile.h"

#include "platform/IniProfile.h"
#include "platform/NumberField.h"

CIniFile::CIniFile(const char* path) : m_strPath(path ? path : "") {}

void CIniFile::SetPath(const char* path) {
    m_strPath = path ? path : "";
}

std::string CIniFile::GetString(const char* section, const char* key, const char* def) const {
    return platform::iniGetString(m_strPath, section, key, def ? def : "", kMaxValueChars);
}

int CIniFile::GetInt(const char* section, const char* key, int def) const {
    // A value that is not a whole number keeps the key's default and is logged with its key.
    constexpr const char* kMissing = "\x01";
    const std::string text = platform::iniGetString(m_strPath, section, key, kMissing, kMaxValueChars);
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
    return platform::iniWriteString(m_strPath, section, key, value ? value : "") ? 1 : 0;
}

void CIniFile::WriteInt(const char* section, const char* key, int value) const {
    WriteString(section, key, std::to_string(value).c_str());
}

int CIniFile::WriteEntries(const std::vector<platform::IniEntry>& entries) const {
    return platform::iniWriteStrings(m_strPath, entries) ? 1 : 0;
}
