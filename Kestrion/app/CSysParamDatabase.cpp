// The parameter database half of CSysParam: opening the file, loading its tables into the
// record lists, statements, look-ups, range checks, the choice of the file and its restore.

#include "CSysParam.h"
#include "ParamValueText.h"

#include "CLogFile.h"
#include "LangText.h"

#include "platform/AtomicFile.h"
#include "platform/NumberField.h"
#include "platform/Paths.h"
#include "platform/UserInterface.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

constexpr const char* kDatabaseFilter = "数据库文件(*.mdb)|*.mdb||";

// Database files of this family carry groups for six axes; the axes a drive lacks are hidden.
constexpr const char* kAxisCountedFilePrefix = "KX620";

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string upperCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A whole number of a column within [min, max], read with the one number parser: text, NULL or
// a number beyond the range is none. With cutFraction a floating-point number is cut to its whole
// part toward zero, as a value or limit field is; elsewhere a fraction is none.
bool readWholeColumn(const CADORecordset& rs, const char* column, long long min, long long max,
                     long long& value, bool cutFraction = false) {
    std::string text;
    if (!rs.GetFieldValue(column, text))
        return false;
    long long v = 0;
    if (platform::parseNumber(text, v) != platform::NumberError::None) {
        double real = 0;
        if (!cutFraction || platform::parseNumber(text, real) != platform::NumberError::None)
            return false;
        real = std::trunc(real);
        if (real < static_cast<double>(min) || real > static_cast<double>(max))
            return false;
        v = static_cast<long long>(real);
    }
    if (v < min || v > max)
        return false;
    value = v;
    return true;
}

// A limit or value column as a number from -2147483648 to 4294967295. NULL gives 0 where
// nullAllowed.
bool readValueColumn(const CADORecordset& rs, const char* column, bool nullAllowed, long long& value) {
    std::string text;
    if (nullAllowed && rs.GetFieldValue(column, text) && text.empty()) {
        value = 0;
        return true;
    }
    return readWholeColumn(rs, column, INT32_MIN, UINT32_MAX, value, true);
}

// The same, kept as its 32-bit pattern, so that signed and unsigned values both survive.
bool readValueColumn(const CADORecordset& rs, const char* column, bool nullAllowed, int& field) {
    long long value = 0;
    if (!readValueColumn(rs, column, nullAllowed, value))
        return false;
    field = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return true;
}

bool readIntColumn(const CADORecordset& rs, const char* column, long long min, long long max, int& field) {
    long long value = 0;
    if (!readWholeColumn(rs, column, min, max, value))
        return false;
    field = static_cast<int>(value);
    return true;
}

// A 32-bit integer column where NULL, or a table without the column, gives 0 (never the previous
// row's value). A fraction ("1.5") or text is none, never its whole part.
bool readIntOrNullColumn(const CADORecordset& rs, const char* column, int& field) {
    std::string text;
    if (!rs.GetFieldValue(column, text) || text.empty()) {
        field = 0;
        return true;
    }
    return readIntColumn(rs, column, INT32_MIN, INT32_MAX, field);
}

constexpr long long kLastRegister = 0xFFFF;
constexpr long long kLastSubIndex = 0xFF;

// What makes a table row unusable, each said in its own words with the column and the rows.
constexpr const char* kNoWholeNumber = "IDS_SysParam_40";
constexpr const char* kNoWidth = "IDS_SysParam_41";
constexpr const char* kNoRegister = "IDS_SysParam_42";
constexpr const char* kBeyondRegister = "IDS_SysParam_43";
constexpr const char* kMinAboveMax = "IDS_SysParam_44";
constexpr const char* kNoSubIndex = "IDS_SysParam_45";

// The column that makes a row unusable and the language text that says why; none is a row to keep.
struct RowFault {
    const char* column = nullptr;
    const char* reasonKey = nullptr;
    explicit operator bool() const { return column != nullptr; }
};

