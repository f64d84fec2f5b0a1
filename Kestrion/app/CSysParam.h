#pragma once

#include "CADODataBase.h"
#include "CADORecordset.h"
#include "CDBPARAMETER.h"
#include "CIniFile.h"
#include "CRunData.h"
#include "DriveFamily.h"
#include "DriveRefusal.h"
#include "MotionGuard.h"
#include "Orvelink.h"
#include "SharedText.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Names of the drive models, in the order of their database links in config.ini.
inline constexpr std::array<const char*, 13> kLinkDatabaseKeys = {
    "KX520A",  "KX520B",  "KX520D",  "KX590A",  "KX590B",  "KX330B", "KX210A",
    "KX620B2", "KX620B3", "KX620B4", "KX620B5", "KX620B6", "KX670B6"};

// The outcome of one drive request made through the link routine.
struct LinkResult {
    int ok = 0;              // 1 when an attempt succeeded
    unsigned long error = 0; // the link library's code of the last failed attempt
    bool stopped = false;    // a stop request came before an attempt
    explicit operator bool() const { return ok != 0; }
};

// The state every window shares: settings, the link, the database and the drive facts.
// Members that workers and the user-interface thread both touch are atomics.
class CSysParam {
public:
    CSysParam();
    virtual ~CSysParam();
    CSysParam(const CSysParam&) = delete;
    CSysParam& operator=(const CSysParam&) = delete;

    // The program folder with a trailing '/': the base of every file beside the program.
    static std::string GetAppDir();

    // The bauds the drives offer, in the order the serial settings list them.
    static constexpr int kBauds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
    static constexpr int kDefaultBaud = 57600;
    static bool isOfferedBaud(int baud);
    // The stations of a Modbus bus.
    static constexpr int kFirstStation = 1;
    static constexpr int kLastStation = 247;

    // Settings (config.ini). A port number below 1 reads as 1, a baud not offered as 57600, a
    // station outside 1..247 as 1 (written back at once); each replacement is logged.
    int LoadConfig();
    // The model links and the language's database section. A link naming no file in the data
    // folder is logged, once per link, and the model's delivered link stands in for it when that
    // file is there.
    int LoadLinkDatabase();
    int SaveConfig();

    // The operation log Kestrion.log beside the program: one time-stamped line per call.
    int WriteLog(const std::string& text);
    int WriteLogText(const char* text);

    // Start-up: settings, database file, port search, port, drive type, the drive's database
    // and its tables. 0 ends the program.
    int Init();

