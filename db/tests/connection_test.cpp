// The query primitives against the private test server.

#include <QTcpServer>
#include <string>

#include "db/db.h"
#include "db/statements.h"
#include "testsupport/test_server.h"

using testsupport::AdminSession;
using testsupport::OpenAsProgram;

namespace {

// Each test starts from a reset account database and a new connection of the program's account.
// The connection is stored in the shared DbConnection, which QueryCount and the other primitives
// read. TearDown closes it and sets the handle to null, so no later test uses a closed handle.
class ConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes first, so the program's connection sees only the rows a test inserts
        // afterwards.
        testsupport::ResetAccountDatabase(admin_);
        DbConnection = OpenAsProgram();
        ASSERT_NE(DbConnection, nullptr) << "the program's account cannot connect";
    }
    void TearDown() override {
        DbClose(DbConnection);
        DbConnection = nullptr;
    }

    // Runs a query on the program's connection and leaves its result in RecordSet.
    void Query(const std::string& statement) {
        // A failed ASSERT here returns only from Query, not from the test. The caller then goes on
        // reading RecordSet, which the NoConnection tests show reads nothing when it is null.
        ASSERT_TRUE(DbExecute(DbConnection, statement)) << statement;
        RecordSet = DbStoreResult(DbConnection);
        ASSERT_NE(RecordSet, nullptr) << statement;
        ASSERT_TRUE(DbFirstRow(RecordSet));
    }

    // The administrative session inserts, counts and kills on its own connection, beside the
    // program's connection.
    AdminSession admin_;
};

// A statement paired with the value QueryCount must give for it.
struct CountCase {
    const char* statement;
    std::int32_t expected;
};

TEST_F(ConnectionTest, QueryCountReadsColumnCeshiOfTheLastRow) {
    // QueryCount reads the column named exactly "ceshi" from the last row, so "3 union all 7"
    // gives 7. No rows, a failed statement, another name, "CESHI" and NULL all give 0. Text is
    // read by its leading number: '12abc' gives 12, '  -42' gives -42, and 'abc' gives 0. A number
    // too large for 32 bits, such as 99999999999, gives 2147483647.
    const CountCase cases[] = {
        {"select 5 as ceshi", 5},
        {"select 3 as ceshi union all select 7", 7},
        {"select 5 as ceshi from dual where 1=0", 0},
        {"select 5 as ceshi from no_such_table", 0},
        {"select 5 as total", 0},
        {"select 5 as CESHI", 0},
        {"select null as ceshi", 0},
        {"select '12abc' as ceshi", 12},
        {"select '  -42' as ceshi", -42},
        {"select 'abc' as ceshi", 0},
        {"select '99999999999' as ceshi", 2147483647},
        {"select count(*) as ceshi from u_name", 1},
    };
    for (const CountCase& c : cases) {
        EXPECT_EQ(QueryCount(c.statement), c.expected) << c.statement;
    }
}

TEST_F(ConnectionTest, QueryCountWithoutConnectionIsZero) {
    // The open handle is put back afterwards, so TearDown closes the real connection.
    DbHandle open = DbConnection;
    DbConnection = nullptr;
    EXPECT_EQ(QueryCount("select 5 as ceshi"), 0);
    DbConnection = open;
}

