// The statement builders: their exact texts, and what the statements do on the real server.

#include "db/statements.h"

#include <set>
#include <string>
#include <vector>

#include "db/db.h"
#include "testsupport/test_server.h"

using testsupport::AdminSession;
using testsupport::Gbk;

namespace {

// Each test starts from the account database as ResetAccountDatabase leaves it and talks to the
// server through the global DbConnection, opened as the program's account. The builders read that
// global when they place values: with no connection they give "", as the test below shows. The
// admin session runs checks beside the program's connection.
class StatementsTest : public ::testing::Test {
  protected:
    // The reset comes before the program connects, so every test sees the same rows. A null
    // connection is a fatal failure here, and gtest then skips the test body.
    void SetUp() override {
        testsupport::ResetAccountDatabase(admin_);
        DbConnection = testsupport::OpenAsProgram();
        ASSERT_NE(DbConnection, nullptr);
    }
    // The global is set back to null after closing, so no later code finds a closed handle in it.
    void TearDown() override {
        DbClose(DbConnection);
        DbConnection = nullptr;
    }

    // Sends "set names gbk" and then the statement, as the writers do; the affected rows.
    std::int64_t Write(const std::string& statement) {
        // Neither result of DbExecute is checked. The figure returned is whatever DbAffectedRows
        // reports after the statement. The tests below expect -1 when nothing was written, for
        // example when a builder refused a value and gave an empty statement.
        DbExecute(DbConnection, StmtSetNames());
        DbExecute(DbConnection, statement);
        return DbAffectedRows(DbConnection);
    }

    // Only the company, the server, the date and the owner vary. The account, the passwords and
    // the remark are fixed. A written row gives 1.
    std::int64_t Insert(const std::string& company, const std::string& server,
                        const std::string& date, const std::string& owner = "admin") {
        return Write(StmtInsertRecord(owner, company, server, "acc", "P", "T", date, "rem"));
    }

    // One column of every row a query gives, in the order the server returns them.
    std::vector<std::string> Read(const std::string& statement, const std::string& column) {
        // The result goes into the global RecordSet, because DbReadText reads through that handle.
        // It is freed before returning, so each stored result is released before the next
        // statement is sent.
        DbExecute(DbConnection, StmtSetNames());
        DbExecute(DbConnection, statement);
        RecordSet = DbStoreResult(DbConnection);
        DbFirstRow(RecordSet);
        std::vector<std::string> values;
        // The row count is taken once. DbFirstRow has positioned the cursor, and DbNextRow moves
        // it after each read, so n reads give n values in server order.
        for (std::uint64_t i = 0, n = DbRowCount(RecordSet); i < n; ++i) {
            std::string value;
            DbReadText(RecordSet, column, value);
            values.push_back(value);
            DbNextRow(RecordSet);
        }
        DbFreeResult(RecordSet);
        return values;
    }

