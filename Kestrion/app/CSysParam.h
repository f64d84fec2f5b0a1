#pragma once

#include "CADODataBase.h"
#include "CADORecordset.h"
#include "CDBPARAMETER.h"
#include "CIniFile.h"
#include "CRunData.h"

#include <array>
#include <atomic>
#include <string>
#include <vector>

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

    // Parameter database (CSysParamDatabase.cpp). All run on the user-interface thread and
    // return non-zero on success.

    // Opens the connection on m_strDataDir + m_strDbFile; a file that cannot be opened is
    // reported in a message box naming it.
    int OpenDatabase();
    // Reload one table into its list; the parameter table reloads the object table after it.
    // Groups an ordinary user may not see are left out (see the loaders).
    int LoadParameterTable();
    int LoadObjParameterTable();
    int LoadGroups();
    int LoadObjGroups();
    int LoadCustoms();
    // Runs one statement and logs it with its values filled in; a failure is also shown.
    // Typed text goes into values, bound to the '?' of sql in order, never into sql itself:
    //   ExcuteSqlCommand("delete from parameter where NUM = ?", {code});
    // Edits of several statements belong in one SqlTransaction on m_Database.
    int ExcuteSqlCommand(const std::string& sql, const SqlValues& values = {});
    // Copy the first record with this code (case-sensitive) and, for objects, sub-index.
    int FindParameter(const std::string& code, CDBPARAMETER& param) const;
    int FindObject(const std::string& code, CDBPARAMETER& param, int subAddress) const;
    // Log (and, with showBox, show) every record whose value text, or CurValue, lies outside
    // its limits. Records without a known value are passed over. Always 1.
    int CheckRanges(const std::vector<CDBPARAMETER>& list, int showBox);
    int CheckCurValueRanges(const std::vector<CDBPARAMETER>& list, int showBox);
    // 1 when the current file is in the data folder, or the user chose one that is.
    int SelectDatabaseFile();
    // Sets the family facts for m_nDriveType and makes the file linked to the drive's model
    // current: 1 when it exists (or no drive answered), 0 when none is usable.
    int SelectDatabaseForDrive();
    // Puts the current file back to its .bak copy and reloads; the current file stays when
    // the backup is missing or unusable. Always 1.
    int RestoreDefaultDatabase();

    // --- database ---
    CADODataBase m_Database;
    CADORecordset m_Recordset{&m_Database}; // the one recordset of the loaders and statements
    std::string m_strDbFile;                // current file, a name in m_strDataDir
    std::string m_strDriveDbFile;
    std::array<std::string, kLinkDatabaseKeys.size()> m_strLinkDb;
    std::string m_strDbUser;
    std::string m_strDbPsw;
    std::vector<CDBPARAMETER> m_ParamList;    // visible rows of table parameter, by Address
    std::vector<CDBPARAMETER> m_ObjParamList; // rows of ObjParameter, by Address, SubAddress
    std::vector<CRunData> m_RunDataList;      // results of the last read or compare run
    std::vector<CGroupsVal> m_GroupList;      // visible rows of GROUPS, by GroupNO
    std::vector<CGroupsVal> m_ObjGroupList;   // rows of ObjGroups, by GroupNO
    std::vector<CDBPARAMETER> m_CheckedParams;
    std::vector<CDBPARAMETER> m_RecipeParams;
    std::vector<CDBPARAMETER> m_CheckedObjects;
    std::vector<CDBPARAMETER> m_RecipeObjects;
    std::vector<std::string> m_CustomCodes; // codes of table CUSTOMS
    int m_bObjTableLoaded = 0;              // 1 once table ObjParameter could be read

    // --- link settings ---
    int m_nComNum = 0;
    unsigned char m_nStation = 1;
    std::string m_strProtocol;
    int m_nBaud = 0;
    std::atomic<int> m_bOnline{0};

    CIniFile m_Config;
    std::string m_strDataDir;
    std::string m_strRecipePath;

    // --- drive facts; drive identification fills them ---
    int m_nDriveType = 0;   // type code read from the drive, 255 when none answered
    int m_nAxisVariant = 0; // variant of a multi-axis drive (its function-code version / 1000)
    unsigned char m_bMultiAxis = 0;
    int m_nAxisCount = 0;

    // --- login and dialogs ---
    int m_bAdminLogin = 0;
    int m_bDriveUserLogin = 0;
    std::string m_strLoginUser;
    std::string m_strLoginPsw;
    std::string m_strLoginDriveUser;
    int m_nDrivePassword = 0;
    int m_bAutoClose = 0;
};
