// The parameter databases delivered for every drive model: they open, hold the tables the
// loaders read, keep their rows consistent and carry every code the program's windows use, at
// the registers and with the attributes those windows rely on.
#include "ScriptedUserInterface.h"
#include "TempProgramDir.h"

#include "CVeltraneApp.h"

#include "platform/IniProfile.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The slash is part of the constant, so callers append a bare file name. The macro must expand to
// text that a std::string can be built from.
const std::string kDataDir = std::string(KESTRION_DATA_DIR) + "/";

// The family decides how codes are lettered. Single-axis files use the letters F and H, while
// multi-axis files use one letter per axis, counted up from A.
enum class Family { Single, Multi };

// The name does several jobs: it is the stem of the database file name, the key looked up in the
// LinkDatabase section of config.ini and the suffix of the parameterized test names. That last use
// limits it to characters GoogleTest accepts there, and it must be unique in the table.
struct Model {
    const char* name;
    Family family;
    // For the multi-axis family this is also the number of letters in use: 3 means A, B and C.
    int axes;
    bool objects; // carries a bus object dictionary
};

// The parameterized suite and the plain tests below both run over this table. A model added here
// therefore needs its database, an identical ".bak" beside it and a LinkDatabase entry in
// config.ini, or tests fail.
const Model kModels[] = {
    {"KX520A", Family::Single, 1, false}, {"KX520B", Family::Single, 1, false},
    {"KX520D", Family::Single, 1, false}, {"KX590A", Family::Single, 1, false},
    {"KX590B", Family::Single, 1, false}, {"KX330B", Family::Single, 1, false},
    {"KX210A", Family::Single, 1, false}, {"KX620B2", Family::Multi, 2, false},
    {"KX620B3", Family::Multi, 3, false}, {"KX620B4", Family::Multi, 4, false},
    {"KX620B5", Family::Multi, 5, false}, {"KX620B6", Family::Multi, 6, false},
    {"KX670B6", Family::Multi, 6, true},
};

std::string fileOf(const Model& m) {
    return std::string(m.name) + "_Params.mdb";
}

// GoogleTest finds this overload through the argument's namespace and uses it in messages about
// the parameter. Without it the struct would be printed as raw bytes.
void PrintTo(const Model& m, std::ostream* os) {
    *os << m.name;
}

struct Row {
    std::string num, group, name, unit;
    // These are 64 bits wide because an unsigned 32-bit parameter can reach 4294967295, which a
    // 32-bit int cannot hold. Signed and unsigned limits can then be compared without wrapping.
    std::int64_t address = 0, cur = 0, def = 0, max = 0, min = 0;
    // For rows of the parameter table sub stays 0, as only bus objects have a sub-index.
    int sign = 0, width = 0, input = 0, sub = 0;
    std::vector<std::pair<int, std::string>> options; // value, description
};

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

class Db {
public:
    // Opening read-only makes a missing file an error instead of creating an empty database, and
    // keeps the tests from changing a delivered file. SQLite normally hands back a handle even
    // when opening fails. The message is therefore copied from it first, and the handle is then
    // stored so that it gets closed; a null handle means there was no memory for one.
    explicit Db(const std::string& path) {
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            m_error = raw ? sqlite3_errmsg(raw) : "out of memory";
        }
        m_db.reset(raw);
    }
    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    // Compiling a statement is enough to prove that the tables and columns it names exist, so
    // nothing is executed. On failure the statement stays null, which sqlite3_finalize accepts.
    bool prepares(const std::string& sql) const {
        sqlite3_stmt* stmt = nullptr;
        bool fine = sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
        sqlite3_finalize(stmt);
        return fine;
    }

    // Each value comes back as text, whatever its type in the database. A statement that does not
    // compile is recorded as a test failure and gives an empty result, so callers go on with no
    // rows.
    std::vector<std::vector<std::string>> rows(const std::string& sql) const {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db.get());
            return out;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // The pointer is valid only until the next step or the finalize, so the text is
                // copied into the row at once. A NULL column yields a null pointer and is stored
                // as an empty string.
                const unsigned char* text = sqlite3_column_text(stmt, i);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return out;
    }

    // Rows of parameter or ObjParameter with their options, in table order.
    std::vector<Row> entries(bool objects) const {
        // The column order must match the positions r[0] to r[12] read below. The parameter table
        // is asked for a literal 0 where ObjParameter gives its SubAddress, so both queries return
        // 13 columns and one loop serves both.
        std::string sql = "SELECT NUM, GroupNO, Name, Unit, Address, CurValue, DefaultValue, Max, Min, Sign, "
                          "Width, Input, " +
                          std::string(objects ? "SubAddress FROM ObjParameter" : "0 FROM parameter");
        // All options are fetched with one query and gathered by code, which avoids a query per
        // row. The key is NUM alone, so object rows that share an index but differ in sub-index
        // get the same list.
        std::map<std::string, std::vector<std::pair<int, std::string>>> options;
        for (auto& o : rows("SELECT NUM, VALUE, DESCRIPTION FROM selects ORDER BY VALUE"))
            options[o[0]].emplace_back(std::stoi(o[1]), o[2]);
        std::vector<Row> out;
        for (auto& r : rows(sql)) {
            Row row;
            row.num = r[0];
            row.group = r[1];
            row.name = r[2];
            row.unit = r[3];
            // The conversions throw on text that does not start with a number. Since rows turns
            // NULL into an empty string, a NULL in a numeric column ends the test with an
            // exception instead of passing as 0.
            row.address = std::stoll(r[4]);
            row.cur = std::stoll(r[5]);
            row.def = std::stoll(r[6]);
            row.max = std::stoll(r[7]);
            row.min = std::stoll(r[8]);
            row.sign = std::stoi(r[9]);
            row.width = std::stoi(r[10]);
            row.input = std::stoi(r[11]);
            row.sub = std::stoi(r[12]);
            // A code without options gets an empty list, which the lookup creates. The list is
            // copied and not moved, because a later row with the same NUM may need it again.
            row.options = options[row.num];
            out.push_back(std::move(row));
        }
        return out;
    }

