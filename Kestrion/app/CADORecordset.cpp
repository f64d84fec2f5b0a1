/*
 * Runs SQL statements through SQLite and copies the whole result into memory, so that moving and
 * reading need no engine calls afterwards. Open prepares or reuses a statement, binds the values,
 * steps it to the end and resets it. The typed GetFieldValue readers then find their cell through
 * FindCell in the row that m_nRow points to. Reads therefore need a successful Open of a statement
 * with result columns first.
 */
#include "CADORecordset.h"

#include "CADODataBase.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <strings.h>
#include <utility>

CADORecordset::~CADORecordset() {
    Close();
}

CADORecordset::CADORecordset(CADORecordset&& other) noexcept {
    *this = std::move(other);
}

CADORecordset& CADORecordset::operator=(CADORecordset&& other) noexcept {
    if (this == &other)
        return *this;
    Close();
    m_pDatabase = other.m_pDatabase;
    // The source must give up the statement, or its destructor would finalize it a second time.
    m_pStatement = std::exchange(other.m_pStatement, nullptr);
    m_strPrepared = std::move(other.m_strPrepared);
    m_strQuery = std::move(other.m_strQuery);
    m_Columns = std::move(other.m_Columns);
    m_Rows = std::move(other.m_Rows);
    m_nRow = std::exchange(other.m_nRow, 0);
    m_bOpen = std::exchange(other.m_bOpen, false);
    m_strLastError = std::move(other.m_strLastError);
    m_nLastError = other.m_nLastError;
    return *this;
}

int CADORecordset::Open(const std::string& source, const SqlValues& values) {
    // The old result goes before the first check, so a failed Open leaves a closed, empty
    // recordset and not the rows of the query before.
    m_Columns.clear();
    m_Rows.clear();
    m_nRow = 0;
    m_bOpen = false;
    if (!source.empty())
        m_strQuery = source;

    sqlite3* db = m_pDatabase ? m_pDatabase->GetHandle() : nullptr;
    if (!db) {
        Finalize();
        SetError(SQLITE_MISUSE, "the database is not open");
        return 0;
    }

    // Equal text is not enough: after the database was reopened, the text needs a statement of the
    // new connection. The old statement keeps its closed connection alive, so the two handles
    // cannot share an address.
    if (m_pStatement && m_strPrepared == m_strQuery && sqlite3_db_handle(m_pStatement) == db) {
        sqlite3_reset(m_pStatement);
        sqlite3_clear_bindings(m_pStatement);
    } else {
        Finalize();
        // Only the first statement of the text is prepared; whatever follows it is ignored.
        const int rc = sqlite3_prepare_v2(db, m_strQuery.c_str(), -1, &m_pStatement, nullptr);
        // Blank text or a lone comment prepares without error but gives no statement; it is
        // reported as a misuse.
        if (rc != SQLITE_OK || !m_pStatement) {
            SetError(rc == SQLITE_OK ? SQLITE_MISUSE : rc,
                     rc == SQLITE_OK ? "no statement" : sqlite3_errmsg(db));
            Finalize();
            return 0;
        }
        m_strPrepared = m_strQuery;
    }

    const int expected = sqlite3_bind_parameter_count(m_pStatement);
    if (expected != static_cast<int>(values.size())) {
        SetError(SQLITE_RANGE,
                 std::to_string(values.size()) + " values for " + std::to_string(expected) + " parameters");
        return 0;
    }
    for (int i = 0; i < expected; ++i) {
        const SqlValue& v = values[static_cast<size_t>(i)];
        switch (v.kind) {
        case SqlValue::Kind::Null:
            sqlite3_bind_null(m_pStatement, i + 1);
            break;
        case SqlValue::Kind::Integer:
            sqlite3_bind_int64(m_pStatement, i + 1, v.integer);
            break;
        case SqlValue::Kind::Real:
            sqlite3_bind_double(m_pStatement, i + 1, v.real);
            break;
        case SqlValue::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement, which outlives
            // this call, does not point into the caller's values.
            sqlite3_bind_text(m_pStatement, i + 1, v.text.data(), static_cast<int>(v.text.size()),
                              SQLITE_TRANSIENT);
            break;
        }
    }

    const int columns = sqlite3_column_count(m_pStatement);
    int rc;
    while ((rc = sqlite3_step(m_pStatement)) == SQLITE_ROW) {
        if (columns == 0)
            continue;
        std::vector<Cell>& row = m_Rows.emplace_back(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            Cell& cell = row[static_cast<size_t>(c)];
            cell.type = sqlite3_column_type(m_pStatement, c);
            switch (cell.type) {
            case SQLITE_INTEGER:
                cell.integer = sqlite3_column_int64(m_pStatement, c);
                break;
            case SQLITE_FLOAT:
                cell.real = sqlite3_column_double(m_pStatement, c);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                // The pointer is fetched before the length, which then counts the bytes of this
                // very form. The length and not a terminator ends the copy, so embedded zero bytes
                // survive.
                const void* bytes = cell.type == SQLITE_TEXT
                                        ? static_cast<const void*>(sqlite3_column_text(m_pStatement, c))
                                        : sqlite3_column_blob(m_pStatement, c);
                const int n = sqlite3_column_bytes(m_pStatement, c);
                if (bytes && n > 0)
                    cell.text.assign(static_cast<const char*>(bytes), static_cast<size_t>(n));
                break;
            }
            default:
                break;
            }
        }
    }
    // An error halfway drops the rows read so far; m_bOpen is still false, so a partial result
    // cannot be taken for a whole one.
    if (rc != SQLITE_DONE) {
        SetError(rc, sqlite3_errmsg(db));
        m_Rows.clear();
        sqlite3_reset(m_pStatement);
        return 0;
    }
    // The rows are ours now: end the statement's read so that it holds no lock on the file.
    sqlite3_reset(m_pStatement);
    if (columns == 0)
        return 1;

    m_Columns.reserve(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(m_pStatement, c);
        m_Columns.emplace_back(name ? name : "");
    }
    m_bOpen = true;
    return 1;
}

