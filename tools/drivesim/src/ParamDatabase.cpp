/*
 * Loads a model's parameter codes and bus objects from an SQLite file into plain structs.
 * readParamDatabase() opens the file read-only, walks the code table row by row, then does the
 * same for the object table if the file has one. Rows pass the width and address checks before
 * they are stored, and the first bad row ends the reading with a message that names it. Results
 * gather in a local value that replaces the caller's at the very end, so a failure leaves the
 * caller's data as it was.
 */
#include "ParamDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace drivesim {

namespace {

// Statements must be finalized before this runs, as sqlite3_close refuses a connection that still
// has them. The reader declares its statements after the database, so they are destroyed first.
struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinishStatement {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinishStatement>;

// Returns an empty Statement when the SQL does not compile, for instance when a table or column is
// missing; the reason stays with the connection for sqlite3_errmsg.
Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    return Statement(stmt);
}

// SQLite converts on reading: NULL becomes 0, so a row without a width fails checkWidth().
long long column(sqlite3_stmt* stmt, int i) {
    return sqlite3_column_int64(stmt, i);
}

// SQL NULL comes back as a null pointer, which std::string must not be built from.
std::string textColumn(sqlite3_stmt* stmt, int i) {
    const unsigned char* text = sqlite3_column_text(stmt, i);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The width of a row, or an error naming the row.
bool checkWidth(long long width, const std::string& what, std::string& error) {
    if (width == 16 || width == 32)
        return true;
    error = what + ": width " + std::to_string(width) + ", not 16 or 32";
    return false;
}

bool checkAddress(long long address, long long last, const std::string& what, std::string& error) {
    if (address >= 0 && address <= last)
        return true;
    error = what + ": address " + std::to_string(address) + " outside 0 to " + std::to_string(last);
    return false;
}

} // namespace

bool readParamDatabase(const std::string& path, ParamDatabase& out, std::string& error) {
    // SQLite opens a missing file read-only only to fail on the first query; say why at once.
    if (::access(path.c_str(), R_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Takes ownership before the result is checked, because SQLite usually hands out a handle even
    // when opening fails, and that handle holds the error text and must be closed.
    Database db(raw);
    if (opened != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db.get()) : "out of memory";
        return false;
    }
    sqlite3_busy_timeout(db.get(), 2000); // the program may be writing the file
    const auto failed = [&](const std::string& doing) {
        error = doing + sqlite3_errmsg(db.get());
        return false;
    };

    ParamDatabase read;
    Statement codes = prepare(db.get(), "SELECT NUM, GroupNO, Address, DefaultValue, Min, Max, Sign, Width "
                                        "FROM parameter ORDER BY Address");
    if (!codes)
        return failed("not a parameter database: ");
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(codes.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = codes.get();
        DatabaseCode c;
        c.num = textColumn(s, 0);
        c.group = textColumn(s, 1);
        const std::string what = "code " + c.num;
        const long long width = column(s, 7);
        // The width comes first because it sets the address limit: a 32-bit code at 0xFFFF would
        // need register 0x10000 for its high word.
        if (!checkWidth(width, what, error) ||
            !checkAddress(column(s, 2), width == 32 ? 0xFFFE : 0xFFFF, what, error))
            return false;
        c.address = static_cast<unsigned>(column(s, 2));
        c.width = static_cast<int>(width);
        c.value = column(s, 3);
        c.min = column(s, 4);
        c.max = column(s, 5);
        c.isSigned = column(s, 6) != 0;
        read.codes.push_back(std::move(c));
    }
    // The loop also ends on an error such as a locked or damaged file; SQLITE_DONE alone means
    // that the rows were read to the end.
    if (step != SQLITE_DONE)
        return failed("reading table parameter: ");

    Statement hasObjects =
        prepare(db.get(),
                "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'ObjParameter' COLLATE NOCASE");
    if (!hasObjects)
        return failed("");
    if (sqlite3_step(hasObjects.get()) == SQLITE_ROW) {
        Statement objects =
            prepare(db.get(), "SELECT NUM, Address, SubAddress, DefaultValue, Width FROM ObjParameter");
        if (!objects)
            return failed("not a parameter database: ");
        while ((step = sqlite3_step(objects.get())) == SQLITE_ROW) {
            sqlite3_stmt* s = objects.get();
            const std::string what =
                "object " + textColumn(s, 0) + " sub-index " + std::to_string(column(s, 2));
            if (!checkWidth(column(s, 4), what, error) || !checkAddress(column(s, 1), 0xFFFF, what, error) ||
                !checkAddress(column(s, 2), 0xFFFF, what, error))
                return false;
            DatabaseObject o;
            o.index = static_cast<unsigned>(column(s, 1));
            o.subIndex = static_cast<unsigned>(column(s, 2));
            o.width = static_cast<int>(column(s, 4));
            o.value = static_cast<std::uint32_t>(column(s, 3)); // the 32-bit pattern, signed or not
            read.objects.push_back(o);
        }
        if (step != SQLITE_DONE)
            return failed("reading table ObjParameter: ");
    }
    out = std::move(read);
    return true;
}

} // namespace drivesim