private:
    std::unique_ptr<sqlite3, CloseDb> m_db;
    std::string m_error;
};

// Binary mode keeps line-ending translation out of the comparison. A file that cannot be opened
// reads as empty, so the caller checks first that both files exist.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The two digits after the group number, read as the decimal index within the group.
int indexOf(const std::string& code) {
    // "F2438" gives 38, which is 0x26 in its register 0x1826. The code must have its full five
    // characters, with digits in the last two places, or the conversion can throw.
    return std::stoi(code.substr(3, 2));
}

// The fixture opens a fresh connection for each test and model. A failed assertion in SetUp makes
// GoogleTest skip the test body, so the bodies can use db without checking it.
class ModelDatabase : public ::testing::TestWithParam<Model> {
protected:
    void SetUp() override {
        path = kDataDir + fileOf(GetParam());
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        db = std::make_unique<Db>(path);
        ASSERT_TRUE(db->ok()) << db->error();
    }
    std::string path;
    std::unique_ptr<Db> db;
};

TEST_P(ModelDatabase, OpensWithTheLoadersQueriesAndAnIdenticalBackup) {
    EXPECT_EQ(db->rows("PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
    // The statements the program's loaders run, as they run them.
    for (const char* sql :
         {"SELECT * FROM parameter ORDER BY address ASC",
          "select * from ObjParameter order by address,subaddress asc",
          "select * from selects where NUM = 'F0102' order by VALUE", "select * from GROUPS order by GROUPNO",
          "select * from ObjGroups order by GROUPNO", "select * from CUSTOMS"})
        EXPECT_TRUE(db->prepares(sql)) << sql;
    EXPECT_TRUE(db->rows("select * from CUSTOMS").empty()) << "the custom group is delivered empty";
    EXPECT_FALSE(db->entries(false).empty());

    std::string backup = path + ".bak";
    ASSERT_TRUE(std::filesystem::exists(backup));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of two binary
    // files, as EXPECT_EQ would.
    EXPECT_TRUE(readBytes(path) == readBytes(backup)) << "the restore copies the backup over the file";
}

// Limits and values as the loaders and the range checks read them: a 32-bit pattern compared
// signed or unsigned by Sign, within what the register width can hold.
void expectValuesFit(const Row& r, const std::string& where) {
    // The trace adds the model and code to each failure below. A failed ASSERT leaves only this
    // helper, so the calling loop still goes on to the next row.
    SCOPED_TRACE(where + " " + r.num);
    // The width must be known to be 16 or 32 before the shifts below, since a shift by a negative
    // count, as a width of 0 would give, is undefined.
    ASSERT_TRUE(r.width == 16 || r.width == 32);
    ASSERT_TRUE(r.sign == 0 || r.sign == 1);
    // For 16 bits the range is -32768 to 32767 signed and 0 to 65535 unsigned. The shifted 1 has
    // to be 64 bits wide, because shifting a 32-bit 1 by 32 places is undefined.
    std::int64_t low = r.sign ? -(std::int64_t{1} << (r.width - 1)) : 0;
    std::int64_t high = r.sign ? (std::int64_t{1} << (r.width - 1)) - 1 : (std::int64_t{1} << r.width) - 1;
    // The four comparisons form one chain, low <= min <= default <= max <= high, so a failure
    // shows which link is broken.
    EXPECT_LE(low, r.min);
    EXPECT_LE(r.min, r.def);
    EXPECT_LE(r.def, r.max);
    EXPECT_LE(r.max, high);
    EXPECT_EQ(r.cur, r.def) << "a delivered file holds the factory values";
    if (r.input == 1) {
        ASSERT_FALSE(r.options.empty()) << "an enumerated code offers its values";
        bool defaultOffered = false;
        for (auto& [value, text] : r.options) {
            EXPECT_GE(value, -32768) << "options load as 16-bit values";
            EXPECT_LE(value, 32767);
            // The search starts and ends at position 0, so this asks whether the text begins with
            // its value and a dash. Value 2 needs a text starting "2-", and value -1 one starting
            // "-1-".
            EXPECT_EQ(text.rfind(std::to_string(value) + "-", 0), 0u) << text;
            EXPECT_TRUE(value >= r.min && value <= r.max) << value;
            // The flag collects over the whole list, because the default needs to match just one
            // of the options.
            defaultOffered |= value == r.def;
        }
        EXPECT_TRUE(defaultOffered);
    } else {
        EXPECT_EQ(r.input, 0);
    }
    // The real-time display takes the decimals from the position of the first '1' of the unit
    // and scales by the number the unit begins with: "0.01A" shows 1234 as 12.34.
    size_t one = r.unit.find('1');
    // In "0.01A" the first '1' is at position 3, so the expected scale is 10 to the power -2, or
    // 0.01, which is also what atof reads before the letter. Units without a '1', or starting with
    // one, are skipped; at position 0 the unsigned subtraction would wrap.
    if (one != std::string::npos && one > 0) {
        EXPECT_DOUBLE_EQ(std::atof(r.unit.c_str()), std::pow(10.0, -static_cast<double>(one - 1))) << r.unit;
    }
}

// The group rows are read first, because the codes are then checked against them. Parameters,
// objects and options follow, with the options compared against the enumerated codes of both
// tables.
TEST_P(ModelDatabase, RowsAreConsistent) {
    std::set<std::string> groups;
    for (auto& g : db->rows("SELECT GroupNO FROM GROUPS"))
        EXPECT_TRUE(groups.insert(g[0]).second) << "group " << g[0] << " twice";

    std::vector<Row> params = db->entries(false);
    std::set<std::string> codes, usedGroups;
    std::map<std::int64_t, std::string> registers;
    std::map<std::string, std::int64_t> groupBase; // register of index 00 of each group
    for (const Row& r : params) {
        EXPECT_TRUE(codes.insert(r.num).second) << r.num << " twice";
        // This is an ASSERT because the lines below cut the code at fixed positions: "F0102"
        // splits into group "F01" and index "02".
        ASSERT_EQ(r.num.size(), 5u) << r.num;
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(r.num[0])) &&
                    r.num.find_first_not_of("0123456789", 1) == std::string::npos)
            << r.num;
        EXPECT_EQ(r.group, r.num.substr(0, 3));
        EXPECT_TRUE(groups.count(r.group)) << r.num << " has no group row";
        usedGroups.insert(r.group);
        EXPECT_EQ(r.sub, 0);
        expectValuesFit(r, GetParam().name);
        // A 32-bit code takes two registers; no two codes may share one.
        for (int w = 0; w < r.width / 16; ++w) {
            // A 16-bit code claims one register and a 32-bit code two. F1221 at 0x0C15 is 32 bits
            // wide and so also claims 0x0C16, which is why the next code in use is F1223 at
            // 0x0C17. When the register is already taken, emplace leaves the old entry, and it
            // names the other code in the message.
            auto [it, fresh] = registers.emplace(r.address + w, r.num);
            EXPECT_TRUE(fresh) << r.num << " and " << it->second << " share register " << r.address + w;
        }
        // The live refresh reads a group in runs of consecutive registers: a code lies as many
        // registers after index 00 as its index says.
        auto base = groupBase.emplace(r.group, r.address - indexOf(r.num)).first;
        // The first row met of a group sets the base, and later rows must lead back to the same
        // one. F2438 at 0x1826 gives 0x1826 - 38 = 0x1800, the register of F2400.
        EXPECT_EQ(base->second, r.address - indexOf(r.num)) << r.num;
    }
    // Codes whose group has no row were reported in the loop. Comparing the whole sets also
    // catches a group row that no code uses.
    EXPECT_EQ(usedGroups, groups) << "every group holds codes";

    std::set<std::string> objGroups;
    for (auto& g : db->rows("SELECT GroupNO FROM ObjGroups"))
        EXPECT_TRUE(objGroups.insert(g[0]).second) << "object group " << g[0] << " twice";
    // An object is identified by index and sub-index together, so the same NUM may occur several
    // times with different sub values.
    std::set<std::pair<std::string, int>> objects;
    for (const Row& r : db->entries(true)) {
        EXPECT_TRUE(objects.insert({r.num, r.sub}).second) << r.num << " sub " << r.sub << " twice";
        // The address is written as at least four upper-case hex digits, so address 0x607A must
        // have the NUM "607A". Lower-case letters in the table would fail here.
        EXPECT_EQ(r.num, [&] {
            char text[8];
            std::snprintf(text, sizeof text, "%04llX", static_cast<long long>(r.address));
            return std::string(text);
        }()) << "the index text names the object's index";
        EXPECT_TRUE(objGroups.count(r.group)) << r.num;
        expectValuesFit(r, GetParam().name);
    }

    // Options only for codes that offer them.
    std::set<std::string> enumerated;
    // Both tables contribute, because selects holds the options of parameters and objects alike.
    // This is the reverse of the check in expectValuesFit: there an enumerated code must have
    // options, here options must have an enumerated code.
    for (const Row& r : params)
        if (r.input == 1)
            enumerated.insert(r.num);
    for (const Row& r : db->entries(true))
        if (r.input == 1)
            enumerated.insert(r.num);
    for (auto& o : db->rows("SELECT DISTINCT NUM FROM selects"))
        EXPECT_TRUE(enumerated.count(o[0])) << "options of " << o[0] << " belong to no enumerated code";
}