// Closing the database makes this 0, yet the rows in memory can still be read: IsEOF looks only at
// m_bOpen and the row position.
int CADORecordset::IsActive() const {
    return m_bOpen && m_pDatabase && m_pDatabase->IsConnected();
}

void CADORecordset::Close() {
    m_Columns.clear();
    m_Rows.clear();
    m_nRow = 0;
    m_bOpen = false;
    Finalize();
}

// Stops one past the last row: with 3 rows m_nRow goes no further than 3, where IsEOF is true.
void CADORecordset::MoveNext() {
    if (!IsEOF())
        ++m_nRow;
}

void CADORecordset::Finalize() {
    if (m_pStatement) {
        sqlite3_finalize(m_pStatement);
        m_pStatement = nullptr;
    }
    m_strPrepared.clear();
}

// Of two columns with the same name the first wins. The pointer leads into m_Rows, so it holds
// only until the next Open, Close or move of the recordset.
const CADORecordset::Cell* CADORecordset::FindCell(const std::string& column) const {
    if (IsEOF()) {
        SetError(SQLITE_MISUSE, "no current row");
        return nullptr;
    }
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (strcasecmp(m_Columns[i].c_str(), column.c_str()) == 0)
            return &m_Rows[m_nRow][i];
    SetError(SQLITE_ERROR, "no column " + column + " in the result");
    return nullptr;
}

int CADORecordset::GetFieldValue(const std::string& column, std::string& value) const {
    const Cell* cell = FindCell(column);
    if (!cell)
        return 0;
    switch (cell->type) {
    case SQLITE_NULL:
        value.clear();
        return 1;
    case SQLITE_INTEGER:
        value = std::to_string(cell->integer);
        return 1;
    case SQLITE_FLOAT: {
        char buf[48];
        // Twenty digits show the stored binary value: 0.1 comes out as 0.10000000000000000555. The
        // longest result stays under 30 characters, so the buffer holds it.
        std::snprintf(buf, sizeof buf, "%.20g", cell->real);
        value = buf;
        return 1;
    }
    case SQLITE_TEXT:
        value = cell->text;
        return 1;
    default:
        return 0;
    }
}

bool CADORecordset::ReadInteger(const std::string& column, long long& value) const {
    const Cell* cell = FindCell(column);
    if (!cell)
        return false;
    if (cell->type == SQLITE_NULL) {
        value = 0;
        return true;
    }
    if (cell->type != SQLITE_INTEGER)
        return false;
    value = cell->integer;
    return true;
}

int CADORecordset::GetFieldValue(const std::string& column, int& value) const {
    long long v = 0;
    if (!ReadInteger(column, v))
        return 0;
    // 40000 has bit 15 set and becomes 40000 - 65536 = -25536.
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
    return 1;
}

int CADORecordset::GetFieldValue(const std::string& column, long& value) const {
    long long v = 0;
    if (!ReadInteger(column, v))
        return 0;
    // 4294967295 has all 32 low bits set and becomes -1.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xFFFFFFFF));
    return 1;
}

int CADORecordset::GetFieldValue(const std::string& column, double& value) const {
    const Cell* cell = FindCell(column);
    if (!cell)
        return 0;
    switch (cell->type) {
    case SQLITE_NULL:
        value = 0.0;
        return 1;
    case SQLITE_INTEGER:
        value = static_cast<double>(cell->integer);
        return 1;
    case SQLITE_FLOAT:
        value = cell->real;
        return 1;
    default:
        return 0;
    }
}

// A later success does not clear the error, so the return value tells whether a call failed.
void CADORecordset::SetError(int code, const std::string& message) const {
    m_nLastError = static_cast<std::uint32_t>(code);
    m_strLastError = databaseErrorText("Query = " + m_strQuery, "CADORecordset Error", code, message);
}
