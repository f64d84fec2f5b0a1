#include "CIniFile.h"

#include "platform/IniProfile.h"

CIniFile::CIniFile(const char* path) : m_strPath(path ? path : "") {}

void CIniFile::SetPath(const char* path) {
    m_strPath = path ? path : "";
}

std::string CIniFile::GetString(const char* section, const char* key, const char* def) const {
    return platform::iniGetString(m_strPath, section, key, def ? def : "", kMaxValueChars);
}

int CIniFile::GetInt(const char* section, const char* key, int def) const {
    return platform::iniGetInt(m_strPath, section, key, def);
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