TEST_P(ModelDatabase, HasTheHiddenGroupsAndTheAxesOfItsModel) {
    const Model& m = GetParam();
    std::vector<Row> params = db->entries(false);
    std::set<char> letters;
    std::map<std::string, std::int64_t> byCode;
    for (const Row& r : params) {
        letters.insert(r.num[0]);
        byCode[r.num] = r.address;
    }
    // Single-axis files must use exactly the letters F and H. The return skips the axis checks,
    // which have no meaning for them.
    if (m.family == Family::Single) {
        EXPECT_EQ(letters, (std::set<char>{'F', 'H'}));
        EXPECT_TRUE(byCode.count("F2100")) << "the factory group F21 that ordinary users do not see";
        return;
    }
    std::set<char> axes;
    for (int k = 0; k < m.axes; ++k)
        axes.insert(static_cast<char>('A' + k));
    EXPECT_EQ(letters, axes) << "a multi-axis file holds the axes of its model";
    // Every axis has the same codes, each at the register of axis A plus axis << 12.
    for (auto& [code, address] : byCode) {
        if (code[0] != 'A')
            continue;
        // A0301 at 0x8301 must have its twin B0301 at 0x9301 and, on a six-axis model, F0301 at
        // 0xD301. The ASSERT matters because operator[] on a missing twin would add it to the map
        // with register 0.
        for (int k = 1; k < m.axes; ++k) {
            std::string twin = static_cast<char>('A' + k) + code.substr(1);
            ASSERT_TRUE(byCode.count(twin)) << twin;
            EXPECT_EQ(byCode[twin], address + (k << 12)) << twin;
        }
    }
    for (char axis : axes)
        EXPECT_TRUE(byCode.count(std::string(1, axis) + "0900")) << "hidden factory group " << axis << "09";

    std::vector<Row> objects = db->entries(true);
    // The object table must hold rows exactly when the model is marked as having an object
    // dictionary, so a stray row in another model's file fails as well.
    EXPECT_EQ(!objects.empty(), m.objects);
}