    AdminSession admin_;
};

// An empty expected text marks a value the builder refused, so it built no statement at all.
struct TextCase {
    const char* name;
    std::string built;
    std::string expected;
};

// The cases pin the exact texts. Lists end in "limit 0,100". A quote is escaped as \'. Emptying
// and first-id builders treat an empty id as the whole table and "42" as r_id>=42. Update and
// delete builders give "" for an empty id. Both kinds give "" for an id that is not a plain
// non-negative decimal, such as "1 or 1=1" or "-1".
TEST_F(StatementsTest, EachBuilderGivesItsExactText) {
    const std::string list =
        "select r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar,r_id from r_info where "
        "r_user='";
    const TextCase cases[] = {
        {"set names", StmtSetNames(), "set names gbk"},
        {"count user", StmtCountUser("admin", "0123abcd"),
         "select count(u_id) as ceshi from u_name where u_user='admin' and u_pass='0123abcd' "
         "and u_sdic=0"},
        {"insert login", StmtInsertLogin("admin"),
         "INSERT INTO login_record(l_user,l_date)VALUE('admin',now())"},
        {"distinct companies", StmtDistinctCompanies("admin"),
         "select distinct r_type from r_info where r_user='admin'"},
        {"distinct servers", StmtDistinctServers("admin", "C"),
         "select distinct r_type1 from r_info where r_user='admin' and r_type='C'"},
        {"list all", StmtListAll("admin"), list + "admin' limit 0,100"},
        {"list by company", StmtListByCompany("admin", "C"),
         list + "admin' and r_type='C' limit 0,100"},
        {"list by company and server", StmtListByCompanyServer("admin", "C", "S"),
         list + "admin' and r_type='C' and r_type1='S' limit 0,100"},
        {"list by date range", StmtListByDateRange("admin", "2020-01-01", "2020-12-31"),
         list + "admin' and r_date between'2020-01-01' and '2020-12-31' limit 0,100"},
        {"insert record", StmtInsertRecord("u", "c", "s", "a", "P", "T", "2015-03-07", "r"),
         "INSERT INTO r_info(r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar)VALUE("
         "'u','c','s','a','P','T','2015-03-07','r')"},
        {"update record", StmtUpdateRecord("c", "s", "a", "P", "T", "2015-03-07", "r", "u", "42"),
         "UPDATE r_info SET r_type='c',r_type1='s',r_name='a',r_pass='P',r_trat='T',"
         "r_date='2015-03-07',r_remar='r' where r_user='u' and r_id=42"},
        {"delete record", StmtDeleteRecord("42"), "DELETE FROM r_info WHERE r_id=42"},
        {"empty records", StmtTruncateRecords(""), "DELETE FROM r_info ORDER BY r_id LIMIT 10000"},
        {"empty records from an id", StmtTruncateRecords("42"),
         "DELETE FROM r_info WHERE r_id>=42 ORDER BY r_id LIMIT 10000"},
        {"first record id", StmtFirstRecordId(""), "SELECT MIN(r_id) AS low FROM r_info"},
        {"first record id from an id", StmtFirstRecordId("42"),
         "SELECT MIN(r_id) AS low FROM r_info WHERE r_id>=42"},
        {"empty records from no id", StmtTruncateRecords("1 or 1=1"), ""},
        {"first record id from no id", StmtFirstRecordId("-1"), ""},
        {"empty logins", StmtTruncateLogins(), "DELETE FROM login_record"},
        {"restart record ids", StmtRestartRecordIds(), "CALL restart_record_ids()"},
        {"empty values", StmtListByCompanyServer("", "", ""),
         list + "' and r_type='' and r_type1='' limit 0,100"},
        {"quote escaped", StmtListByCompany("admin", "it's"),
         list + "admin' and r_type='it\\'s' limit 0,100"},
        {"chinese kept", StmtDistinctServers("admin", Gbk("腾讯")),
         "select distinct r_type1 from r_info where r_user='admin' and r_type='" + Gbk("腾讯") +
             "'"},
        {"id not decimal", StmtDeleteRecord("1 or 1=1"), ""},
        {"id empty", StmtUpdateRecord("c", "s", "a", "P", "T", "2015-03-07", "r", "u", ""), ""},
        {"id negative", StmtDeleteRecord("-1"), ""},
    };
    // The case name goes into the failure message, so a mismatch names its builder.
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.built, c.expected) << c.name;
    }
    // ListColumns must match the select list in the list queries above, column for column.
    EXPECT_STREQ(ListColumns, "r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar,r_id");
}

// StmtSetNames places no value, so it is still built without a connection. Builders that place a
// value give "". The open handle is put back so TearDown still closes it.
TEST_F(StatementsTest, WithoutAConnectionValuesCannotBePlaced) {
    DbHandle open = DbConnection;
    DbConnection = nullptr;
    EXPECT_EQ(StmtListAll("admin"), "");
    EXPECT_EQ(StmtInsertLogin("admin"), "");
    EXPECT_EQ(StmtSetNames(), "set names gbk");
    DbConnection = open;
}

