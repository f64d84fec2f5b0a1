/*
 * Checks the database classes against a small SQLite file that is built afresh for each test.
 * SetUp creates the table and opens the shared connection; the tests then run statements through
 * recordsets on it and look at results, error texts and row counts. Calls report success as 1 and
 * failure as 0, and a failed read leaves the caller's variable as it was. The last test needs no
 * database: it checks only how a statement is written out for the log.
 */
#include "ParamDbFixture.h"
#include "TempProgramDir.h"

#include "CADODataBase.h"
#include "CADORecordset.h"
#include "SqlValue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

namespace {

class DatabaseWrapper : public ::testing::Test {
protected:
    // The members depend on their order: the path needs the folder, and the connection is
    // destroyed before the folder.
    TempDir dir;
    std::string file = dir.path() + "t.mdb";
    CADODataBase db;

    void SetUp() override {
        // The numbers sit at the edges of the types: 4294967295 does not fit a signed 32-bit
        // integer, 70000 does not fit 16 bits, and row 2 supplies the NULLs.
        execOnDatabase(file, "CREATE TABLE t (id INTEGER, name TEXT COLLATE NOCASE, num NUMERIC, r REAL);"
                             "INSERT INTO t VALUES (1, 'one', 4294967295, -12.5);"
                             "INSERT INTO t VALUES (2, NULL, 70000, NULL);"
                             "INSERT INTO t VALUES (3, 'three', -2147483648, 0.1);");
        ASSERT_EQ(db.Open(file), 1);
    }