// The groups an ordinary user may not see: F21 on single-axis drives, group 09 of every axis
// on multi-axis drives.
bool isHiddenGroup(const Model& m, const std::string& group) {
    // The two characters after the axis letter are compared, so "A09" and "D09" both match. The
    // group text must have at least one character, or compare throws.
    return m.family == Family::Single ? group == "F21" : group.compare(1, 2, "09") == 0;
}

// The program's own loaders run here on a copy of the file, and their lists are compared with
// counts taken directly from the delivered one. The copy in a temporary directory keeps the
// delivered file out of reach of whatever the program writes.
TEST_P(ModelDatabase, LoadsThroughTheProgramWithoutItsHiddenGroups) {
    const Model& m = GetParam();
    TempProgramDir program;
    CVeltraneApp app;
    ScopedScriptedUi ui;
    app.InitAppDir();
    CSysParam& sys = app.m_SysParam;
    // These fields are set after InitAppDir, so the values given here are the ones in place when
    // the database is opened.
    sys.m_strDataDir = program.path() + "data/";
    sys.m_strDbFile = fileOf(m);
    std::filesystem::create_directories(sys.m_strDataDir);
    std::filesystem::copy_file(path, sys.m_strDataDir + sys.m_strDbFile);
    // The test sets the family and axis count itself from the model table, as no drive is
    // connected to supply them.
    sys.m_bMultiAxis = m.family == Family::Multi;
    sys.m_nAxisCount = m.axes;

    // The database has to be open before the loaders run. Each step is an ASSERT, so a failure is
    // reported where it happens and not as a wrong count further down.
    ASSERT_EQ(sys.OpenDatabase(), 1);
    ASSERT_EQ(sys.LoadParameterTable(), 1);
    ASSERT_EQ(sys.LoadGroups(), 1);
    ASSERT_EQ(sys.LoadObjGroups(), 1);
    ASSERT_EQ(sys.LoadCustoms(), 1);
    EXPECT_TRUE(ui->calls().empty()) << "no message on a delivered file";

    size_t visible = 0;
    for (const Row& r : db->entries(false))
        visible += isHiddenGroup(m, r.group) ? 0 : 1;
    EXPECT_EQ(sys.m_ParamList.size(), visible);
    for (const CDBPARAMETER& rec : sys.m_ParamList)
        EXPECT_FALSE(isHiddenGroup(m, rec.GroupNO)) << rec.NUM;
    size_t visibleGroups = 0;
    for (auto& g : db->rows("SELECT GroupNO FROM GROUPS"))
        visibleGroups += isHiddenGroup(m, g[0]) ? 0 : 1;
    EXPECT_EQ(sys.m_GroupList.size(), visibleGroups);
    // The object table counts as loaded even for a model without objects; its two lists are then
    // simply empty.
    EXPECT_EQ(sys.m_bObjTableLoaded, 1);
    EXPECT_EQ(sys.m_ObjParamList.empty(), !m.objects);
    EXPECT_EQ(sys.m_ObjGroupList.empty(), !m.objects);
    EXPECT_TRUE(sys.m_CustomCodes.empty());
}

std::string printModel(const ::testing::TestParamInfo<Model>& info) {
    return info.param.name;
}