// Every hostile value goes through the real builders into every text column, and must come
// back byte for byte without touching any other row or changing the statement.
TEST_F(StatementsTest, HostileValuesAreStoredAsTypedAndNeverChangeTheStatement) {
    // The values cover quotes, backslashes, control bytes, injection attempts, GBK trail-byte
    // backslashes and LIKE wildcards. The NUL value is built with an explicit length of 8 because
    // a plain literal would end at the NUL byte.
    const std::string values[] = {
        "O'Brien",
        "a''b",
        "back\\slash",
        "ends with \\",
        "\\'",
        "\"double\"",
        std::string("nul\0byte", 8),
        "line\nbreak\r\nand tab\t",
        "\x1a",
        "x' or '1'='1",
        "x'); delete from r_info; --",
        "x' union select 1,2,3,4,5,6,7,8 from u_name where '1'='1",
        "\x95\x5c",            // GBK 昞: its second byte is the backslash byte
        "\x95\x5c'",           // ... followed by a quote
        "\x81\x5c\x95\x5c\\",  // trail-byte backslashes, then a real one
        Gbk("腾讯云服务器"),
        "%_*",
    };
    // A sentinel row is written first and compared at the end. If any statement reached a row
    // other than its own, the sentinel would show it.
    ASSERT_EQ(Insert("sentinel", "s", "2001-01-01"), 1);
    const std::string sentinelBefore = admin_.Scalar(
        "select concat_ws('|',r_id,r_type,r_type1,r_name,r_pass,r_trat,r_date,"
        "r_remar) from ceshi1.r_info where r_type='sentinel'");

    // Each value goes through the full cycle on one row. It is inserted, found, read back from
    // every text column, updated and deleted. The row count must be back where it started before
    // the next value.
    for (const std::string& value : values) {
        SCOPED_TRACE(testing::PrintToString(value));
        const std::int64_t before = admin_.Count("select count(*) from ceshi1.r_info");
        ASSERT_EQ(Write(StmtInsertRecord("admin", value, value, value, value, value, "2002-02-02",
                                         value)),
                  1);
        EXPECT_EQ(admin_.Count("select count(*) from ceshi1.r_info"), before + 1);

        // Exactly one id is expected. The previous value's row was deleted, and the sentinel has
        // other texts.
        const std::vector<std::string> ids =
            Read(StmtListByCompanyServer("admin", value, value), "r_id");
        ASSERT_EQ(ids.size(), 1u) << "the filter must find exactly the row just written";
        // The company filter alone must find the same single row, whichever column is read back.
        for (const char* column : {"r_type", "r_type1", "r_name", "r_pass", "r_trat", "r_remar"}) {
            EXPECT_EQ(Read(StmtListByCompany("admin", value), column),
                      std::vector<std::string>{value})
                << column;
        }
        EXPECT_EQ(Read(StmtDistinctServers("admin", value), "r_type1"),
                  std::vector<std::string>{value});

        // The update gives "admin" as the owner and the id just found. Updates filter on the
        // owner, so a wrong owner would give 0, not 1.
        ASSERT_EQ(Write(StmtUpdateRecord(value, value, "changed", value, value, "2003-03-03", value,
                                         "admin", ids[0])),
                  1);
        // The new name shows the update was applied to the row the filter finds.
        EXPECT_EQ(Read(StmtListByCompany("admin", value), "r_name"),
                  std::vector<std::string>{"changed"});

        // The deletion is sent without "set names" first, and its affected rows are read straight
        // from the connection.
        DbExecute(DbConnection, StmtDeleteRecord(ids[0]));
        EXPECT_EQ(DbAffectedRows(DbConnection), 1);
        EXPECT_EQ(admin_.Count("select count(*) from ceshi1.r_info"), before);
    }
    EXPECT_EQ(admin_.Scalar("select concat_ws('|',r_id,r_type,r_type1,r_name,r_pass,r_trat,"
                            "r_date,r_remar) from ceshi1.r_info where r_type='sentinel'"),
              sentinelBefore);
    // The user table still holds its single row, so no value's union or delete text reached it.
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.u_name"), 1);
}

TEST_F(StatementsTest, InvalidGbkIsRejectedAndWritesNothing) {
    // 0xBF 0x27 is no GBK character: a client that does not escape for GBK would let the
    // quote byte close the literal.
    const std::string invalid = "\xbf' or 1=1 -- ";
    // One row is kept so the update below names a real id. Only the invalid text could then
    // explain a write that did not happen.
    ASSERT_EQ(Insert("keep", "s", "2001-01-01"), 1);
    const std::string id = admin_.Scalar("select r_id from ceshi1.r_info");

    // -1 from Write means no row count, so neither the insert nor the update wrote anything.
    EXPECT_EQ(Write(StmtInsertRecord("admin", invalid, "s", "a", "P", "T", "2002-02-02", "r")), -1);
    EXPECT_EQ(Write(StmtUpdateRecord(invalid, "s", "a", "P", "T", "2002-02-02", "r", "admin", id)),
              -1);
    // The list finds nothing, and the kept row's company is unchanged.
    EXPECT_TRUE(Read(StmtListByCompany("admin", invalid), "r_id").empty());
    EXPECT_EQ(admin_.Column("select r_type from ceshi1.r_info"), std::vector<std::string>{"keep"});
}