TEST_F(ConnectionTest, ColumnsAreFoundByExactNameAndTheFirstEqualNameWins) {
    // Names match exactly: "a" and "A" are different columns, and of the two columns named "a" the
    // first, holding 1, is read.
    Query("select 1 as a, 2 as A, 3 as a");
    std::int32_t value = 99;
    EXPECT_TRUE(DbReadInt(RecordSet, "a", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(DbReadInt(RecordSet, "A", value));
    EXPECT_EQ(value, 2);
    value = 99;
    // A missing or empty name returns false and leaves the output as it was (99, "unchanged").
    EXPECT_FALSE(DbReadInt(RecordSet, "b", value));
    EXPECT_EQ(value, 99);
    std::string text = "unchanged";
    EXPECT_FALSE(DbReadText(RecordSet, "", text));
    EXPECT_EQ(text, "unchanged");
    DbFreeResult(RecordSet);
}

TEST_F(ConnectionTest, NullReadsAsEmptyTextAndZero) {
    // Unlike a missing column, a NULL column is read successfully and overwrites the output with
    // the empty text or 0.
    Query("select null as t, null as n");
    std::string text = "old";
    std::int32_t number = 7;
    EXPECT_TRUE(DbReadText(RecordSet, "t", text));
    EXPECT_TRUE(DbReadInt(RecordSet, "n", number));
    EXPECT_EQ(text, "");
    EXPECT_EQ(number, 0);
    DbFreeResult(RecordSet);
}

TEST_F(ConnectionTest, TextKeepsEveryByte) {
    // All four bytes must come back: a zero byte does not end the text, and byte 255 is not
    // altered.
    Query("select concat('a', char(0), 'b', char(255)) as t");
    std::string text;
    ASSERT_TRUE(DbReadText(RecordSet, "t", text));
    EXPECT_EQ(text, std::string("a\0b\xff", 4));
    DbFreeResult(RecordSet);
}

TEST_F(ConnectionTest, ReadingNeverMovesTheCursorAndPastTheEndReadsTheLastRow) {
    Query("select 1 as v union all select 2 union all select 3");
    EXPECT_EQ(DbRowCount(RecordSet), 3u);
    std::int32_t first = 0, again = 0;
    DbReadInt(RecordSet, "v", first);
    DbReadInt(RecordSet, "v", again);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(again, 1);

    // The third DbNextRow steps off the last row and still returns true; only the one after it
    // returns false. A read there still gives the last row's 3.
    std::int32_t seen[3] = {};
    for (std::int32_t& value : seen) {
        DbReadInt(RecordSet, "v", value);
        EXPECT_TRUE(DbNextRow(RecordSet));
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[2], 3);
    EXPECT_FALSE(DbNextRow(RecordSet));
    std::int32_t last = 0;
    EXPECT_TRUE(DbReadInt(RecordSet, "v", last));
    EXPECT_EQ(last, 3);

    // DbFirstRow rewinds to the first row, however far the cursor has moved.
    EXPECT_TRUE(DbFirstRow(RecordSet));
    DbReadInt(RecordSet, "v", last);
    EXPECT_EQ(last, 1);
    DbFreeResult(RecordSet);
}

TEST_F(ConnectionTest, AnEmptyResultReadsNothing) {
    // With no row, a read returns false and keeps the output at 5.
    Query("select 1 as v from dual where 1=0");
    EXPECT_EQ(DbRowCount(RecordSet), 0u);
    std::int32_t value = 5;
    EXPECT_FALSE(DbReadInt(RecordSet, "v", value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(DbNextRow(RecordSet));
    DbFreeResult(RecordSet);
}

TEST_F(ConnectionTest, AStatementWithoutResultStoresNone) {
    // SET NAMES has no result set, so there is nothing to store; a failed statement also leaves
    // none.
    EXPECT_TRUE(DbExecute(DbConnection, StmtSetNames()));
    EXPECT_EQ(DbStoreResult(DbConnection), nullptr);
    EXPECT_FALSE(DbExecute(DbConnection, "select nonsense from nowhere"));
    EXPECT_EQ(DbStoreResult(DbConnection), nullptr);
}

TEST_F(ConnectionTest, AResultLeftUntakenDoesNotBreakTheNextStatements) {
    ASSERT_TRUE(DbExecute(DbConnection, "select 1 as ceshi"));
    // Nobody takes that result. The next statements must still run, and read their own rows.
    ADMIN_RUN(admin_, "insert into ceshi1.r_info(r_user,r_type) values('admin','a')");
    // r_info holds only the row just inserted, so an update of every row affects exactly 1.
    EXPECT_TRUE(DbExecute(DbConnection, "update r_info set r_type='b'"));
    EXPECT_EQ(DbAffectedRows(DbConnection), 1);
    ASSERT_TRUE(DbExecute(DbConnection, "select 2 as ceshi"));
    EXPECT_EQ(QueryCount("select 7 as ceshi"), 7);
}

TEST_F(ConnectionTest, TheResultWalkVisitsEveryRowAndLeavesNoResultSet) {
    ASSERT_TRUE(DbExecute(DbConnection, "select 1 as v union all select 2 union all select 3"));
    std::uint64_t announced = 99;
    std::vector<std::int32_t> seen;
    // DbReadResult passes the row count to the first callback, then calls the second once per row
    // with RecordSet on that row. It then frees the result and sets RecordSet to null.
    DbReadResult([&](std::uint64_t rows) { announced = rows; },
                 [&] {
                     std::int32_t value = 0;
                     EXPECT_TRUE(DbReadInt(RecordSet, "v", value));
                     seen.push_back(value);
                 });
    EXPECT_EQ(announced, 3u);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(RecordSet, nullptr) << "freed, and no stale handle left behind";

    EXPECT_FALSE(DbExecute(DbConnection, "select nonsense from nowhere"));
    // After a failed statement the count announced is 0 and no row callback runs.
    DbReadResult([&](std::uint64_t rows) { announced = rows; },
                 [] { ADD_FAILURE() << "a failed statement has no rows"; });
    EXPECT_EQ(announced, 0u);
    EXPECT_EQ(RecordSet, nullptr);
}

TEST_F(ConnectionTest, AffectedRowsTellChangedRowsOnly) {
    ADMIN_RUN(admin_, "insert into ceshi1.r_info(r_user,r_type) values('admin','a')");
    const std::string id = admin_.Scalar("select max(r_id) from ceshi1.r_info");

    ASSERT_TRUE(DbExecute(DbConnection, "update r_info set r_type='b' where r_id=" + id));
    EXPECT_EQ(DbAffectedRows(DbConnection), 1);
    ASSERT_TRUE(DbExecute(DbConnection, "update r_info set r_type='b' where r_id=" + id));
    // The second update matches the row but changes nothing.
    EXPECT_EQ(DbAffectedRows(DbConnection), 0) << "an unchanged row is not counted";
    EXPECT_FALSE(DbExecute(DbConnection, "update no_such_table set x=1"));
    // A failed statement gives -1, while a statement without rows, such as SET NAMES, gives 0.
    EXPECT_EQ(DbAffectedRows(DbConnection), -1);
    ASSERT_TRUE(DbExecute(DbConnection, StmtSetNames()));
    EXPECT_EQ(DbAffectedRows(DbConnection), 0);
}

TEST_F(ConnectionTest, AnEmptyStatementIsRefusedAndCountsAsFailed) {
    ADMIN_RUN(admin_, "insert into ceshi1.r_info(r_user) values('admin')");
    const std::string id = admin_.Scalar("select max(r_id) from ceshi1.r_info");
    ASSERT_TRUE(DbExecute(DbConnection, StmtDeleteRecord(id)));
    ASSERT_EQ(DbAffectedRows(DbConnection), 1);

    // Without the refusal, the count of the deletion before would still be read.
    EXPECT_FALSE(DbExecute(DbConnection, ""));
    EXPECT_EQ(DbAffectedRows(DbConnection), -1);
    EXPECT_EQ(DbStoreResult(DbConnection), nullptr);
    EXPECT_TRUE(DbExecute(DbConnection, StmtSetNames()));
    EXPECT_EQ(DbAffectedRows(DbConnection), 0);
}

// A statement that never reaches the server, because the connection was lost and no new one is
// let in, counts as failed: the count of the statement before it must not show through, or a
// writer would report a write that did not happen.
TEST_F(ConnectionTest, AStatementLostWithTheConnectionCountsAsFailed) {
    const struct {
        const char* name;
        const char* before;
        bool readResult;
    } cases[] = {
        {"after two rows were read", "select r_id from r_info", true},
        {"after two rows were changed", "update r_info set r_type=concat(r_type,'x')", false},
    };
    // Each case starts from a fresh database and connection whose last statement reported 2:
    // either two rows read and freed, or two rows updated.
    for (const auto& last : cases) {
        SCOPED_TRACE(last.name);
        testsupport::ResetAccountDatabase(admin_);
        ADMIN_RUN(admin_,
                  "insert into ceshi1.r_info(r_user,r_type) values('admin','a'),('admin','b')");
        DbClose(DbConnection);
        DbConnection = OpenAsProgram();
        ASSERT_TRUE(DbExecute(DbConnection, last.before));
        if (last.readResult) {
            DbFreeResult(DbStoreResult(DbConnection));
        }
        // After a SELECT the count is the number of rows read, so both cases start from the same
        // 2.
        ASSERT_EQ(DbAffectedRows(DbConnection), 2);

        const std::string id =
            admin_.Scalar("select id from information_schema.processlist where user='kobrit'");
        // Locking the account before the kill keeps the reconnection seen in the next test from
        // succeeding. The delete therefore cannot run, both rows stay, and the count must be -1
        // rather than the earlier 2.
        ADMIN_RUN(admin_, "alter user 'kobrit'@'127.0.0.1' account lock");
        ADMIN_RUN(admin_, "kill connection " + id);
        EXPECT_FALSE(DbExecute(DbConnection, "delete from r_info"));
        EXPECT_EQ(DbAffectedRows(DbConnection), -1);
        EXPECT_EQ(DbStoreResult(DbConnection), nullptr);
        EXPECT_EQ(admin_.Count("select count(*) from ceshi1.r_info"), 2);
    }
}

TEST_F(ConnectionTest, TheConversationIsGbkWithoutSetNames) {
    // No StmtSetNames is sent before this query, so gbk must already be in force from the opening.
    Query("select @@character_set_client as c, @@character_set_results as r");
    std::string client, results;
    DbReadText(RecordSet, "c", client);
    DbReadText(RecordSet, "r", results);
    EXPECT_EQ(client, "gbk");
    EXPECT_EQ(results, "gbk");
    DbFreeResult(RecordSet);
}

TEST_F(ConnectionTest, ADroppedConnectionIsReopenedInGbk) {
    const std::int32_t before = QueryCount("select connection_id() as ceshi");
    ASSERT_GT(before, 0);
    ADMIN_RUN(admin_, "kill connection " + std::to_string(before));

    // The loss is found only when a statement is sent; the statements after it run on a reopened
    // connection with a new id.
    QueryCount("select 1 as ceshi");  // the statement that notices the loss may fail
    EXPECT_EQ(QueryCount("select 7 as ceshi"), 7);
    const std::int32_t after = QueryCount("select connection_id() as ceshi");
    EXPECT_NE(after, before);

    Query("select @@character_set_client as c");
    std::string client;
    DbReadText(RecordSet, "c", client);
    EXPECT_EQ(client, "gbk");
    DbFreeResult(RecordSet);
}

TEST(NoConnection, HandleZeroAndAClosedHandleFailQuietly) {
    DbHandle closed = testsupport::OpenAsProgram();
    ASSERT_NE(closed, nullptr);
    DbClose(closed);
    DbClose(closed);  // closing again is harmless
    // A null handle and a closed one behave alike: nothing runs, nothing is stored, and escaping
    // fails. The count is 0 here, not the -1 of a failed statement on an open handle.
    for (DbHandle handle : {DbHandle{nullptr}, closed}) {
        EXPECT_FALSE(DbExecute(handle, "select 1"));
        EXPECT_EQ(DbStoreResult(handle), nullptr);
        EXPECT_EQ(DbAffectedRows(handle), 0);
        std::string body;
        EXPECT_FALSE(DbAppendLiteralBody(handle, "x", body));
    }
    DbClose(nullptr);
}

TEST(NoConnection, ResultHandleZeroReadsNothing) {
    std::string text = "kept";
    std::int32_t number = 3;
    // With a null result every query gives zero or false, and both outputs keep their values.
    EXPECT_EQ(DbRowCount(nullptr), 0u);
    EXPECT_FALSE(DbFirstRow(nullptr));
    EXPECT_FALSE(DbNextRow(nullptr));
    EXPECT_FALSE(DbReadText(nullptr, "x", text));
    EXPECT_FALSE(DbReadInt(nullptr, "x", number));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(number, 3);
    DbFreeResult(nullptr);
}

TEST(Open, WrongCredentialsAndUnreachableServersGiveZero) {
    EXPECT_EQ(DbOpen("127.0.0.1", "kobrit", "wrong", "ceshi1", testsupport::ServerPort()), nullptr);
    // The probe takes a free local port and closes, so a connection there is refused at once. Both
    // that and a wrong password must give null.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int unusedPort = probe.serverPort();
    probe.close();
    EXPECT_EQ(DbOpen("127.0.0.1", "kobrit", "kobrit", "ceshi1", unusedPort), nullptr);
}

TEST(Open, AListenerThatNeverAnswersIsGivenUp) {
    // The kernel completes the TCP handshake, but no greeting ever comes: without a connect
    // time-out this call would never return.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    EXPECT_EQ(DbOpen("127.0.0.1", "kobrit", "kobrit", "ceshi1", silent.serverPort()), nullptr);
}

}  // namespace