// ValuesIn turns each entry of the table into its own run of the TEST_P bodies, and printModel
// ends the test name with the model, so one model can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(AllModels, ModelDatabase, ::testing::ValuesIn(kModels), printModel);

// A code one of the program's windows uses, and what that window relies on. In a code written
// with the letter x the letter is each axis of a multi-axis model and the register is that of
// axis A plus axis << 12. Unset fields are not relied on.
struct NamedCode {
    // The table fills these fields by position, so their order must not change. An empty {} in an
    // entry leaves an optional unset while later fields are given, as H0302 does for its register.
    const char* code;
    Family family;
    std::optional<int> address = std::nullopt;
    std::optional<int> width = std::nullopt;
    // Being optional separates "must be unsigned" (false) from "not relied on" (unset), which a
    // plain bool could not.
    std::optional<bool> sign = std::nullopt;
    std::vector<int> options = {};   // values an enumerated code must offer; empty: any
    const char* unitScale = nullptr; // the number a scaled unit begins with
};

// These lists must stay above kNamedCodes, which copies them while it is built. Within one source
// file such objects are initialized in the order they are defined, so a list moved below would
// still be unbuilt when read.
const std::vector<int> kDiFunctions = {0, 1, 2, 15, 16, 19, 20, 28, 29, 30, 32, 39, 40};
const std::vector<int> kDoFunctions = {0, 1, 2, 3, 4, 5, 17};
const std::vector<int> kLogic = {0, 1};
constexpr auto S = Family::Single;
constexpr auto M = Family::Multi;

