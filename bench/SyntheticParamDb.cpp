/*
 * Builds a synthetic SQLite parameter database for benchmarks and counts its parameter rows. The
 * builder runs the schema script read from the source tree, then fills the tables inside one
 * transaction: parameters first, since the option rows are selected from them, then groups,
 * objects and custom codes. A failed SQL step throws with SQLite's own message, while the row
 * count reports failure as -1.
 */
#include "SyntheticParamDb.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

constexpr int kCodes = 3000;
constexpr int kEnumeratedCodes = 800;
constexpr int kOptionsPerCode = 6;
constexpr int kCodesPerGroup = 100;
constexpr int kObjects = 300;

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before being freed; the copy outlives the
        // free and goes into the exception.
        const std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// Runs one prepared insert per call of fill, binding its values through bind.
template <typename Fill> void insertRows(sqlite3* db, const char* sql, int rows, Fill fill) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (int i = 0; i < rows; ++i) {
        // A stepped statement must be reset before it takes new values. Reset keeps the old
        // bindings, so fill has to bind every column or a row inherits the previous one's value.
        sqlite3_reset(stmt);
        fill(stmt, i);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
}

void bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once; callers pass temporaries that are gone
    // before the step runs.
    sqlite3_bind_text(stmt, index, text.c_str(), -1, SQLITE_TRANSIENT);
}

std::string code(char letter, int group, int index) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d%02d", letter, group, index);
    return buf;
}

} // namespace

void buildSyntheticDatabase(const std::string& path) {
    std::ifstream in(std::string(KESTRION_SOURCE_DIR) + "/appdir/data/schema.sql");
    const std::string schema((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path);
    exec(db, schema);
    // With one transaction around the inserts, SQLite syncs to disk once at the commit instead of
    // after every row.
    exec(db, "BEGIN");
    insertRows(db, "insert into parameter values(?,?,?,?,?,?,?,?,?,?,?,?)", kCodes,
               [](sqlite3_stmt* s, int i) {
                   const int group = i / kCodesPerGroup, index = i % kCodesPerGroup;
                   bindText(s, 1, code('F', group, index));
                   // The first three characters, such as F03, match the key written to GROUPS
                   // below.
                   bindText(s, 2, code('F', group, 0).substr(0, 3));
                   bindText(s, 3, "Parameter " + std::to_string(i));
                   // Group in the high byte, index in the low: row 307 is group 3, index 7, code
                   // F0307 and number 0x0307 (775).
                   sqlite3_bind_int(s, 4, group << 8 | index);
                   sqlite3_bind_int(s, 5, i % 100);
                   sqlite3_bind_int(s, 6, 0);
                   // 4294967295 does not fit an int, hence the 64-bit bind. The parity test is the
                   // one that picks 16 or 32 in column 11, so the two stay paired.
                   sqlite3_bind_int64(s, 7, i % 2 ? 65535 : 4294967295LL);
                   sqlite3_bind_int(s, 8, 0);
                   bindText(s, 9, "ms");
                   sqlite3_bind_int(s, 10, i % 3 == 0);
                   sqlite3_bind_int(s, 11, i % 2 ? 16 : 32);
                   // kEnumeratedCodes of the kCodes, spread evenly.
                   sqlite3_bind_int(s, 12, (i * kEnumeratedCodes) % kCodes < kEnumeratedCodes);
               });
    // The recursive query yields 0 to 5, and the join gives each parameter with Input = 1 those
    // six options.
    exec(
        db,
        "INSERT INTO selects (NUM, VALUE, DESCRIPTION) SELECT p.NUM, o.v, 'Option ' || o.v FROM parameter p, "
        "(WITH RECURSIVE n(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM n WHERE v + 1 < " +
            std::to_string(kOptionsPerCode) + ") SELECT v FROM n) o WHERE p.Input = 1");
    insertRows(db, "insert into GROUPS values(?,?)", kCodes / kCodesPerGroup, [](sqlite3_stmt* s, int i) {
        bindText(s, 1, code('F', i, 0).substr(0, 3));
        bindText(s, 2, "Group " + std::to_string(i));
    });
    insertRows(db, "insert into ObjParameter values(?,?,?,?,?,?,?,?,?,?,?,?,?)", kObjects,
               [](sqlite3_stmt* s, int i) {
                   // Four consecutive rows share a number and differ in column 13: row 5 gets
                   // 0x6001, written here as decimal text 24577, and 1 there.
                   bindText(s, 1, std::to_string(0x6000 + i / 4));
                   bindText(s, 2, "O01");
                   bindText(s, 3, "Object " + std::to_string(i));
                   sqlite3_bind_int(s, 4, 0x6000 + i / 4);
                   for (int c = 5; c <= 8; ++c)
                       sqlite3_bind_int(s, c, c == 7 ? 1000 : 0);
                   bindText(s, 9, "");
                   sqlite3_bind_int(s, 10, 0);
                   sqlite3_bind_int(s, 11, 16);
                   sqlite3_bind_int(s, 12, 0);
                   sqlite3_bind_int(s, 13, i % 4);
               });
    exec(db, "insert into ObjGroups values('O01', 'Objects'); insert into CUSTOMS values('F0101');"
             "insert into CUSTOMS values('F0202')");
    exec(db, "COMMIT");
    sqlite3_close(db);
}

int parameterRows(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM parameter", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        rows = sqlite3_column_int(stmt, 0);
    // Finalize comes before close, which refuses a connection with live statements. Both accept
    // null, so an earlier failure also passes through here.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}
