// The simulated drive with its model's parameter database, the build's generated files: codes
// at their registers with their defaults, limits and hidden groups, as the program uses them.

#include "SimLink.h"

#include <sqlite3.h>

#include <cstdint>
#include <fstream>
#include <optional>

using drivesim::Config;
using drivesim::DriveSim;

namespace {

const std::string kDataDir = std::string(KESTRION_DATA_DIR) + "/";

Config withDatabase(const char* model, int axes = 6) {
    Config c;
    c.model = model;
    c.axes = axes;
    c.database = kDataDir + drivesim::databaseFileOf(model, axes);
    return c;
}

// A code's row as the file holds it.
struct Row {
    unsigned address = 0;
    int width = 0;
    bool isSigned = false;
    long long min = 0, max = 0, def = 0;
};

std::optional<Row> rowOf(const std::string& file, const std::string& num) {
    sqlite3* db = nullptr;
    std::optional<Row> row;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT Address, Width, Sign, Min, Max, DefaultValue FROM parameter WHERE NUM = ?",
                           -1, &s, nullptr);
        sqlite3_bind_text(s, 1, num.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) == SQLITE_ROW)
            row = Row{static_cast<unsigned>(sqlite3_column_int(s, 0)),
                      sqlite3_column_int(s, 1),
                      sqlite3_column_int(s, 2) != 0,
                      sqlite3_column_int64(s, 3),
                      sqlite3_column_int64(s, 4),
                      sqlite3_column_int64(s, 5)};
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return row;
}

// A request tried as the program tries it: again while nothing the drive said came back (a reply
// the link doubts on a busy host costs a try), not after the drive's own answer. 0 on success,
// else the error code.
template <typename Request> unsigned long tried(SimLink& l, Request request) {
    constexpr int kAttempts = 3;
    for (int attempt = 0;; ++attempt) {
        if (request())
            return 0;
        if (l.rtu.GetLastErrorCode() != ERR_CRC || attempt + 1 == kAttempts)
            return l.rtu.GetLastErrorCode();
    }
}

// A code's value as the drive answers it (32-bit codes low word first); minus the error code on
// failure.
long long readCode(SimLink& l, const Row& r) {
    unsigned long v = 0;
    const unsigned long code = tried(l, [&] {
        return r.width == 32 ? l.rtu.ReadDoubleRegister(l.port, l.station(), r.address, &v, 1)
                             : l.rtu.ReadSingleRegister(l.port, l.station(), r.address, &v);
    });
    return code == 0 ? static_cast<long long>(v) : -static_cast<long long>(code);
}

// Writes a value as its register pattern; 0 on success, else the error code.
unsigned long writeCode(SimLink& l, const Row& r, long long value) {
    const auto pattern =
        static_cast<unsigned long>(static_cast<std::uint32_t>(value) & (r.width == 32 ? ~0u : 0xFFFFu));
    return tried(l, [&] {
        return r.width == 32 ? l.rtu.WriteDoubleRegister(l.port, l.station(), r.address, pattern, 1)
                             : l.rtu.WriteSingleRegister(l.port, l.station(), r.address, pattern);
    });
}

long long patternOf(const Row& r, long long value) {
    return static_cast<std::uint32_t>(value) & (r.width == 32 ? ~0u : 0xFFFFu);
}

struct CodeCase {
    const char* model;
    int axes;
    const char* code;
    int width; // what the row must be, so that the table keeps covering every kind
    bool isSigned;
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.model << " " << c.code;
}

class DriveSimDatabaseCode : public testing::TestWithParam<CodeCase> {};

// The default is what a read gives; the limits are kept, an unsigned code above 32767 and a
// signed one below 0 included; just outside them a write answers exception 3 and changes nothing.
TEST_P(DriveSimDatabaseCode, StartsAtItsDefaultAndKeepsItsLimits) {
    const CodeCase& c = GetParam();
    const Config config = withDatabase(c.model, c.axes);
    const std::optional<Row> found = rowOf(config.database, c.code);
    ASSERT_TRUE(found) << c.code << " is not in " << config.database;
    const Row& r = *found;
    ASSERT_EQ(r.width, c.width);
    ASSERT_EQ(r.isSigned, c.isSigned);

    SimLink link(config);
    EXPECT_EQ(readCode(link, r), patternOf(r, r.def));
    for (long long inside : {r.min, r.max}) {
        EXPECT_EQ(writeCode(link, r, inside), 0u) << inside;
        EXPECT_EQ(readCode(link, r), patternOf(r, inside));
    }
    const long long lowest = r.isSigned ? -(1LL << (r.width - 1)) : 0;
    const long long highest = r.isSigned ? (1LL << (r.width - 1)) - 1 : (1LL << r.width) - 1;
    int outsideTried = 0;
    for (long long outside : {r.min - 1, r.max + 1}) {
        if (outside < lowest || outside > highest)
            continue;
        ++outsideTried;
        EXPECT_EQ(writeCode(link, r, outside), 3u) << outside;
        EXPECT_EQ(readCode(link, r), patternOf(r, r.max));
    }
    EXPECT_GT(outsideTried, 0) << "choose a code whose limits leave values outside them";
}

