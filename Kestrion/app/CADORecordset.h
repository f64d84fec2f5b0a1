#pragma once

#include "SqlValue.h"

#include <cstdint>
#include <string>
#include <vector>

class CADODataBase;
struct sqlite3_stmt;

// One statement run on a CADODataBase. A statement with result columns is read whole into
// rows, so counts and moves are exact; any other statement runs to completion and leaves the
// recordset closed. Only the first statement of a text is run. Failures give 0 and keep the
// reason in the last error.
//
// Reopening with the same statement text on the same connection re-binds the statement
// prepared before instead of preparing it again.
class CADORecordset {
public:
    CADORecordset() = default;
    explicit CADORecordset(CADODataBase* db) : m_pDatabase(db) {}
    ~CADORecordset();
    CADORecordset(const CADORecordset&) = delete;
    CADORecordset& operator=(const CADORecordset&) = delete;
    CADORecordset(CADORecordset&& other) noexcept;
    CADORecordset& operator=(CADORecordset&& other) noexcept;

    // Runs source (empty: the last one) with values bound to its '?' in order; their number
    // must match.
    int Open(const std::string& source, const SqlValues& values = {});
    int IsActive() const;
    void Close();

    long GetRecordCount() const { return m_bOpen ? static_cast<long>(m_Rows.size()) : 0; }
    void MoveFirst() { m_nRow = 0; }
    void MoveNext();
    bool IsEOF() const { return !m_bOpen || m_nRow >= m_Rows.size(); }

    // Column values of the current row by column name (case ignored). 1 with the output set;
    // 0 with the output untouched when the column is not in the result, there is no current
    // row, or the value does not convert. NULL gives an empty text or 0.
    // Text: the text; integers in decimal; reals with up to 20 significant digits.
    int GetFieldValue(const std::string& column, std::string& value) const;
    // Small integer: the low 16 bits, sign-extended (70000 gives 4464). Any int output picks
    // this one: read 32-bit columns such as Address into a long.
    int GetFieldValue(const std::string& column, int& value) const;
    // 32-bit integer: the low 32 bits of an integer, sign-extended.
    int GetFieldValue(const std::string& column, long& value) const;
    // Double: integers and reals.
    int GetFieldValue(const std::string& column, double& value) const;

    const std::string& GetQuery() const { return m_strQuery; }
    // Multi-line text: class, code, meaning, message, statement.
    const std::string& GetLastErrorString() const { return m_strLastError; }
    std::uint32_t GetLastError() const { return m_nLastError; }

private:
    struct Cell {
        int type = 0; // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_BLOB
        long long integer = 0;
        double real = 0.0;
        std::string text;
    };

    const Cell* FindCell(const std::string& column) const;
    // An integer column's value (NULL gives 0); false for any other kind.
    bool ReadInteger(const std::string& column, long long& value) const;
    void Finalize();
    void SetError(int code, const std::string& message) const;

    CADODataBase* m_pDatabase = nullptr;
    sqlite3_stmt* m_pStatement = nullptr; // kept between opens for re-binding
    std::string m_strPrepared;            // the text m_pStatement was prepared from
    std::string m_strQuery;
    std::vector<std::string> m_Columns;
    std::vector<std::vector<Cell>> m_Rows;
    size_t m_nRow = 0;
    bool m_bOpen = false;
    // A failed read of a column is recorded too, by the const readers.
    mutable std::string m_strLastError;
    mutable std::uint32_t m_nLastError = 0;
};