// The columns that tables parameter and ObjParameter share. A text column that cannot be read
// leaves the field as the previous row set it. Returns why the row is unusable, or none: a
// register or index outside 0..FFFF (a 32-bit code takes two), a width other than 16 or 32, a
// limit or value that is no 32-bit number, a limit the register's width and sign cannot hold (a
// signed 16-bit code's 40000, a signed 32-bit code's 4294967295, an unsigned code's -1), an
// Input that is no whole number, or a minimum above the maximum. Such a row must reach neither a
// page nor the link.
RowFault readRecordColumns(const CADORecordset& rs, CDBPARAMETER& rec) {
    rs.GetFieldValue("NUM", rec.NUM);
    rs.GetFieldValue("GroupNO", rec.GroupNO);
    rs.GetFieldValue("Name", rec.Name);
    rs.GetFieldValue("Unit", rec.Unit);
    if (!readIntOrNullColumn(rs, "Input", rec.Input))
        return {"Input", kNoWholeNumber};
    if (!readIntColumn(rs, "Width", 16, 32, rec.Width) || (rec.Width != 16 && rec.Width != 32))
        return {"Width", kNoWidth};
    // A 32-bit function code takes two registers; an object's index names the object alone.
    const bool twoRegisters = rec.Width == 32 && !rec.IsObject;
    if (!readIntColumn(rs, "Address", 0, twoRegisters ? kLastRegister - 1 : kLastRegister, rec.Address))
        return {"Address", kNoRegister};
    if (!readValueColumn(rs, "Sign", true, rec.Sign))
        return {"Sign", kNoWholeNumber};
    if (!readValueColumn(rs, "CurValue", true, rec.CurValue))
        return {"CurValue", kNoWholeNumber};
    if (!readValueColumn(rs, "DefaultValue", true, rec.DefaultValue))
        return {"DefaultValue", kNoWholeNumber};
    const RegisterRange range = registerRange(rec.Width, rec.Sign != 0);
    long long max = 0, min = 0;
    if (!readValueColumn(rs, "Max", false, max))
        return {"Max", kNoWholeNumber};
    if (!range.holds(max))
        return {"Max", kBeyondRegister};
    if (!readValueColumn(rs, "Min", false, min))
        return {"Min", kNoWholeNumber};
    if (!range.holds(min))
        return {"Min", kBeyondRegister};
    if (min > max)
        return {"Min", kMinAboveMax};
    rec.Max = static_cast<std::int32_t>(static_cast<std::uint32_t>(max));
    rec.Min = static_cast<std::int32_t>(static_cast<std::uint32_t>(min));
    return {};
}

// How a refused object row is named: its code with its sub-index ("6061:02"), since the
// sub-indices of one object share the code; a sub-index that is no index as the file holds it.
std::string objectRowName(const CADORecordset& rs, const CDBPARAMETER& rec, bool subIndexRead) {
    std::string subIndex;
    if (subIndexRead)
        subIndex = FormatText("%02d", rec.SubAddress);
    else if (!rs.GetFieldValue("SubAddress", subIndex) || subIndex.empty())
        subIndex = "?";
    return rec.NUM + ":" + subIndex;
}

// Logs a row a table loader left out in the operation log, which names every one, and keeps it
// for the one message after the load.
void refuseRow(CSysParam& sys, std::vector<CSysParam::RefusedRow>& refused, const char* table,
               const std::string& name, const RowFault& fault) {
    sys.WriteLog(FormatText("Table %s: row %s left out: %s cannot be used", table, name, fault.column));
    refused.push_back({name, fault.column, fault.reasonKey});
}

// The rows the message names; the log names every one. A damaged file may refuse tens of
// thousands, which no box the screen can hold would list.
constexpr size_t kRefusedRowsListed = 30;

// One message for the rows a table loader left out: the table, then one line per reason naming
// its column and the first rows it refused, and how many more there are.
void reportRefusedRows(const char* table, const std::vector<CSysParam::RefusedRow>& refused) {
    if (refused.empty())
        return;
    struct Reason {
        const char* column;
        const char* key;
        std::string names;
    };
    std::vector<Reason> reasons;
    const size_t listed = std::min(refused.size(), kRefusedRowsListed);
    for (size_t i = 0; i < listed; ++i) {
        const CSysParam::RefusedRow& row = refused[i];
        auto reason = std::find_if(reasons.begin(), reasons.end(), [&](const Reason& r) {
            return std::string_view(r.column) == row.column && std::string_view(r.key) == row.reasonKey;
        });
        if (reason == reasons.end())
            reason = reasons.insert(reasons.end(), {row.column, row.reasonKey, {}});
        reason->names += (reason->names.empty() ? "" : ", ") + row.name;
    }
    std::string lines;
    for (const Reason& reason : reasons)
        lines += (lines.empty() ? "" : "\n") + FormatLangString(reason.key, reason.column, reason.names);
    std::string text = FormatLangString("IDS_SysParam_35", table, lines);
    if (refused.size() > listed)
        text += "\n" + FormatLangString("IDS_SysParam_39", static_cast<int>(refused.size() - listed));
    platform::messageBox(text, LoadLangString("IDS_SysParam_2"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning);
}

// The options of an enumerated record; other records get none. The statement is the same for
// every record, so the recordset keeps it prepared and only binds the next code. False when an
// option's value is no whole number: the record cannot be written as its options say.
bool loadOptions(CADORecordset& rs, const char* sql, CDBPARAMETER& rec) {
    rec.Options.clear();
    if (rec.Input != 1 || !rs.Open(sql, {rec.NUM}))
        return true;
    CSelectVal option;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        if (!rs.GetFieldValue("VALUE", option.VALUE))
            return false;
        rs.GetFieldValue("DESCRIPTION", option.DESCRIPTION);
        rec.Options.push_back(option);
    }
    return true;
}