    // Uses a recordset of its own on the shared connection, so the one a test has open is not
    // disturbed.
    long count(const std::string& sql) {
        CADORecordset rs(&db);
        EXPECT_EQ(rs.Open(sql), 1) << rs.GetLastErrorString();
        return rs.GetRecordCount();
    }
};

TEST_F(DatabaseWrapper, ReadsColumnsAsTheProgramsTypes) {
    CADORecordset rs(&db);
    ASSERT_EQ(rs.Open("SELECT * FROM t ORDER BY id"), 1);
    using Value = std::variant<std::string, int, long, double>;
    struct Case {
        int row;
        const char* column;
        Value sentinel; // what the output holds before the read; its type picks the overload
        int result;
        Value expected;
    };
    // The row is counted from 0, so row 1 is the record with id 2. 4294967295 is 2^32 - 1, which
    // as a signed 32-bit number is -1, and 70000 - 65536 = 4464.
    const Case cases[] = {
        {0, "NUM", long{7}, 1, long{-1}}, // 32-bit pattern of 4294967295
        {0, "num", 0.0, 1, 4294967295.0}, // column names ignore case
        {0, "num", std::string("x"), 1, std::string("4294967295")},
        {0, "r", std::string("x"), 1, std::string("-12.5")},
        {0, "r", 0.0, 1, -12.5},
        {0, "r", int{7}, 0, int{7}},      // a real is no small integer
        {0, "name", int{7}, 0, int{7}},   // text is no number
        {1, "num", int{7}, 1, int{4464}}, // low 16 bits of 70000
        {1, "num", long{7}, 1, long{70000}},
        {1, "name", std::string("x"), 1, std::string()}, // NULL: empty text
        {1, "r", 7.0, 1, 0.0},                           // NULL: 0
        {1, "r", long{7}, 1, long{0}},
        {2, "num", long{7}, 1, long{-2147483648L}},
        {2, "nothing", std::string("x"), 0, std::string("x")}, // no such column: untouched
        {2, "nothing", long{7}, 0, long{7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " of row " + std::to_string(c.row));
        rs.MoveFirst();
        for (int i = 0; i < c.row; ++i)
            rs.MoveNext();
        // The read works on a copy of the sentinel. Visiting it passes the held value by
        // reference, so its type selects the overload and the result lands in the copy, or leaves
        // it unchanged on failure.
        Value out = c.sentinel;
        const int result = std::visit([&](auto& v) { return rs.GetFieldValue(c.column, v); }, out);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(DatabaseWrapper, RunsOneStatementAndReadsResultsWhole) {
    CADORecordset rs(&db);
    // A statement without result columns runs and leaves the recordset closed; only the first
    // statement of a text runs.
    EXPECT_EQ(rs.Open("INSERT INTO t VALUES (4, 'four', 4, 4); DROP TABLE t"), 1);
    EXPECT_FALSE(rs.IsActive());
    // Three rows from SetUp and the new one. Had the DROP run as well, this query would fail.
    EXPECT_EQ(count("SELECT * FROM t"), 4);

    // 'ONE' finds 'one' because the column ignores case, and the ids above 2 are 3 and the 4
    // inserted above.
    ASSERT_EQ(rs.Open("SELECT id FROM t WHERE name = 'ONE' OR id > 2 ORDER BY id"), 1);
    EXPECT_TRUE(rs.IsActive());
    EXPECT_EQ(rs.GetRecordCount(), 3);
    std::vector<int> ids;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        int id = 0;
        rs.GetFieldValue("id", id);
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 4}));

    // An empty result still counts as an open recordset. It stands at its end at once, and reading
    // a field there returns 0.
    ASSERT_EQ(rs.Open("SELECT * FROM t WHERE id > 9"), 1);
    EXPECT_TRUE(rs.IsActive());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    EXPECT_TRUE(rs.IsEOF());
    std::string name = "kept";
    EXPECT_EQ(rs.GetFieldValue("name", name), 0);
    EXPECT_EQ(name, "kept");
}

TEST_F(DatabaseWrapper, BoundValuesAreValuesAndARepeatedStatementIsRebound) {
    CADORecordset rs(&db);
    const std::string sql = "SELECT id FROM t WHERE name = ?";
    // Pasted into the statement, this text would make the condition true for every row. As a bound
    // value it is just a name that no row has.
    ASSERT_EQ(rs.Open(sql, {"x' OR '1'='1"}), 1);
    EXPECT_EQ(rs.GetRecordCount(), 0);
    ASSERT_EQ(rs.Open(sql, {"THREE"}), 1);
    ASSERT_EQ(rs.GetRecordCount(), 1);
    int id = 0;
    rs.GetFieldValue("id", id);
    EXPECT_EQ(id, 3);

    // The number of values has to match the number of parameters: two for one fails, and so does
    // none for one.
    EXPECT_EQ(rs.Open(sql, {"one", "two"}), 0);
    EXPECT_EQ(rs.Open(sql), 0);
    EXPECT_NE(rs.GetLastErrorString().find("0 values for 1 parameters"), std::string::npos);
}

TEST_F(DatabaseWrapper, FailuresGiveZeroAndAnErrorTextWithClassCodeMessageAndSource) {
    CADORecordset rs(&db);
    EXPECT_EQ(rs.Open("SELECT * FROM missing"), 0);
    // The text names the statement, the class, the code and the engine's message, so one log line
    // is enough to find the cause.
    const std::string& text = rs.GetLastErrorString();
    EXPECT_NE(text.find("Query = SELECT * FROM missing"), std::string::npos) << text;
    EXPECT_NE(text.find("CADORecordset Error"), std::string::npos);
    EXPECT_NE(text.find("Code = 00000001"), std::string::npos);
    EXPECT_NE(text.find("no such table: missing"), std::string::npos);

    // A Jet file, an empty path and a missing file are refused; the missing one is not created.
    writeWholeFile(dir.path() + "jet.mdb",
                   std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(4000, 'x'));
    CADODataBase other;
    EXPECT_EQ(other.Open(dir.path() + "jet.mdb"), 0);
    EXPECT_FALSE(other.IsConnected());
    EXPECT_NE(other.GetLastErrorString().find("file is not a database"), std::string::npos);
    EXPECT_NE(other.GetLastErrorString().find("CADODataBase Error"), std::string::npos);
    EXPECT_NE(other.GetLastErrorString().find("jet.mdb"), std::string::npos);
    EXPECT_EQ(other.Open(dir.path() + "none.mdb"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "none.mdb"));

    // Reopening a connection closes the old file and opens the new one.
    execOnDatabase(dir.path() + "u.mdb", "CREATE TABLE u (x)");
    ASSERT_EQ(db.Open(dir.path() + "u.mdb"), 1);
    // Table u exists only in the new file, so a query that works proves that the connection has
    // moved.
    EXPECT_EQ(count("SELECT * FROM u"), 0);
}

TEST_F(DatabaseWrapper, ATransactionKeepsItsEditsOnlyWhenCommitted) {
    CADORecordset rs(&db);
    {
        // This block ends without a Commit, so the delete is undone when tx is destroyed.
        SqlTransaction tx(db);
        ASSERT_EQ(rs.Open("DELETE FROM t WHERE id = ?", {1}), 1) << rs.GetLastErrorString();
        // The count runs on the same connection and so sees the delete before it is committed.
        EXPECT_EQ(count("SELECT * FROM t"), 2);
    }
    EXPECT_EQ(count("SELECT * FROM t"), 3);
    {
        SqlTransaction tx(db);
        ASSERT_EQ(rs.Open("DELETE FROM t WHERE id = ?", {1}), 1);
        EXPECT_EQ(tx.Commit(), 1);
    }
    EXPECT_EQ(count("SELECT * FROM t"), 2);
}

TEST(SqlValues, TheLoggedStatementShowsTheValuesAsLiterals) {
    // Only a bare question mark is a parameter. Those inside quotes or square brackets stay as
    // they are and use up no value. A quote inside a text is doubled, and nullptr becomes NULL.
    EXPECT_EQ(
        sqlWithValues("update groups set groupname = ? where GroupNO = ? and x = '?' and [a?] = ?",
                      {"Motor's gain", "F01", nullptr}),
        "update groups set groupname = 'Motor''s gain' where GroupNO = 'F01' and x = '?' and [a?] = NULL");
    EXPECT_EQ(sqlWithValues("values(?, ?, ?)", {-5, 4294967295LL, 2.5}), "values(-5, 4294967295, 2.5)");
}

} // namespace