INSTANTIATE_TEST_SUITE_P(
    Files, DriveSimDatabaseCode,
    testing::Values(CodeCase{"KX520B", 1, "F0013", 16, false},  // 10 to 60000
                    CodeCase{"KX520B", 1, "F1301", 16, true},   // -1 to 3
                    CodeCase{"KX520B", 1, "F0027", 32, false},  // default 0x20000: both words
                    CodeCase{"KX520B", 1, "F1107", 32, true},   // -2^30 to 2^30
                    CodeCase{"KX620B", 4, "D1208", 16, true},   // axis D's register, 0xBC08
                    CodeCase{"KX620B", 4, "B0016", 32, false}), // axis B's register, 0x9010
    [](const testing::TestParamInfo<CodeCase>& info) {
        return std::string(info.param.model) + "_" + info.param.code;
    });

struct HiddenCase {
    const char* model;
    int axes;
    const char* code;
    unsigned accessRegister;
};

// The administrator's groups answer exception 2, to reads and writes, until the access code is
// written to its register, itself a code of those groups.
TEST(DriveSimDatabase, HiddenCodesNeedTheAccessCode) {
    const HiddenCase cases[] = {
        {"KX520B", 1, "F2104", 0x1500},          // group F21
        {"KX620B", 4, "C0904", 0x8900 + 0x2000}, // group 09 of axis C, at that axis's access
        {"KX620B", 4, "B0904", 0x8B00 + 0x1000}, // the same at axis B's access of the second map
    };
    for (const HiddenCase& c : cases) {
        SCOPED_TRACE(c.code);
        const Config config = withDatabase(c.model, c.axes);
        const std::optional<Row> r = rowOf(config.database, c.code);
        ASSERT_TRUE(r);
        SimLink link(config);
        EXPECT_EQ(readCode(link, *r), -2);
        EXPECT_EQ(writeCode(link, *r, r->min), 2u);
        EXPECT_EQ(tried(link,
                        [&] {
                            return link.rtu.WriteSingleRegister(link.port, link.station(), c.accessRegister,
                                                                0x0B63);
                        }),
                  0u);
        EXPECT_EQ(readCode(link, *r), r->def);
        EXPECT_EQ(writeCode(link, *r, r->max + 1), 3u);
        EXPECT_EQ(writeCode(link, *r, r->min), 0u);
    }
}

// Where a code lies on a register the drive provides itself, the drive's own behaviour stays:
// here the baud index of the line it serves, where the files say 5 (57600).
TEST(DriveSimDatabase, TheDrivesOwnRegistersKeepTheirBehaviour) {
    for (const auto& [model, axes] : {std::pair{"KX520B", 1}, std::pair{"KX620B", 4}}) {
        SCOPED_TRACE(model);
        Config config = withDatabase(model, axes);
        config.baud = 19200;
        SimLink link(config);
        const bool multi = axes > 1;
        for (int axis = 0; axis < axes; ++axis) {
            unsigned long v = 0;
            const unsigned baudIndex = multi ? 0x8601 + (static_cast<unsigned>(axis) << 12) : 0x0901;
            ASSERT_EQ(
                tried(link,
                      [&] { return link.rtu.ReadSingleRegister(link.port, link.station(), baudIndex, &v); }),
                0u);
            EXPECT_EQ(v, 3u) << "axis " << axis;
        }
    }
}

// The sampling frequency at 0x010B: the database's F0111, 8000 without a database, or what the
// configuration (kx-drivesim --frequency) or a test sets.
TEST(DriveSimDatabase, SamplingFrequencyComesFromTheDatabaseOrTheSettings) {
    const Config database = withDatabase("KX520B", 1);
    const std::optional<Row> f0111 = rowOf(database.database, "F0111");
    ASSERT_TRUE(f0111);
    Config configured = database;
    configured.frequency = 4000;
    struct FrequencyCase {
        const char* name;
        Config config;
        int set; // written with setReg first; -1 none
        long long expected;
    } const cases[] = {
        {"NoDatabase", Config{}, -1, 8000},
        {"Database", database, -1, f0111->def},
        {"Configured", configured, -1, 4000},
        {"SetByATest", Config{}, 16000, 16000},
    };
    for (const FrequencyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimLink link(c.config);
        if (c.set >= 0)
            link.drive.setReg(0x010B, static_cast<std::uint16_t>(c.set));
        unsigned long v = 0;
        ASSERT_EQ(
            tried(link, [&] { return link.rtu.ReadSingleRegister(link.port, link.station(), 0x010B, &v); }),
            0u);
        EXPECT_EQ(static_cast<long long>(v), c.expected);
    }
}

// A database the drive cannot take stops it before it serves, with the reason.
TEST(DriveSimDatabase, AFileThatIsNotAParameterDatabaseIsRefused) {
    struct Case {
        const char* name;
        const char* text; // the file's bytes; nullptr: no file
        const char* sql;  // else run on a new SQLite file
        const char* reason;
    };
    const Case cases[] = {
        {"missing", nullptr, nullptr, "No such file"},
        {"text.mdb", "[Database]\nDSN=KX520B_Params.mdb\n", nullptr, "not a database"},
        {"other.mdb", nullptr, "CREATE TABLE GROUPS (GroupNO TEXT, GroupName TEXT);",
         "no such table: parameter"},
        {"width.mdb", nullptr,
         "CREATE TABLE parameter (NUM TEXT, GroupNO TEXT, Address INTEGER, DefaultValue NUMERIC, Max "
         "NUMERIC, "
         "Min NUMERIC, Sign INTEGER, Width INTEGER);"
         "INSERT INTO parameter VALUES ('F0000', 'F00', 0, 0, 10, 0, 0, 8);",
         "code F0000: width 8"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path() + c.name;
        if (c.text) {
            std::ofstream(path) << c.text;
        } else if (c.sql) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        Config config;
        config.database = path;
        DriveSim drive(config);
        std::string error;
        EXPECT_FALSE(drive.start(&error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