void readGroup(const CADORecordset& rs, CGroupsVal& group) {
    rs.GetFieldValue("GroupNO", group.GroupNO);
    group.GroupNO = upperCase(group.GroupNO);
    rs.GetFieldValue("GroupName", group.GroupName);
}

// What every loader does: nothing without a connection; else the list emptied and the shared
// recordset replaced by a fresh one on the table's query. A query that fails shows the text of
// the language key failure, when given, and leaves the list empty. Otherwise readRow fills work from each row and says
// whether to keep it; one work element serves every row, so a column that cannot be read keeps
// the previous row's value.
template <typename Item, typename ReadRow>
int loadTable(CADODataBase& db, CADORecordset& rs, std::vector<Item>& list, const char* sql,
              const char* failure, const Item& work, ReadRow readRow) {
    if (!db.IsConnected())
        return 0;
    list.clear();
    rs = CADORecordset(&db);
    if (!rs.Open(sql)) {
        if (failure)
            platform::messageBox(LoadLangString(failure), LoadLangString("IDS_SysParam_2"), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Error);
        rs.Close();
        return 0;
    }
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
        if (readRow(static_cast<const CADORecordset&>(rs)))
            list.push_back(work);
    rs.Close();
    return 1;
}

// Whether file is an SQLite file with a parameter table, so that it may replace the current one.
bool isParameterDatabase(const std::string& file) {
    CADODataBase db;
    if (!db.Open(file))
        return false;
    CADORecordset rs(&db);
    return rs.Open("SELECT * FROM parameter LIMIT 1") != 0;
}

// Removes the journals SQLite keeps beside a database file. A journal left by a program that died
// during an edit is rolled into whatever file has that name next, so none may outlive the file it
// belongs to. Only while no connection to the file is open.
void removeJournals(const std::string& file) {
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        std::remove((file + suffix).c_str());
}

// Replaces target by a copy of backup in two steps, a copy beside target and a rename over
// it, so that target is either the old file or the whole backup. False when anything failed;
// target is then as it was. No connection to target may be open.
bool replaceWithBackup(const std::string& backup, const std::string& target) {
    const std::string temp = target + ".restoring";
    removeJournals(temp);
    bool ok = platform::copyFileAtomic(backup, temp) && isParameterDatabase(temp);
    if (ok) {
        removeJournals(target);
        ok = std::rename(temp.c_str(), target.c_str()) == 0;
    }
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

} // namespace