    // The one form of drive access: up to `attempts` requests, each a single call into the
    // Modbus client with the link lock held for that request and its reply only (the error code
    // is taken under the lock too). Succeeds when any attempt succeeded; stops early on any of
    // stopCodes (on any refusal of the drive when they hold kStopOnRefusal), and before any
    // attempt once *stop is set (the result is then marked stopped).
    // call(modbus, port, station, wordOrder) returns the client's result.
    template <class Call>
    LinkResult RetryLinkCall(int attempts, Call&& call, std::initializer_list<unsigned long> stopCodes = {},
                             const std::atomic<bool>* stop = nullptr) {
        return RetryLinkCallOn(m_Port, attempts, call, stopCodes, stop);
    }
    // The same on another port (the port search's own).
    template <class Call>
    LinkResult RetryLinkCallOn(CSeriesPort& port, int attempts, Call&& call,
                               std::initializer_list<unsigned long> stopCodes = {},
                               const std::atomic<bool>* stop = nullptr) {
        LinkResult result;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (stop && stop->load()) {
                result.stopped = true;
                return result;
            }
            {
                std::lock_guard lock(m_Lock);
                // A stop that could not be written goes out before anything else the drive hears.
                if (&port == &m_Port && m_motionGuard.owes())
                    m_motionGuard.payOwed(m_Modbus, port, m_nStation);
                const unsigned long discarded = port.m_dwDiscarded;
                const int ok = call(m_Modbus, port, m_nStation, m_nWordOrder.load());
                if (port.m_dwDiscarded != discarded)
                    LogDiscarded(port.m_dwDiscarded - discarded);
                if (ok) {
                    result.ok = 1;
                    return result;
                }
                result.error = m_Modbus.GetLastErrorCode();
            }
            if (std::find(stopCodes.begin(), stopCodes.end(), result.error) != stopCodes.end())
                break;
            if (isDriveRefusal(result.error) &&
                std::find(stopCodes.begin(), stopCodes.end(), kStopOnRefusal) != stopCodes.end())
                break;
        }
        return result;
    }
    // Logs, at debug level, stale bytes the link dropped before or between requests.
    static void LogDiscarded(unsigned long bytes);
    // Shorthands of the link routine for single requests. A write ends at the drive's first
    // refusal: it would refuse the same value again.
    LinkResult readRegister(unsigned reg, unsigned long& value, int attempts = 10,
                            std::initializer_list<unsigned long> stopCodes = {});
    LinkResult writeRegister(unsigned reg, unsigned long value, int attempts = 10);
    LinkResult readDoubleRegister(unsigned reg, unsigned long& value, int attempts = 10);
    LinkResult writeDoubleRegister(unsigned reg, unsigned long value, int attempts = 10);
    LinkResult readAxisRegister(unsigned reg, unsigned long& value, int attempts = 10);
    LinkResult writeAxisRegister(unsigned reg, unsigned long value, int attempts = 10);

    // Drive identification, status poll and write access (CSysParamDrive.cpp).
    int ReadDriveInfo();
    int IdentifyDrive();
    int PollDriveState();
    int ReadRunState();
    int ReopenPort();
    // Closes the shared port under the link lock: a poll may be using it from another window.
    void ClosePort();
    void RunPortSearch();
    void RunPortSearchSilent();
    int IsParamWriteLocked();
    int UnlockParamWrite();
    int EnsureParamWriteAccess();
    // The same without any message box, for timers that check again and again.
    int EnsureParamWriteAccessQuiet();
    // One attempt at each stop the tools still owe the drive (see MotionGuard).
    void PayOwedStops();
    int UnlockHiddenGroup();
    // The database in use is not the model of the drive identified on this connection (the user
    // kept it when asked): no value of it may be read from the drive or written to it. The text
    // names both models and how to load the drive's database; empty while the database fits,
    // offline, before an identification, or without a database.
    std::string ForeignDatabaseText() const;
    // Shows that text in a box when it applies: true when the caller must leave the drive alone.
    bool RefuseForeignDatabase(void* owner = nullptr) const;

    // Parity and stop-bit codes of a serial format ("8-E-1": even parity, one stop bit), as
    // CSeriesPort::Open takes them.
    static int parityCodeOf(const std::string& protocol);
    static int stopBitsCodeOf(const std::string& protocol);

    // The register map of the drive family in force, in role order.
    void SetRegisterMap(const RegisterMap& map);
    RegisterMap GetRegisterMap() const;

    // The program installs the modal port search here (silent: the twin without messages).
    // Without one, a search finds nothing.
    std::function<void(CSysParam&, bool silent)> m_portSearch;
    // The main window installs here what ends every running scope capture as its stop buttons
    // do; every port search runs it first, so that no stream goes on over the searched port.
    std::function<void()> m_endCaptures;
    // The main window installs here what shows the link state at once and sets its commands by
    // it, as a status tick would after its poll.
    std::function<void()> m_showLinkState;
    // A scope's stream has ended (its poll no longer suspended); stopTaken: the drive echoed the
    // stop. Such a drive answered, so it is online now rather than at the next poll, and the
    // main window shows it.
    void StreamEnded(bool stopTaken);

    // Parameter database (CSysParamDatabase.cpp). All run on the user-interface thread and
    // return non-zero on success.

    // Opens the connection on m_strDataDir + m_strDbFile; a file that cannot be opened is
    // reported in a message box naming it.
    int OpenDatabase();
    // OpenDatabase and the loads of every table (the object groups only withObjGroups),
    // logging the first that fails; 0 then. goOnAfterFailure: every load runs whatever failed
    // before it, each failure is logged, and 0 when any failed.
    int OpenAndLoadDatabase(bool withObjGroups = true, bool goOnAfterFailure = false);
    // At start-up, when the current file cannot be used but its .bak can: asks whether to put
    // the backup in place (the damaged file is kept as <name>.broken) and loads it. 1 when the
    // program can go on.
    int RestoreBackupAtStart();
    // Reload one table into its list; the parameter table reloads the object table after it.
    // Groups an ordinary user may not see are left out (see the loaders).
    int LoadParameterTable();
    // The parameter table of another file of the data folder, read as LoadParameterTable would
    // load it (the same rows left out), without a message and without touching the current file,
    // its lists or its connection. 0 when the file or its table cannot be read.
    int ReadParameterTable(const std::string& dbFile, std::vector<CDBPARAMETER>& list);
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
    // the backup is missing or unusable (restored, when given, tells which). Always 1.
    int RestoreDefaultDatabase(bool* restored = nullptr);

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

    // --- the link ---
    CSeriesPort m_Port;
    CModbusRTU m_Modbus;
    std::recursive_mutex m_Lock; // held for one request and its reply, never longer
    // Settings of the link: the port search's worker reads them while the UI thread may set them.
    std::atomic<int> m_nComNum{0};
    std::atomic<unsigned char> m_nStation{1};
    SharedText m_strProtocol;
    std::atomic<int> m_nBaud{0};
    std::atomic<int> m_bOnline{0};
    // The user closed the port: nothing reconnects on its own until the port is opened again.
    std::atomic<int> m_bPortClosedByUser{0};
    std::atomic<int> m_nWordOrder{0}; // 1 once the drive was found or polled
    // The port, baud and station on which the drive last answered: the settings read at
    // start-up, then those of every identification. The port search tries them first.
    struct WorkingLink {
        int comNum = 0; // 0: none known
        int baud = 0;
        int station = 1;
    };
    WorkingLink m_lastWorkingLink;
    // Motions the tools started and stops still owed; settled before the port closes.
    MotionGuard m_motionGuard;

    // --- coordination of the windows on the link ---
    std::atomic<int> m_bPollSuspended{0}; // a continuous stream owns the link: no status poll
    std::atomic<int> m_nStreamState{0};   // 2 while a continuous stream runs
    std::atomic<int> m_bScopeSampling{0}; // a capture runs: the poll leaves sampling alone
    std::atomic<int> m_softResetPending{0};
    std::atomic<int> m_bRefreshStopped{0};
    // Counts the connections to a drive: an identification, or a poll that finds the drive
    // again after the link was down. A value read belongs to the connection it was read on.
    std::atomic<int> m_nConnection{0};

    CIniFile m_Config;
    std::string m_strDataDir;
    std::string m_strRecipePath;

    // --- drive facts; identification and the status poll fill them ---
    std::atomic<int> m_nDriveType{0};   // type code read from the drive, 255 when none answered
    std::atomic<int> m_nAxisVariant{0}; // variant of a multi-axis drive (function-code version / 1000)
    std::atomic<unsigned char> m_bMultiAxis{0};
    // 6 minus the type's low nibble on multi-axis drives: codes past 0x65/0x75 give 0 or less,
    // so use clampedAxisCount() before indexing anything with it.
    std::atomic<int> m_nAxisCount{0};
    std::atomic<int> m_nCurAxis{0};         // 0 to 5
    std::atomic<int> m_nAxisOffset{0};      // current axis << 12
    std::atomic<int> m_nFaultSummary{0};    // multi-axis fault summary register, 0 = no fault
    std::atomic<int> m_nFaultAxisOffset{0}; // axis chosen in the fault dialog << 12
    std::atomic<int> m_bLinearMotor{0};     // 1 on a linear-motor single-axis drive
    std::atomic<int> m_nFuncCodeVersion{0};
    std::atomic<int> m_nFpgaVersion{-1}; // -1 until the drive told it
    SharedText m_strNonStdNo; // non-standard software number as decimal text; empty until told
    std::atomic<int> m_nRunState{0};

    // The register map (see DriveFamily.h), single-axis until a drive is identified.
    std::atomic<int> m_nRegVersion{0};
    std::atomic<int> m_nRegFpgaVersion{0};
    std::atomic<int> m_nRegNonStdNo{0};
    std::atomic<int> m_nRegRunState{0};
    std::atomic<int> m_nRegPassword{0};
    std::atomic<int> m_nRegAccess{0};
    std::atomic<int> m_nRegScopeControl{0};
    std::atomic<int> m_nRegSampleRate{0};
    std::atomic<int> m_nRegScopeStatus{0};
    std::atomic<int> m_nRegScopePos1{0};
    std::atomic<int> m_nRegScopePos2{0};
    std::atomic<int> m_nRegBaudIndex{0};
    std::atomic<int> m_nRegFaultReset{0};
    std::atomic<int> m_nRegSoftReset{0};

    // --- login and dialogs ---
    int m_bAdminLogin = 0;
    int m_bDriveUserLogin = 0;
    std::string m_strLoginUser;
    std::string m_strLoginPsw;
    std::string m_strLoginDriveUser;
    int m_nDrivePassword = 0;
    int m_bAutoClose = 0;

    // --- choices of the commissioning tools ---
    int m_nAjustModeChoice = 0;
    int m_nDebW1Choice = 0;
    int m_bChoiceChanged = 0;

    // A table row a loader left out: its name, the column that made it unusable and the
    // language text that says why.
    struct RefusedRow {
        std::string name;
        const char* column;
        const char* reasonKey;
    };

private:
    void checkDatabaseLinks();
    // The rows of table parameter of the open file db (named dbFile) into list, leaving out the
    // groups this user may not see and the rows that cannot be used (into refused). A query that
    // fails shows failure's text, when given. 0 without a connection or when the query fails.
    int readParameterRows(CADODataBase& db, CADORecordset& rs, const std::string& dbFile,
                          std::vector<CDBPARAMETER>& list, std::vector<RefusedRow>& refused,
                          const char* failure);
    // The links already logged as naming no file ("KX520B=KX52").
    std::set<std::string> m_missingLinksSaid;
    // Family, axis count and map A for the type just read.
    void applyFamilyMap();
    int ensureParamWriteAccess(bool quiet);
    int unlockParamWrite(bool quiet);
    // Parity and stop-bit codes of m_strProtocol.
    int parityCode() const { return parityCodeOf(m_strProtocol); }
    int stopBitsCode() const { return stopBitsCodeOf(m_strProtocol); }

    static const std::array<std::atomic<int> CSysParam::*, kRegisterRoleCount> kRegisterSlots;
};