// Where a register is given, its second byte is the group number and its low byte the index, both
// turned from decimal to hex: F1221 is group 12 and index 21, so 0x0C15. Multi-axis registers add
// 0x8000 for axis A, so x1247 is 0x8C2F. Entries are looked up by code, so their order has no
// effect on the result.
const NamedCode kNamedCodes[] = {
    // Motor parameters of the commissioning wizards; F0001 tells a linear-motor drive, F0002 is
    // cleared after the identified winding values are written, F0042 scales linear positions
    // (0.01 um per count), F0043 is the reference of the jog's over-current rule.
    {"F0000", S},
    {"F0001", S, 0x0001, 16, false, {0, 1}},
    {"F0002", S, 0x0002, 32},
    {"F0008", S},
    {"F0010", S},
    {"F0011", S},
    {"F0012", S},
    {"F0013", S},
    {"F0014", S},
    {"F0015", S},
    {"F0016", S},
    {"F0017", S},
    {"F0018", S},
    {"F0019", S},
    {"F0020", S},
    {"F0021", S},
    {"F0022", S},
    {"F0024", S},
    {"F0027", S},
    {"F0029", S},
    {"F0041", S},
    {"F0042", S, 0x002A, 16, false},
    {"F0043", S, 0x002B, 16, false, {}, "0.01"},
    {"F0044", S},
    {"F0045", S},
    {"F0046", S},
    {"F0048", S},
    {"F0049", S, 0x0031, 16, false}, // resistance in mOhm, written from the identification
    {"F0050", S, 0x0032, 16, false}, // inductance in 0.01 mH
    {"F0052", S},
    // Control parameters, tuning and gains.
    {"F0100", S},
    {"F0102", S, 0x0102, 16, false, {0, 1, 2}},
    {"F0103", S, 0x0103, 16, false},
    {"F0104", S, 0x0104, 16, false, {}, "0.01"},
    {"F0105", S},
    {"F0107", S},
    {"F0108", S},
    {"F0109", S},
    {"F0111", S, 0x010B, 16, false, {4000, 8000, 16000}}, // the drive's sampling frequency
    {"F0113", S},
    {"F0114", S},
    {"F0115", S},
    {"F0129", S, 0x011D, 16, false, {0, 4}}, // phase order, swapped 0 <-> 4
    {"F0200", S, 0x0200, 16},
    {"F0201", S, 0x0201, 16},
    {"F0202", S, 0x0202, 16},
    {"F0203", S, 0x0203, 16},
    {"F0204", S, 0x0204, 16},
    {"F0205", S},
    {"F0206", S},
    {"F0207", S},
    {"F0208", S},
    {"F0209", S},
    {"F0329", S},
    {"F0332", S}, // monitored besides group F24
    {"F0344", S, 0x032C, 16, false},
    {"F0345", S, 0x032D, 16, false},
    {"F0346", S, 0x032E, 16, false},
    {"F0349", S, 0x0331, 16, false, {0, 1}},
    {"F0507", S, 0x0507, 16, false},
    {"F0508", S, 0x0508, 16, false},
    {"F0512", S, 0x050C},
    // Terminals.
    {"F0601", S, 0x0601, 16, false, kDiFunctions},
    {"F0602", S, 0x0602, 16, false, kDiFunctions},
    {"F0603", S, 0x0603, 16, false, kDiFunctions},
    {"F0604", S, 0x0604, 16, false, kDiFunctions},
    {"F0611", S, 0x060B, 16, false, kLogic},
    {"F0612", S, 0x060C, 16, false, kLogic},
    {"F0613", S, 0x060D, 16, false, kLogic},
    {"F0614", S, 0x060E, 16, false, kLogic},
    {"F0621", S, 0x0615, 16, false, kDoFunctions},
    {"F0622", S, 0x0616, 16, false, kDoFunctions},
    {"F0631", S, 0x061F, 16, false, kLogic},
    {"F0632", S, 0x0620, 16, false, kLogic},
    {"F0901", S, 0x0901, 16, false, {0, 1, 2, 3, 4, 5, 6}}, // baud index
    // Homing.
    {"F1100", S, 0x0B00, 16, false, {0, 1, 2, 3, 4}},
    {"F1101", S, 0x0B01, 16, false, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"F1102", S, 0x0B02, 16, false, {0, 1, 2, 3, 4, 5}},
    {"F1104", S, 0x0B04, 16},
    {"F1105", S, 0x0B05, 16},
    {"F1106", S, 0x0B06, 16},
    // Password, JOG, trial run and the stroke range.
    {"F1207", S, 0x0C07, 16},
    {"F1215", S, 0x0C0F, 16, false, {0, 1}},
    {"F1216", S, 0x0C10, 16},
    {"F1217", S, 0x0C11, 16},
    {"F1218", S, 0x0C12, 16},
    {"F1219", S, 0x0C13, 16, false, {0, 1, 2}},
    {"F1220", S, 0x0C14, 16, false, {0, 1}},
    {"F1221", S, 0x0C15, 32, true},
    {"F1223", S, 0x0C17, 16},
    {"F1224", S, 0x0C18, 16},
    {"F1225", S, 0x0C19, 16},
    {"F1226", S, 0x0C1A, 16},
    {"F1227", S, 0x0C1B, 32, true},
    // Position-error compensation.
    {"F1300", S, 0x0D00, 16, false, {0, 1}},
    {"F1301", S, 0x0D01, 16, true, {-1, 0, 2, 3}},
    {"F1302", S, 0x0D02, 32, true},
    {"F1304", S, 0x0D04, 32, true},
    {"F1306", S, 0x0D06, 32},
    {"F1308", S, 0x0D08, 16, false, {0, 1, 2}},
    {"F1309", S, 0x0D09, 16},
    {"F1310", S, 0x0D0A, 16},
    {"F1311", S, 0x0D0B, 16, false, {0, 1}},
    {"F1312", S, 0x0D0C, 16},
    {"F1313", S, 0x0D0D, 16},
    {"F1314", S, 0x0D0E, 16},
    {"F1315", S, 0x0D0F, 16},
    // Adaptive tuning.
    {"F2000", S, 0x1400, 16},
    {"F2007", S, 0x1407, 16, false, {0, 1, 2}},
    {"F2008", S, 0x1408, 16},
    {"F2009", S, 0x1409, 16},
    {"F2100", S, 0x1500, 16}, // access to the hidden groups
    // Commands.
    {"F2301", S, 0x1701, 16},
    {"F2306", S, 0x1706, 16},
    {"F2308", S, 0x1708, 16},
    {"F2309", S, 0x1709, 16, false, {0, 1, 2, 3}},
    {"F2310", S, 0x170A, 16, false, {}, "0.01"},
    {"F2312", S, 0x170C, 16},
    {"F2313", S, 0x170D, 16},
    {"F2314", S, 0x170E, 16, false, {0, 8}},
    // Monitors and the fault history.
    {"F2400", S, 0x1800, 16, false, {0, 1, 2, 3}},
    {"F2401", S, 0x1801, 16, true},
    {"F2405", S, 0x1805, 16, false, {}, "0.01"},
    {"F2407", S, 0x1807, 16, false, {}, "0.01"},
    {"F2409", S, 0x1809, 16, false, {}, "0.1"},
    {"F2415", S, 0x180F, 32, true},
    {"F2421", S, 0x1815, 16, false},
    {"F2423", S, 0x1817, 16, false}, // shown as bit patterns
    {"F2438", S, 0x1826, 16},
    {"F2440", S, 0x1828, 16},
    {"F2441", S, 0x1829, 16},
    {"F2442", S, 0x182A, 16},
    {"F2443", S, 0x182B, 32, true, {}, "0.1"},
    {"F2445", S, 0x182D, 16, true},
    {"F2446", S, 0x182E, 16, false, {}, "0.01"},
    {"F2447", S, 0x182F, 16, false, {}, "0.1"},
    {"F2448", S, 0x1830, 16},
    {"F2449", S, 0x1831, 16},
    {"F2450", S, 0x1832, 16},
    // The wave viewer's parameters; the scope trigger takes the DI and DO names from the option
    // of value 0 of H0302 and H0400.
    {"H0000", S},
    {"H0100", S},
    {"H0101", S},
    {"H0127", S},
    {"H0128", S},
    {"H0302", S, {}, 16, false, {0}},
    {"H0400", S, {}, 16, false, {0}},
    {"H0506", S},
    {"H0507", S},
    {"H0509", S},
    {"H0511", S},
    {"H0513", S},
    {"H0703", S},
    {"H0705", S},
    {"H0800", S},
    {"H0801", S},
    {"H0802", S},
    {"H0803", S},
    {"H0804", S},
    {"H0805", S},
    {"H0806", S},
    {"H0815", S},
    {"H0819", S},
    {"H0820", S},
    {"H0821", S},
    {"H0824", S},
    {"H0905", S},

    // Multi-axis drives, on every axis.
    {"x0102", M, {}, 16, false, {0, 1, 2}},
    {"x0103", M},
    {"x0104", M, {}, 16, false, {}, "0.01"},
    {"x0200", M},
    {"x0201", M},
    {"x0202", M},
    {"x0203", M},
    {"x0204", M},
    {"x0205", M},
    {"x0206", M},
    {"x0207", M},
    {"x0208", M},
    {"x0209", M},
    {"x0237", M},
    {"x0240", M}, // monitored besides group 12
    {"x0251", M, 0x8233, 16},
    {"x0252", M, 0x8234, 16},
    {"x0253", M, 0x8235, 16}, // identification
    {"x0301", M, 0x8301, 16, false, kDiFunctions},
    {"x0302", M, 0x8302, 16, false, kDiFunctions},
    {"x0303", M, 0x8303, 16, false, kDiFunctions},
    {"x0304", M, 0x8304, 16, false, kDiFunctions},
    {"x0305", M, 0x8305, 16, false, kLogic},
    {"x0306", M, 0x8306, 16, false, kLogic},
    {"x0307", M, 0x8307, 16, false, kLogic},
    {"x0308", M, 0x8308, 16, false, kLogic},
    {"x0309", M, 0x8309, 16, false, kLogic},
    {"x0310", M, 0x830A, 16, false, kLogic},
    {"x0311", M, 0x830B, 16, false, kDoFunctions},
    {"x0312", M, 0x830C, 16, false, kDoFunctions},
    {"x0512", M},
    {"x0520", M}, // copied from axis to axis
    // Drive-wide: the axes the terminals act on, read at axis A's registers.
    {"A0518", M, 0x8512, 16, false, {0, 1, 2, 4, 8, 16, 32}},
    {"A0519", M, 0x8513, 16, false, {0, 1, 2, 4, 8, 16, 32}},
    {"A0520", M, 0x8514, 16, false, {0, 1, 2, 4, 8, 16, 32}},
    {"A0521", M, 0x8515, 16, false, {0, 1, 2, 4, 8, 16, 32}},
    {"A0522", M, 0x8516, 16, false, {0, 1, 2, 3, 4, 5, 6}},
    {"A0523", M, 0x8517, 16, false, {0, 1, 2, 3, 4, 5, 6}},
    {"x0601", M, 0x8601, 16, false, {0, 1, 2, 3, 4, 5, 6}},
    {"x0707", M, 0x8707, 16},
    {"x0715", M, 0x870F, 16, false, {0, 1}},
    {"x0716", M, 0x8710, 16},
    {"x0717", M, 0x8711, 16},
    {"x0718", M, 0x8712, 16},
    {"x0719", M, 0x8713, 16, false, {0, 1, 2}},
    {"x0720", M, 0x8714, 16, false, {0, 1}},
    {"x0721", M, 0x8715, 32, true},
    {"x0723", M, 0x8717, 16},
    {"x0724", M, 0x8718, 16},
    {"x0725", M, 0x8719, 16},
    {"x0726", M, 0x871A, 16},
    {"x0727", M, 0x871B, 32, true},
    {"x0900", M, 0x8900, 16},
    {"x1101", M, 0x8B01, 16},
    {"x1106", M, 0x8B06, 16},
    {"x1108", M, 0x8B08, 16},
    {"x1109", M, 0x8B09, 16, false, {0, 1, 2, 3}},
    {"x1110", M, 0x8B0A, 16, false, {}, "0.01"},
    {"x1113", M, 0x8B0D, 16},
    {"x1114", M, 0x8B0E, 16, false, {0, 8}},
    {"x1200", M, 0x8C00, 16, false, {0, 1, 2, 3}},
    {"x1201", M, 0x8C01, 16, true},
    {"x1207", M, 0x8C07, 16, false, {}, "0.01"},
    {"x1209", M, 0x8C09, 16, false, {}, "0.1"},
    {"x1215", M, 0x8C0F, 32, true},
    {"x1221", M, 0x8C15, 16, false},
    {"x1223", M, 0x8C17, 16, false}, // shown as bit patterns
    {"x1238", M, 0x8C26, 16},
    {"x1240", M, 0x8C28, 16},
    {"x1241", M, 0x8C29, 16},
    {"x1242", M, 0x8C2A, 16},
    {"x1243", M, 0x8C2B, 32, true, {}, "0.1"},
    {"x1245", M, 0x8C2D, 16, true},
    {"x1246", M, 0x8C2E, 16, false, {}, "0.01"},
    {"x1247", M, 0x8C2F, 16, false, {}, "0.1"},
    {"x1248", M, 0x8C30, 16},
    {"x1249", M, 0x8C31, 16},
    {"x1250", M, 0x8C32, 16},
};