int CSysParam::OpenDatabase() {
    const std::string path = platform::resolveInFolder(m_strDataDir, m_strDbFile);
    if (m_Database.Open(path, m_strDbUser, m_strDbPsw))
        return 1;
    // Without this the user would only learn from the log why the program ends.
    platform::messageBox(FormatLangString("IDS_SysParam_30", path), LoadLangString("IDS_SysParam_2"),
                         platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return 0;
}

int CSysParam::readParameterRows(CADODataBase& db, CADORecordset& rs, const std::string& dbFile,
                                 std::vector<CDBPARAMETER>& list, std::vector<RefusedRow>& refused,
                                 const char* failure) {
    const bool axisCountedFile = dbFile.compare(0, 5, kAxisCountedFilePrefix) == 0;
    // Groups of the axes a KX620 drive lacks begin with these letters.
    const char* missingAxes = "";
    switch (m_nAxisCount) {
    case 3:
        missingAxes = "DEF";
        break;
    case 4:
        missingAxes = "EF";
        break;
    case 5:
        missingAxes = "F";
        break;
    default:
        break;
    }
    auto hidden = [&](const std::string& group) {
        if (m_bAdminLogin)
            return false;
        if (isAdminGroup(group, m_bMultiAxis))
            return true;
        return axisCountedFile && !group.empty() &&
               std::string_view(missingAxes).find(group[0]) != std::string_view::npos;
    };

    CADORecordset options(&db);
    CDBPARAMETER rec;
    rec.IsObject = 0;
    return loadTable(db, rs, list, "SELECT * FROM parameter ORDER BY address ASC", failure, rec,
                     [&](const CADORecordset& row) {
                         RowFault fault = readRecordColumns(row, rec);
                         row.GetFieldValue("Rw", rec.Rw); // optional column: stays 0 without it
                         if (hidden(rec.GroupNO))
                             return false;
                         if (!fault &&
                             !loadOptions(options, "SELECT * FROM selects WHERE NUM = ? ORDER BY VALUE", rec))
                             fault = {"selects.VALUE", kNoWholeNumber};
                         if (fault)
                             refused.push_back({rec.NUM, fault.column, fault.reasonKey});
                         return !static_cast<bool>(fault);
                     });
}

int CSysParam::LoadParameterTable() {
    std::vector<RefusedRow> faults;
    constexpr const char* kTable = "parameter";
    if (!readParameterRows(m_Database, m_Recordset, m_strDbFile, m_ParamList, faults, "IDS_SysParam_36"))
        return 0;
    std::vector<RefusedRow> refused;
    for (const RefusedRow& fault : faults)
        refuseRow(*this, refused, kTable, fault.name, {fault.column, fault.reasonKey});
    reportRefusedRows(kTable, refused);
    LoadObjParameterTable();
    return 1;
}

int CSysParam::ReadParameterTable(const std::string& dbFile, std::vector<CDBPARAMETER>& list) {
    CADODataBase db;
    if (!db.Open(platform::resolveInFolder(m_strDataDir, dbFile), m_strDbUser, m_strDbPsw))
        return 0;
    CADORecordset rs(&db);
    std::vector<RefusedRow> refused; // named when the file is loaded
    return readParameterRows(db, rs, dbFile, list, refused, nullptr);
}

int CSysParam::LoadObjParameterTable() {
    CADORecordset options(&m_Database);
    CDBPARAMETER rec;
    rec.IsObject = 1;
    std::vector<RefusedRow> refused;
    constexpr const char* kTable = "ObjParameter";
    m_bObjTableLoaded = loadTable(
        m_Database, m_Recordset, m_ObjParamList, "select * from ObjParameter order by address,subaddress asc",
        nullptr, rec, [&](const CADORecordset& rs) {
            const bool subIndexRead = readIntColumn(rs, "SubAddress", 0, kLastSubIndex, rec.SubAddress);
            RowFault fault = readRecordColumns(rs, rec);
            if (!fault && !subIndexRead)
                fault = {"SubAddress", kNoSubIndex};
            if (!fault && !loadOptions(options, "select * from selects where NUM = ? order by VALUE", rec))
                fault = {"selects.VALUE", kNoWholeNumber};
            if (fault)
                refuseRow(*this, refused, kTable, objectRowName(rs, rec, subIndexRead), fault);
            return !static_cast<bool>(fault);
        });
    reportRefusedRows(kTable, refused);
    return m_bObjTableLoaded;
}

int CSysParam::LoadGroups() {
    CGroupsVal group;
    return loadTable(m_Database, m_Recordset, m_GroupList, "select * from GROUPS order by GROUPNO",
                     "IDS_SysParam_37", group, [&](const CADORecordset& rs) {
                         readGroup(rs, group);
                         // The axes a drive lacks keep their groups; only their codes go.
                         return m_bAdminLogin || !isAdminGroup(group.GroupNO, m_bMultiAxis);
                     });
}

int CSysParam::LoadObjGroups() {
    CGroupsVal group;
    return loadTable(m_Database, m_Recordset, m_ObjGroupList, "select * from ObjGroups order by GROUPNO",
                     nullptr, group, [&](const CADORecordset& rs) {
                         readGroup(rs, group);
                         return true;
                     });
}

int CSysParam::LoadCustoms() {
    std::string code;
    return loadTable(m_Database, m_Recordset, m_CustomCodes, "select * from CUSTOMS",
                     "IDS_SysParam_38", code, [&](const CADORecordset& rs) {
                         rs.GetFieldValue("NUM", code);
                         return true;
                     });
}

int CSysParam::ExcuteSqlCommand(const std::string& sql, const SqlValues& values) {
    if (!m_Database.IsConnected())
        return 0;
    m_Recordset = CADORecordset(&m_Database);
    const int ok = m_Recordset.Open(sql, values);
    m_Recordset.Close();
    const std::string statement = sqlWithValues(sql, values);
    if (ok) {
        WriteLog("ExcuteSqlCommand success:" + statement);
        return 1;
    }
    const std::string text = "ExcuteSqlCommand failed:" + statement;
    WriteLog(text);
    platform::messageBox(text);
    return 0;
}

int CSysParam::FindParameter(const std::string& code, CDBPARAMETER& param) const {
    for (const CDBPARAMETER& rec : m_ParamList) {
        if (rec.NUM == code) {
            param = rec;
            return 1;
        }
    }
    return 0;
}

int CSysParam::FindObject(const std::string& code, CDBPARAMETER& param, int subAddress) const {
    for (const CDBPARAMETER& rec : m_ObjParamList) {
        if (rec.NUM == code && rec.SubAddress == subAddress) {
            param = rec;
            return 1;
        }
    }
    return 0;
}

namespace {

// Logs, and with showBox shows, the range message of a value outside its record's limits. The
// value is the record's as its sign reads it (patternValue, parseValueText), so that a number no
// register of the record's width and sign holds is outside as well, never its low 32 bits.
void reportIfOutOfRange(CSysParam& sys, const CDBPARAMETER& rec, long long value, int showBox) {
    const long long min = patternValue(rec, rec.Min), max = patternValue(rec, rec.Max);
    if (value >= min && value <= max)
        return;
    const std::string text = valueOutOfRangeText(rec.NUM, min, max, value);
    sys.WriteLog(text);
    if (showBox)
        platform::messageBox(text);
}

} // namespace

int CSysParam::CheckRanges(const std::vector<CDBPARAMETER>& list, int showBox) {
    for (const CDBPARAMETER& rec : list) {
        // A record without a value has nothing to check; the records after it still do.
        if (rec.ValueText == kUnknownValueText)
            continue;
        if (const std::optional<long long> value = parseValueText(rec, rec.ValueText))
            reportIfOutOfRange(*this, rec, *value, showBox);
    }
    return 1;
}

int CSysParam::CheckCurValueRanges(const std::vector<CDBPARAMETER>& list, int showBox) {
    for (const CDBPARAMETER& rec : list)
        reportIfOutOfRange(*this, rec, patternValue(rec, rec.CurValue), showBox);
    return 1;
}

int CSysParam::OpenAndLoadDatabase(bool withObjGroups, bool goOnAfterFailure) {
    struct Step {
        int (CSysParam::*load)();
        const char* failure;
        bool logged; // the object groups' failure is logged only by the main frame's loads
    };
    const Step steps[] = {
        {&CSysParam::OpenDatabase, "Init Database Connection failed.", true},
        {&CSysParam::LoadParameterTable, "Get Data of Database Parameter failed.", true},
        {&CSysParam::LoadGroups, "Get Data of Database Groups failed.", true},
        {&CSysParam::LoadObjGroups, "Get Data of Database ObjGroups failed.", goOnAfterFailure},
        {&CSysParam::LoadCustoms, "Get Data of Database Customs failed.", true},
    };
    int ok = 1;
    for (const Step& step : steps) {
        if (step.load == &CSysParam::LoadObjGroups && !withObjGroups)
            continue;
        if ((this->*step.load)())
            continue;
        if (step.logged)
            WriteLogText(step.failure);
        // Start-up ignores the object groups; elsewhere every failure counts.
        if (step.load != &CSysParam::LoadObjGroups || goOnAfterFailure)
            ok = 0;
        if (!goOnAfterFailure && ok == 0)
            return 0;
    }
    return ok;
}

int CSysParam::RestoreBackupAtStart() {
    const std::string path = platform::resolveInFolder(m_strDataDir, m_strDbFile);
    const std::string backup = platform::resolveInFolder(m_strDataDir, m_strDbFile + ".bak");
    if (m_strDbFile.empty() || !isRegularFile(backup) || !isParameterDatabase(backup))
        return 0;
    if (platform::messageBox(FormatLangString("IDS_SysParam_32", m_strDbFile, m_strDbFile),
                             LoadLangString("IDS_SysParam_2"), platform::MsgButtons::YesNo,
                             platform::MsgIcon::Question) != platform::MsgAnswer::Yes)
        return 0;
    m_Recordset.Close();
    m_Database.Close();
    // The damaged file stays beside the data as <name>.broken, for whoever wants to look at it.
    if (isRegularFile(path))
        platform::copyFileAtomic(path, path + ".broken");
    if (!replaceWithBackup(backup, path)) {
        const std::string text = FormatLangString("IDS_SysParam_31", m_strDbFile);
        WriteLog(text);
        platform::messageBox(text, LoadLangString("IDS_SysParam_2"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Warning);
        return 0;
    }
    WriteLog("恢复默认数据库:" + path);
    return OpenAndLoadDatabase();
}

int CSysParam::SelectDatabaseFile() {
    // A missing name would name the data folder itself, which is no database.
    if (!m_strDbFile.empty() && isRegularFile(platform::resolveInFolder(m_strDataDir, m_strDbFile)))
        return 1;

    platform::FileDialogRequest request;
    request.title = LoadLangString("IDS_SysParam_19");
    request.folder = m_strDataDir;
    request.filter = kDatabaseFilter;
    const std::string chosen = platform::userInterface().openFile(request);
    if (chosen.empty())
        return 0;

    // Only a file of that name in the data folder will do, wherever it was picked.
    const std::string name = fileNameOf(chosen);
    const std::string path = platform::resolveInFolder(m_strDataDir, name);
    if (name.empty() || !isRegularFile(path)) {
        WriteLog(LoadLangString("IDS_SysParam_21"));
        return 0;
    }
    m_strDbFile = fileNameOf(path);
    if (!SaveConfig())
        WriteLog(FileWriteErrorText(m_Config.GetPath(), errno));
    WriteLog("选择数据库文件成功:" + path);
    return 1;
}

int CSysParam::SelectDatabaseForDrive() {
    const int type = m_nDriveType;
    m_bMultiAxis = 0;
    SetRegisterMap(singleAxisMap());
    if (isMultiAxisType(type)) {
        m_bMultiAxis = 1;
        m_nAxisCount = axisCountOfType(type);
        SetRegisterMap(multiAxisMapB(m_nAxisOffset));
    } else if (driveModelName(type)) {
        m_nAxisCount = 1;
    }
    if (type == kNoDrive)
        return 1;
    const char* model = linkedModelKey(type, m_nAxisVariant);
    if (!model)
        return 0;

    for (size_t i = 0; i < kLinkDatabaseKeys.size(); ++i)
        if (std::string_view(kLinkDatabaseKeys[i]) == model)
            m_strDriveDbFile = m_strLinkDb[i];
    if (m_strDriveDbFile.empty() || !isRegularFile(platform::resolveInFolder(m_strDataDir, m_strDriveDbFile)))
        return 0;
    m_strDbFile = m_strDriveDbFile;
    return 1;
}

void CSysParam::checkDatabaseLinks() {
    if (m_strDataDir.empty())
        return;
    for (size_t i = 0; i < kLinkDatabaseKeys.size(); ++i) {
        std::string& link = m_strLinkDb[i];
        if (link.empty() || isRegularFile(platform::resolveInFolder(m_strDataDir, link)))
            continue;
        // A cut or hand-edited file ("KX52"): the name the installation delivers for the model.
        const std::string key = kLinkDatabaseKeys[i];
        const std::string delivered = key + "_Params.mdb";
        const bool offered = isRegularFile(platform::resolveInFolder(m_strDataDir, delivered));
        if (m_missingLinksSaid.insert(key + "=" + link).second) {
            const std::string said = offered ? FormatLangString("IDS_SysParam_33", key, link, delivered)
                                             : FormatLangString("IDS_SysParam_34", key, link);
            theSysLog.Write("%s", said.c_str());
        }
        if (offered)
            link = delivered;
    }
}

int CSysParam::RestoreDefaultDatabase(bool* restored) {
    if (restored)
        *restored = false;
    const std::string path = platform::resolveInFolder(m_strDataDir, m_strDbFile);
    const std::string backup = platform::resolveInFolder(m_strDataDir, m_strDbFile + ".bak");
    if (m_strDbFile.empty() || !isRegularFile(backup)) {
        platform::messageBox(LoadLangString("IDS_SysParam_12"));
        WriteLog(LoadLangString("IDS_SysParam_13"));
        return 1;
    }

    m_Recordset.Close();
    m_Database.Close();
    const bool replaced = replaceWithBackup(backup, path);
    OpenAndLoadDatabase(false); // the object groups stay as they are
    if (restored)
        *restored = replaced;

    if (!replaced) {
        const std::string text = FormatLangString("IDS_SysParam_31", m_strDbFile);
        WriteLog(text);
        platform::messageBox(text, LoadLangString("IDS_SysParam_2"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Warning);
    }
    return 1;
}
