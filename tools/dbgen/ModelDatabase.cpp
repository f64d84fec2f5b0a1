/*
 * Fills an SQLite file with the groups, parameters, objects and selectable options of one model.
 * The schema script runs first, because the inserts can only be prepared once their tables exist.
 * The rows then go in through reusable prepared statements inside a single transaction. A failure
 * along the way throws std::runtime_error, and closing the connection rolls back a transaction
 * that was not committed.
 */
#include "ModelDatabase.h"

#include <sqlite3.h>

#include <memory>
#include <set>
#include <stdexcept>

namespace dbgen {
namespace {

// Closes the connection when the owning pointer goes. sqlite3_close refuses while prepared
// statements remain, so each must be finalized earlier.
struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

// The SQLite message is copied into the exception before unwinding closes the connection it
// belongs to.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

// Runs one or several statements separated by semicolons, stopping at the first error.
void execute(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied first, since the buffer comes from SQLite and is freed before the throw.
        std::string reason = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(reason);
    }
}

// One prepared insert, bound column by column and run once per row.
class Insert {
public:
    Insert(sqlite3* db, const std::string& sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            fail(db, sql);
    }
    ~Insert() { sqlite3_finalize(m_stmt); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    Insert& text(const std::string& value) {
        // SQLite parameters count from 1, so the column is incremented before use.
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the string need not live until
        // run().
        sqlite3_bind_text(m_stmt, ++m_column, value.c_str(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Insert& number(sqlite3_int64 value) {
        sqlite3_bind_int64(m_stmt, ++m_column, value);
        return *this;
    }
    void run() {
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            fail(m_db, "insert");
        // A stepped statement must be reset before it accepts new bindings. Reset keeps the old
        // values, so they are cleared separately, and the column returns to 0 for the next row.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_column = 0;
    }

private:
    // Borrowed, used for error messages; it must outlive this object.
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_column = 0;
};

bool hasColumn(sqlite3* db, const char* table, const char* column) {
    sqlite3_stmt* stmt = nullptr;
    const char* sql = "SELECT count(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fail(db, sql);
    sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, column, -1, SQLITE_STATIC);
    bool found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
    sqlite3_finalize(stmt);
    return found;
}

// The columns shared by both parameter tables, in the order they are bound below.
constexpr const char* kCommonColumns =
    "NUM, GroupNO, Name, Address, CurValue, DefaultValue, Max, Min, Unit, Sign, Width, Input";

// Fills parameters 1 to 12 and does not run the statement, so the caller can bind a table's own
// column as number 13.
void bindCommon(Insert& insert, const Entry& e) {
    // The delivered value of every code is its factory default.
    insert.text(e.num).text(e.group).text(e.name).number(e.address).number(e.def).number(e.def);
    insert.number(e.max).number(e.min).text(e.unit).number(e.sign ? 1 : 0).number(e.width);
    insert.number(e.enumerated ? 1 : 0);
}

// For example, value 3 with text "Fast" is stored as "3-Fast".
void insertOptions(Insert& insert, const Entry& e) {
    // Descriptions begin with the value and a dash: the windows show them in drop-down lists
    // and some take the number back from the text.
    for (const Option& o : e.options)
        insert.text(e.num).number(o.value).text(std::to_string(o.value) + "-" + o.text).run();
}

} // namespace

void writeModelDatabase(const std::string& path, const std::string& schemaSql, const ModelContent& model) {
    sqlite3* raw = nullptr;
    int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Takes ownership before the check, because a failed open usually still returns a handle that
    // has to be closed.
    Database db(raw);
    if (opened != SQLITE_OK)
        fail(raw, path);
    // Set before BEGIN, since the journal mode cannot change inside a transaction.
    execute(db.get(), "PRAGMA journal_mode = MEMORY");
    execute(db.get(), schemaSql);
    // Monitor and command codes are marked only where the table has the optional column Rw.
    bool withRw = hasColumn(db.get(), "parameter", "Rw");

    execute(db.get(), "BEGIN");
    {
        Insert group(db.get(), "INSERT INTO GROUPS (GroupNO, GroupName) VALUES (?, ?)");
        for (const Group& g : model.groups)
            group.text(g.number).text(g.name).run();
        Insert objGroup(db.get(), "INSERT INTO ObjGroups (GroupNO, GroupName) VALUES (?, ?)");
        for (const Group& g : model.objGroups)
            objGroup.text(g.number).text(g.name).run();

        Insert param(db.get(), std::string("INSERT INTO parameter (") + kCommonColumns +
                                   (withRw ? ", Rw) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                                           : ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        Insert object(db.get(), std::string("INSERT INTO ObjParameter (") + kCommonColumns +
                                    ", SubAddress) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Insert option(db.get(), "INSERT INTO selects (NUM, VALUE, DESCRIPTION) VALUES (?, ?, ?)");
        // Options belong to a NUM: the sub-indexes of one object share them, so they are
        // written once per NUM.
        std::set<std::string> withOptions;
        for (const Entry& e : model.params) {
            bindCommon(param, e);
            if (withRw)
                param.number(e.readOnly ? 1 : 0);
            param.run();
            if (withOptions.insert(e.num).second)
                insertOptions(option, e);
        }
        for (const Entry& e : model.objects) {
            bindCommon(object, e);
            object.number(e.subAddress).run();
            // An entry without options does not claim its NUM, leaving it free for a later
            // sub-index that has some.
            if (!e.options.empty() && withOptions.insert(e.num).second)
                insertOptions(option, e);
        }
    }
    execute(db.get(), "COMMIT");
}

} // namespace dbgen