// Here code is the real code with any x already replaced, and axis is 0 for codes written out in
// full. A missing code ends only this call, so the caller still checks the others.
void expectNamedCode(const NamedCode& n, const std::string& code, int axis,
                     const std::map<std::string, Row>& rows, const std::string& model) {
    SCOPED_TRACE(model + " " + code);
    auto found = rows.find(code);
    ASSERT_NE(found, rows.end()) << "missing";
    const Row& r = found->second;
    // For x0301 on axis C the axis number is 2, so the expected register is 0x8301 + 0x2000 =
    // 0xA301.
    if (n.address) {
        EXPECT_EQ(r.address, *n.address + (axis << 12));
    }
    if (n.width) {
        EXPECT_EQ(r.width, *n.width);
    }
    // The condition asks whether a sign is given, not whether it is true; the value itself is read
    // with the star in the next line.
    if (n.sign) {
        EXPECT_EQ(r.sign, *n.sign ? 1 : 0);
    }
    // The file may offer more options than the list names; only the listed ones are required.
    if (!n.options.empty()) {
        ASSERT_EQ(r.input, 1) << "enumerated";
        std::set<int> offered;
        for (auto& o : r.options)
            offered.insert(o.first);
        for (int v : n.options)
            EXPECT_TRUE(offered.count(v)) << "option " << v;
    }
    // The unit must begin with this text, so "0.01" accepts "0.01A", while "0.1" does not.
    if (n.unitScale) {
        EXPECT_EQ(r.unit.rfind(n.unitScale, 0), 0u) << r.unit;
    }
}