// Every id here is rejected by both the delete and the update builders. The cases are empty, an
// expression, hex, a leading space, a second statement and a negative. Each must give -1, and the
// kept row must stay.
TEST_F(StatementsTest, IdsThatAreNotPlainIntegersNeverReachTheServer) {
    ASSERT_EQ(Insert("keep", "s", "2001-01-01"), 1);
    for (const char* id : {"", "1 or 1=1", "0x1", " 1", "1;truncate table r_info", "-1"}) {
        EXPECT_EQ(Write(StmtDeleteRecord(id)), -1) << id;
        EXPECT_EQ(Write(StmtUpdateRecord("x", "s", "a", "P", "T", "2002-02-02", "r", "admin", id)),
                  -1)
            << id;
    }
    EXPECT_EQ(admin_.Column("select r_type from ceshi1.r_info"), std::vector<std::string>{"keep"});
}

TEST_F(StatementsTest, ListsStopAtOneHundredRows) {
    std::string rows;
    // Builds 150 tuples separated by commas, with a comma before every tuple but the first, and
    // sends them as one insert.
    for (int i = 0; i < 150; ++i) {
        rows += std::string(i ? "," : "") + "('admin','C','S','2020-05-05')";
    }
    ADMIN_RUN(admin_, "insert into ceshi1.r_info(r_user,r_type,r_type1,r_date) values" + rows);
    // Each list statement ends in "limit 0,100", so 100 of the 150 rows come back.
    EXPECT_EQ(Read(StmtListAll("admin"), "r_id").size(), 100u);
    EXPECT_EQ(Read(StmtListByCompany("admin", "C"), "r_id").size(), 100u);
    EXPECT_EQ(Read(StmtListByCompanyServer("admin", "C", "S"), "r_id").size(), 100u);
    EXPECT_EQ(Read(StmtListByDateRange("admin", "2020-01-01", "2020-12-31"), "r_id").size(), 100u);
}

// Dates are placed just outside both ends and on both ends. Another owner's row falls inside the
// range.
TEST_F(StatementsTest, DateRangeIncludesBothEndsAndAnInvertedRangeIsEmpty) {
    for (const char* date :
         {"2020-03-09", "2020-03-10", "2020-03-15", "2020-03-20", "2020-03-21"}) {
        ASSERT_EQ(Insert("C", "S", date), 1);
    }
    // This row has the right date but another owner, so no list of admin's records may show it.
    ASSERT_EQ(Insert("C", "S", "2020-03-15", "someone else"), 1);
    // BETWEEN includes both ends. 2020-03-09, 2020-03-21 and the other owner's row are left out.
    EXPECT_EQ(Read(StmtListByDateRange("admin", "2020-03-10", "2020-03-20"), "r_date"),
              (std::vector<std::string>{"2020-03-10", "2020-03-15", "2020-03-20"}));
    EXPECT_EQ(Read(StmtListByDateRange("admin", "2020-03-15", "2020-03-15"), "r_date"),
              std::vector<std::string>{"2020-03-15"});
    // With the low end above the high end, BETWEEN matches no row.
    EXPECT_TRUE(Read(StmtListByDateRange("admin", "2020-03-20", "2020-03-10"), "r_date").empty());
}

TEST_F(StatementsTest, DistinctCompaniesAndServersOfOneOwner) {
    const std::string tencent = Gbk("腾讯"), alibaba = Gbk("阿里巴巴"), shanghai = Gbk("上海一区");
    ASSERT_EQ(Insert(tencent, shanghai, "2020-01-01"), 1);
    ASSERT_EQ(Insert(tencent, shanghai, "2020-01-02"), 1);
    ASSERT_EQ(Insert(tencent, "S2", "2020-01-03"), 1);
    ASSERT_EQ(Insert(alibaba, "S3", "2020-01-04"), 1);
    ASSERT_EQ(Insert("Other", "S4", "2020-01-05", "someone else"), 1);

    // Multisets are used because the statements set no order. A multiset would still show a
    // company that came back twice.
    const std::vector<std::string> companies = Read(StmtDistinctCompanies("admin"), "r_type");
    EXPECT_EQ(std::multiset<std::string>(companies.begin(), companies.end()),
              (std::multiset<std::string>{tencent, alibaba}));
    const std::vector<std::string> servers = Read(StmtDistinctServers("admin", tencent), "r_type1");
    EXPECT_EQ(std::multiset<std::string>(servers.begin(), servers.end()),
              (std::multiset<std::string>{shanghai, "S2"}));
    // The two rows with the same company and server both come back. Only the distinct statements
    // fold rows together.
    EXPECT_EQ(Read(StmtListByCompanyServer("admin", tencent, shanghai), "r_type1"),
              (std::vector<std::string>{shanghai, shanghai}));
}

