#include "CSysParam.h"

#include "CLogFile.h"
#include "LangText.h"

#include "platform/AppLocale.h"
#include "platform/Paths.h"
#include "platform/ProgramDir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

// Attempts at each stop the tools left owed when the program ends.
constexpr int kStopAttemptsAtExit = 10;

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

std::mutex g_operationLogMutex;

} // namespace

bool CSysParam::isOfferedBaud(int baud) {
    return std::find(std::begin(kBauds), std::end(kBauds), baud) != std::end(kBauds);
}

CSysParam::CSysParam() {
    SetRegisterMap(singleAxisMap());
}

CSysParam::~CSysParam() {
    // Let go of the database file and the port before the settings are written back.
    m_Recordset.Close();
    m_Database.Close();
    if (m_Port.m_bOpened) {
        // Motion the tools left going, or stops they could not write, end before the port closes.
        std::lock_guard lock(m_Lock);
        m_motionGuard.settle(m_Modbus, m_Port, m_nStation, kStopAttemptsAtExit);
        m_Port.Close();
    }
    if (!SaveConfig()) {
        const std::string why = FileWriteErrorText(m_Config.GetPath(), errno);
        theSysLog.Write("%s", why.c_str());
        WriteLog(why);
    }
}

std::string CSysParam::GetAppDir() {
    return platform::programDir();
}

int CSysParam::LoadLinkDatabase() {
    m_Config.Load(); // the file as it is now, read once for all its keys
    for (size_t i = 0; i < kLinkDatabaseKeys.size(); ++i)
        m_strLinkDb[i] = m_Config.GetString("LinkDatabase", kLinkDatabaseKeys[i], "");
    checkDatabaseLinks();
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
    if (m_nComNum < 1) {
        theSysLog.Write("config.ini: ComNum=%d is no port number, COM1 is used", m_nComNum.load());
        m_nComNum = 1;
    }
    // A baud the drives do not offer would make every request wait for minutes (1 baud) or
    // fail to open the port (0): such a value is replaced by the default.
    m_nBaud = m_Config.GetInt("SerialPort", "ComBaud", kDefaultBaud);
    if (!isOfferedBaud(m_nBaud)) {
        theSysLog.Write("config.ini: ComBaud=%s is not a baud the drives offer, %d is used",
                        m_Config.GetString("SerialPort", "ComBaud", "").c_str(), kDefaultBaud);
        m_nBaud = kDefaultBaud;
    }
    // A station outside the bus's 1..247 would talk to another drive: station 1 is used, and the
    // file is repaired at once.
    const int station = m_Config.GetInt("SerialPort", "ModAddr", 1);
    if (station < kFirstStation || station > kLastStation) {
        theSysLog.Write("config.ini: ModAddr=%d is no station of the bus (%d..%d), %d is used", station,
                        kFirstStation, kLastStation, kFirstStation);
        m_Config.WriteString("SerialPort", "ModAddr", std::to_string(kFirstStation).c_str());
    }
    m_nStation = static_cast<unsigned char>(station < kFirstStation || station > kLastStation ? kFirstStation
                                                                                              : station);
    m_strProtocol = m_Config.GetString("SerialPort", "Protocol", "8-N-2");
    // The settings kept at the last exit are the last that worked, as far as is known.
    m_lastWorkingLink = {m_nComNum, m_nBaud, m_nStation};
    // Recipes go to the user's home folder unless config.ini names another.
    m_strRecipePath = m_Config.GetString("Path", "RecipePath", platform::homeFolder().c_str());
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
    // One rewrite of the file for all keys, in the order they always had.
    std::vector<platform::IniEntry> entries = {
        {"SerialPort", "ComNum", std::to_string(m_nComNum)},
        {"SerialPort", "ComBaud", std::to_string(m_nBaud)},
        {"SerialPort", "ModAddr", std::to_string(m_nStation)},
        {"SerialPort", "Protocol", m_strProtocol},
    };
    if (const char* section = databaseSection()) {
        entries.push_back({section, "DSN", m_strDbFile});
        entries.push_back({section, "User", m_strDbUser});
        entries.push_back({section, "Psw", m_strDbPsw});
    }
    for (size_t i = 0; i < kLinkDatabaseKeys.size(); ++i)
        entries.push_back({"LinkDatabase", kLinkDatabaseKeys[i], m_strLinkDb[i]});
    entries.push_back({"Path", "RecipePath", m_strRecipePath});
    entries.push_back({"UserManage", "LoginUser", m_strLoginUser});
    entries.push_back({"UserManage", "LoginPsw", m_strLoginPsw});
    entries.push_back({"Dialog", "Close1s", std::to_string(m_bAutoClose)});
    return m_Config.WriteEntries(entries);
}

void CSysParam::LogDiscarded(unsigned long bytes) {
    if (theSysLog.IsDebug())
        theSysLog.Write("link: %lu stale bytes dropped", bytes);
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
