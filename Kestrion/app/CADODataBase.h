#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

// The connection to one parameter database file (SQLite). Every call reports failure as 0 and
// keeps the reason in the last error; nothing is thrown and nothing is shown.
class CADODataBase {
public:
    CADODataBase() = default;
    ~CADODataBase();
    CADODataBase(const CADODataBase&) = delete;
    CADODataBase& operator=(const CADODataBase&) = delete;

    // Opens the database file named by connection (its path); an open connection is closed
    // first. An empty connection reopens the last one. User and password are accepted for the
    // callers' sake; SQLite files have neither. A file that is missing or is not an SQLite
    // database is refused: 0.
    int Open(const std::string& connection, const std::string& user = {}, const std::string& password = {});
    int IsConnected() const { return m_pConnection != nullptr; }
    void Close();

    const std::string& GetConnectionString() const { return m_strConnection; }
    // Multi-line text: class, code, meaning, message, connection string.
    const std::string& GetLastErrorString() const { return m_strLastError; }
    std::uint32_t GetLastError() const { return m_nLastError; }

    // The engine's handle while connected, else null; for CADORecordset and SqlTransaction.
    sqlite3* GetHandle() const { return m_pConnection; }

private:
    void SetError(int code, const std::string& message);

    sqlite3* m_pConnection = nullptr;
    std::string m_strConnection;
    std::string m_strLastError;
    std::uint32_t m_nLastError = 0;
};

// The error text of the wrappers: the subject line ("Connection String = ..." or "Query = ..."),
// the class, the engine's result code in eight hex digits with its meaning, and its message.
std::string databaseErrorText(const std::string& subject, const char* className, int code,
                              const std::string& message);

// Runs several edits as one: every statement between construction and Commit() is undone
// when Commit() is not reached. Transactions may nest; the outermost one decides.
class SqlTransaction {
public:
    explicit SqlTransaction(CADODataBase& db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // 1 when the edits were kept; 0 when there was no transaction or it could not be ended.
    int Commit();

private:
    bool StillOpen() const;

    CADODataBase& m_Database;
    sqlite3* m_pConnection = nullptr; // the connection the transaction runs on; null when ended
};