// The record table's collation is gbk_bin, as the schema test asserts, so "QQ" and "qq" compare as
// different companies.
TEST_F(StatementsTest, LetterCaseKeepsCompaniesApart) {
    ASSERT_EQ(Insert("QQ", "S", "2020-01-01"), 1);
    ASSERT_EQ(Insert("qq", "S", "2020-01-01"), 1);
    EXPECT_EQ(Read(StmtDistinctCompanies("admin"), "r_type").size(), 2u);
    EXPECT_EQ(Read(StmtListByCompany("admin", "qq"), "r_type"), std::vector<std::string>{"qq"});
}

// The update names admin, but the row belongs to someone else, so it matches nothing. The delete
// names only the id, so it removes the row once; the second delete finds nothing.
TEST_F(StatementsTest, DeletionIgnoresTheOwnerAndUpdatesFilterOnIt) {
    ASSERT_EQ(Insert("C", "S", "2020-01-01", "someone else"), 1);
    const std::string id = admin_.Scalar("select r_id from ceshi1.r_info");
    EXPECT_EQ(Write(StmtUpdateRecord("x", "s", "a", "P", "T", "2020-01-01", "r", "admin", id)), 0);
    DbExecute(DbConnection, StmtDeleteRecord(id));
    EXPECT_EQ(DbAffectedRows(DbConnection), 1);
    DbExecute(DbConnection, StmtDeleteRecord(id));
    EXPECT_EQ(DbAffectedRows(DbConnection), 0);
}

TEST_F(StatementsTest, EmptyingsEmptyOneTableEach) {
    ASSERT_EQ(Insert("C", "S", "2020-01-01"), 1);
    ASSERT_EQ(Write(StmtInsertLogin("admin")), 1);

    // The record builders serve as the batch callbacks, with the program's batch size. Only r_info
    // is emptied; the login row stays.
    EXPECT_TRUE(DbDeleteAllInBatches(DbConnection, StmtTruncateRecords, StmtFirstRecordId,
                                     kEmptyingBatchRows));
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.r_info"), 0);
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.login_record"), 1);

    ASSERT_EQ(Insert("C", "S", "2020-01-01"), 1);
    // Emptying the logins leaves the record just written.
    EXPECT_TRUE(DbExecuteWrite(DbConnection, StmtTruncateLogins()));
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.login_record"), 0);
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.r_info"), 1);
}

