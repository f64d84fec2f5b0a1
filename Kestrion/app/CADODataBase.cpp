#include "CADODataBase.h"

#include <sqlite3.h>

#include <cstdio>

namespace {
constexpr const char* kSavepoint = "kestrion_edit";
}

CADODataBase::~CADODataBase() {
    Close();
}

int CADODataBase::Open(const std::string& connection, const std::string& /*user*/,
                       const std::string& /*password*/) {
    Close();
    if (!connection.empty())
        m_strConnection = connection;

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(m_strConnection.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        // SQLite reads the header only when it first needs the file: read the schema now so
        // that a file of another kind (a Jet .mdb, say) is refused here and not at a load.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        SetError(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return 0;
    }
    m_pConnection = db;
    return 1;
}

void CADODataBase::Close() {
    if (!m_pConnection)
        return;
    // A recordset may still hold a prepared statement; the engine then frees the connection
    // when that statement goes.
    sqlite3_close_v2(m_pConnection);
    m_pConnection = nullptr;
}

void CADODataBase::SetError(int code, const std::string& message) {
    m_nLastError = static_cast<std::uint32_t>(code);
    m_strLastError =
        databaseErrorText("Connection String = " + m_strConnection, "CADODataBase Error", code, message);
}

std::string databaseErrorText(const std::string& subject, const char* className, int code,
                              const std::string& message) {
    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "%08x", static_cast<unsigned>(code));
    return subject + "\n" + className + "\nCode = " + codeText + "\nCode meaning = " + sqlite3_errstr(code) +
           "\nSource = SQLite\nDescription = " + message;
}

SqlTransaction::SqlTransaction(CADODataBase& db) : m_Database(db) {
    sqlite3* handle = db.GetHandle();
    const std::string begin = std::string("SAVEPOINT ") + kSavepoint;
    if (handle && sqlite3_exec(handle, begin.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
        m_pConnection = handle;
}

// A connection closed in between took the transaction with it.
bool SqlTransaction::StillOpen() const {
    return m_pConnection && m_Database.GetHandle() == m_pConnection;
}

SqlTransaction::~SqlTransaction() {
    if (!StillOpen())
        return;
    const std::string undo = std::string("ROLLBACK TO ") + kSavepoint + "; RELEASE " + kSavepoint;
    sqlite3_exec(m_pConnection, undo.c_str(), nullptr, nullptr, nullptr);
}

int SqlTransaction::Commit() {
    if (!StillOpen())
        return 0;
    const std::string keep = std::string("RELEASE ") + kSavepoint;
    if (sqlite3_exec(m_pConnection, keep.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return 0; // the destructor rolls back
    m_pConnection = nullptr;
    return 1;
}