TEST(ModelDatabases, HoldEveryCodeTheProgramUsesWhereItBelongs) {
    for (const Model& m : kModels) {
        Db db(kDataDir + fileOf(m));
        ASSERT_TRUE(db.ok()) << m.name;
        std::map<std::string, Row> rows;
        for (Row& r : db.entries(false))
            rows[r.num] = r;
        for (const NamedCode& n : kNamedCodes) {
            if (n.family != m.family)
                continue;
            // The lower-case x cannot clash with a real code, because RowsAreConsistent requires
            // an upper-case first letter.
            if (n.code[0] != 'x') {
                expectNamedCode(n, n.code, 0, rows, m.name);
                continue;
            }
            // The pointer moved on by one skips the x, and the axis letter goes in front: x0301
            // becomes A0301, B0301 and so on. The rest must be a std::string, since adding a char
            // to a plain pointer would only move the pointer.
            for (int axis = 0; axis < m.axes; ++axis)
                expectNamedCode(n, static_cast<char>('A' + axis) + std::string(n.code + 1), axis, rows,
                                m.name);
        }
        if (m.family == Family::Multi) {
            // The program takes the axis count of a multi-axis drive from A1238 / 1000.
            ASSERT_TRUE(rows.count("A1238"));
            // The division drops the remainder, so a default from 3000 to 3999 means three axes.
            EXPECT_EQ(rows["A1238"].def / 1000, m.axes) << m.name;
        }
    }
}

TEST(ModelDatabases, TheBusDriveHasTheObjectsOfTheObjectPage) {
    Db db(kDataDir + "KX670B6_Params.mdb");
    ASSERT_TRUE(db.ok());
    std::map<std::pair<std::string, int>, Row> objects;
    for (Row& r : db.entries(true))
        objects[{r.num, r.sub}] = r;
    // Store and restore write "save" and "rest" to 0x1010 sub-index 1 as one 32-bit value.
    ASSERT_TRUE(objects.count({"1010", 1}));
    // The ASSERT above has to come first, because operator[] would otherwise create an empty row
    // and the checks below would test that.
    const Row& memory = objects[{"1010", 1}];
    EXPECT_EQ(memory.width, 32);
    EXPECT_EQ(memory.sign, 0);
    // The first letter sits in the lowest byte: 0x72 is 'r' and 0x74 is 't'. In the same way
    // "save" is 0x65766173, which is smaller, so a limit that admits "rest" admits both.
    EXPECT_GE(memory.max, 0x74736572); // "rest", the larger of the two words
    EXPECT_TRUE(objects.count({"1A00", 0}));
    // The motion objects of axis n lie 0x800 above those of axis 1.
    for (const char* index : {"6040", "6041", "6060", "6064", "607A", "60FF"}) {
        // The loop counts axes from 0, so index 6040 is looked for at 6040, 6840, 7040, 7840, 8040
        // and 8840. The format uses upper-case digits to match the NUM text, as in "607A".
        long base = std::stol(index, nullptr, 16);
        for (int axis = 0; axis < 6; ++axis) {
            char num[8];
            std::snprintf(num, sizeof num, "%04lX", base + axis * 0x800);
            EXPECT_TRUE(objects.count({num, 0})) << num;
        }
    }
}

TEST(DefaultConfig, LinksEveryModelToItsDeliveredFile) {
    const std::string ini = std::string(KESTRION_SOURCE_DIR) + "/appdir/config.ini";
    for (const Model& m : kModels) {
        // A missing key yields the empty default, which can never equal a file name, so a model
        // left out of the section fails here.
        std::string linked = platform::iniGetString(ini, "LinkDatabase", m.name, "", 259);
        EXPECT_EQ(linked, fileOf(m)) << m.name;
    }
    for (const char* section : {"Database", "DatabaseT", "DatabaseE"}) {
        std::string current = platform::iniGetString(ini, section, "DSN", "", 259);
        // The empty case needs its own test, because an empty name would leave just the data
        // directory, which exists and would pass.
        EXPECT_TRUE(!current.empty() && std::filesystem::exists(kDataDir + current))
            << section << ": " << current;
    }
}

} // namespace