// A deletion in batches is one write: every batch or none. Here batches of two rows, each from
// the lowest id left; the third waits for a row another session holds, and is given up. Ids
// need not follow each other.
TEST_F(StatementsTest, ADeletionInBatchesIsDoneWholeOrNotAtAll) {
    // The ids have a gap between 4 and 10. Each batch after the first therefore starts from the
    // lowest id left, not from a count.
    ADMIN_RUN(admin_,
              "insert into ceshi1.r_info(r_id,r_user) values (3,'a'),(4,'a'),(10,'a'),"
              "(11,'a'),(12,'a')");
    // The same texts as StmtTruncateRecords and StmtFirstRecordId, but with batches of two rows so
    // five rows take three batches.
    const auto deleteFrom = [](const std::string& id) {
        return "DELETE FROM r_info" + (id.empty() ? "" : " WHERE r_id>=" + id) +
               " ORDER BY r_id LIMIT 2";
    };
    const auto firstIdFrom = [](const std::string& id) {
        return "SELECT MIN(r_id) AS low FROM r_info" + (id.empty() ? "" : " WHERE r_id>=" + id);
    };
    const auto ids = [this] {
        return admin_.Column("select r_id from ceshi1.r_info order by r_id");
    };

    // The locker holds row 12 in an open transaction. The third batch, which would delete it, must
    // wait.
    AdminSession locker;
    ADMIN_RUN(locker, "begin; select * from ceshi1.r_info where r_id=12 for update");
    // A one-second lock wait makes the blocked batch fail quickly instead of hanging the test.
    ASSERT_TRUE(DbExecute(DbConnection, "SET SESSION innodb_lock_wait_timeout = 1"));
    // The first two batches delete 3, 4, 10 and 11, and the third then fails. All five rows remain
    // afterwards, so the earlier batches were rolled back with it. The affected rows read -1.
    EXPECT_FALSE(DbDeleteAllInBatches(DbConnection, deleteFrom, firstIdFrom, 2));
    EXPECT_EQ(DbAffectedRows(DbConnection), -1);
    ADMIN_RUN(locker, "rollback");
    EXPECT_EQ(ids(), (std::vector<std::string>{"3", "4", "10", "11", "12"}))
        << "batches before the failed one stayed done";

    // Trace: the first batch has no id and deletes 3 and 4. MIN gives 10. The batch from 10
    // deletes 10 and 11. MIN from 10 gives 12. The batch from 12 deletes one row, fewer than two,
    // so no further MIN is asked and the transaction commits. The affected rows sum to 5.
    testsupport::StatementLog log(admin_);
    EXPECT_TRUE(DbDeleteAllInBatches(DbConnection, deleteFrom, firstIdFrom, 2));
    EXPECT_EQ(DbAffectedRows(DbConnection), 5);
    EXPECT_TRUE(ids().empty());
    EXPECT_EQ(log.ProgramStatements(),
              (std::vector<std::string>{
                  "START TRANSACTION", "DELETE FROM r_info ORDER BY r_id LIMIT 2",
                  "SELECT MIN(r_id) AS low FROM r_info",
                  "DELETE FROM r_info WHERE r_id>=10 ORDER BY r_id LIMIT 2",
                  "SELECT MIN(r_id) AS low FROM r_info WHERE r_id>=10",
                  "DELETE FROM r_info WHERE r_id>=12 ORDER BY r_id LIMIT 2", "COMMIT"}));
    // A batch size of 0 is refused instead of looping.
    EXPECT_FALSE(DbDeleteAllInBatches(DbConnection, deleteFrom, firstIdFrom, 0))
        << "a batch of no rows would never end";
}

// The ids start from 1 again only once the table is empty. The restart sent while records
// remain, late or twice, leaves their ids to follow on: no id is given twice.
TEST_F(StatementsTest, IdsStartFromOneAgainOnlyOnAnEmptyTable) {
    // An empty table gives ids 1, 2 and 3.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Insert("C", "S", "2020-01-01"), 1);
    }
    const auto lastId = [this] { return admin_.Scalar("select max(r_id) from ceshi1.r_info"); };
    ASSERT_EQ(lastId(), "3");

    // With rows 1 to 3 left, the restart does not lower the next id, so the insert gets 4.
    EXPECT_TRUE(DbExecute(DbConnection, StmtRestartRecordIds()));
    ASSERT_EQ(Insert("C", "S", "2020-01-01"), 1);
    EXPECT_EQ(lastId(), "4") << "the restart with records left lowered the next id";

    // After 4 is deleted, the restart puts the next id one past the highest left. 3 + 1 gives 4
    // again.
    ASSERT_TRUE(DbExecuteWrite(DbConnection, "DELETE FROM r_info WHERE r_id=4"));
    EXPECT_TRUE(DbExecute(DbConnection, StmtRestartRecordIds()));
    ASSERT_EQ(Insert("C", "S", "2020-01-01"), 1);
    EXPECT_EQ(lastId(), "4") << "the next id follows the highest one left";

    // Once the table is empty, the restart takes the ids back to 1. Sending it twice changes
    // nothing more.
    ASSERT_TRUE(DbDeleteAllInBatches(DbConnection, StmtTruncateRecords, StmtFirstRecordId,
                                     kEmptyingBatchRows));
    EXPECT_TRUE(DbExecute(DbConnection, StmtRestartRecordIds()));
    EXPECT_TRUE(DbExecute(DbConnection, StmtRestartRecordIds()));
    ASSERT_EQ(Insert("C", "S", "2020-01-01"), 1);
    EXPECT_EQ(lastId(), "1");
    // The connection answers the next statements in step after the call.
    EXPECT_EQ(QueryCount("select count(*) as ceshi from r_info"), 1);
}

// now() in the insert is the server's clock. The row must fall within the server's last minute,
// whatever the client's clock says.
TEST_F(StatementsTest, LoginRowsTakeTheServersClock) {
    ASSERT_EQ(Write(StmtInsertLogin("admin")), 1);
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.login_record where l_user='admin' and "
                           "l_date between now() - interval 1 minute and now()"),
              1);
}

}  // namespace
