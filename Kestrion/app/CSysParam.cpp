#include "CSysParam.h"

#include "platform/AppLocale.h"
#include "platform/ProgramDir.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

// The database section of config.ini for the active language; null under any other.
const char* databaseSection() {
    switch (platform::appLocale()) {
    case platform::kLocaleChineseSimplified:
        return "Database";
    case platform::kLocaleChineseTraditional:
        return "DatabaseT";
    case platform::kLocaleEnglishUS:
        return "DatabaseE";
    default:
        return nullptr;
    }
}

// Recipes go to the user's home folder unless config.ini names another.
std::string defaultRecipePath() {
    const char* home = std::getenv("HOME");
    std::string path = home && *home ? home : "/";
    if (path.back() != '/')
        path += '/';
    return path;
}

std::mutex g_operationLogMutex;

} // namespace

CSysParam::CSysParam() {
    SetRegisterMap(singleAxisMap());
}

CSysParam::~CSysParam() {
    // Let go of the database file and the port before the settings are written back.
    m_Recordset.Close();
    m_Database.Close();
    if (m_Port.m_bOpened)
        m_Port.Close();
    SaveConfig();
}

std::string CSysParam::GetAppDir() {
    return platform::programDir();
}

int CSysParam::LoadLinkDatabase() {
    for (size_t i = 0; i < kLinkDatabaseKeys.size(); ++i)
        m_strLinkDb[i] = m_Config.GetString("LinkDatabase", kLinkDatabaseKeys[i], "");
    if (const char* section = databaseSection()) {
        m_strDbFile = m_Config.GetString(section, "DSN", "");
        m_strDbUser = m_Config.GetString(section, "User", "");
        m_strDbPsw = m_Config.GetString(section, "Psw", "");
    }
    return 1;
}

int CSysParam::LoadConfig() {
    LoadLinkDatabase();
    m_nComNum = m_Config.GetInt("SerialPort", "ComNum", 1);
    m_nBaud = m_Config.GetInt("SerialPort", "ComBaud", 57600);
    m_nStation = static_cast<unsigned char>(m_Config.GetInt("SerialPort", "ModAddr", 1));
    m_strProtocol = m_Config.GetString("SerialPort", "Protocol", "8-N-2");
    m_strRecipePath = m_Config.GetString("Path", "RecipePath", defaultRecipePath().c_str());
    m_bAdminLogin = 0;
    m_strLoginUser = m_Config.GetString("UserManage", "LoginUser", "tirvu");
    m_strLoginPsw = m_Config.GetString("UserManage", "LoginPsw", "tirvu");
    m_strLoginDriveUser = m_Config.GetString("UserManage", "LoginServoUser", "moskel");
    m_bAutoClose = m_Config.GetInt("Dialog", "Close1s", 0);
    return 1;
}

int CSysParam::SaveConfig() {
    if (m_Config.GetPath().empty())
        return 1;
    m_Config.WriteInt("SerialPort", "ComNum", m_nComNum);
    m_Config.WriteInt("SerialPort", "ComBaud", m_nBaud);
    m_Config.WriteInt("SerialPort", "ModAddr", m_nStation);
    m_Config.WriteString("SerialPort", "Protocol", m_strProtocol.c_str());
    if (const char* section = databaseSection()) {
        m_Config.WriteString(section, "DSN", m_strDbFile.c_str());
        m_Config.WriteString(section, "User", m_strDbUser.c_str());
        m_Config.WriteString(section, "Psw", m_strDbPsw.c_str());
    }
    for (size_t i = 0; i < kLinkDatabaseKeys.size(); ++i)
        m_Config.WriteString("LinkDatabase", kLinkDatabaseKeys[i], m_strLinkDb[i].c_str());
    m_Config.WriteString("Path", "RecipePath", m_strRecipePath.c_str());
    m_Config.WriteString("UserManage", "LoginUser", m_strLoginUser.c_str());
    m_Config.WriteString("UserManage", "LoginPsw", m_strLoginPsw.c_str());
    m_Config.WriteInt("Dialog", "Close1s", m_bAutoClose);
    return 1;
}

int CSysParam::WriteLogText(const char* text) {
    return WriteLog(text ? text : "");
}

int CSysParam::WriteLog(const std::string& text) {
    // The data folder less its "data/" is the program folder.
    const std::string folder =
        m_strDataDir.size() >= 5 ? m_strDataDir.substr(0, m_strDataDir.size() - 5) : GetAppDir();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "(%04d-%02d-%02d %02d:%02d:%02d):", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    const std::string line = stamp + text + "\r\n";
    // Workers and the UI thread log side by side; one write per line keeps lines whole.
    std::lock_guard lock(g_operationLogMutex);
    FILE* f = std::fopen((folder + "Kestrion.log").c_str(), "ab");
    if (!f)
        return 0;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
    return 1;
}
