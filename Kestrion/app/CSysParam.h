#pragma once

#include "CIniFile.h"

#include <array>
#include <atomic>
#include <string>

// Names of the drive models, in the order of their database links in config.ini.
inline constexpr std::array<const char*, 13> kLinkDatabaseKeys = {
    "KX520A", "KX520B", "KX520D", "KX590A", "KX590B", "KX330B", "KX210A",
    "KX620B2", "KX620B3", "KX620B4", "KX620B5", "KX620B6", "KX670B6"};

// The state every window shares: settings, the link, the database and the drive facts.
class CSysParam {
public:
    CSysParam();
    virtual ~CSysParam();
    CSysParam(const CSysParam&) = delete;
    CSysParam& operator=(const CSysParam&) = delete;

    // The program folder with a trailing '/': the base of every file beside the program.
    static std::string GetAppDir();

    // Settings (config.ini).
    int LoadConfig();
    int LoadLinkDatabase();
    int SaveConfig();

    // The operation log Kestrion.log beside the program: one time-stamped line per call.
    int WriteLog(const std::string& text);
    int WriteLogText(const char* text);

    // --- database ---
    std::string m_strDbFile;
    std::string m_strDriveDbFile;
    std::array<std::string, kLinkDatabaseKeys.size()> m_strLinkDb;
    std::string m_strDbUser;
    std::string m_strDbPsw;

    // --- link settings ---
    int m_nComNum = 0;
    unsigned char m_nStation = 1;
    std::string m_strProtocol;
    int m_nBaud = 0;
    std::atomic<int> m_bOnline{0};

    CIniFile m_Config;
    std::string m_strDataDir;
    std::string m_strRecipePath;

    // --- login and dialogs ---
    int m_bAdminLogin = 0;
    int m_bDriveUserLogin = 0;
    std::string m_strLoginUser;
    std::string m_strLoginPsw;
    std::string m_strLoginDriveUser;
    int m_nDrivePassword = 0;
    int m_bAutoClose = 0;
};
