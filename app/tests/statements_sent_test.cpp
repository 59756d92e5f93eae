// What each handler of the main window sends to the server, statement by statement and byte for
// byte, as the server's general log saw it arrive from the program's account.

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>

#include "list/account_list.h"
#include "testsupport/gui.h"

namespace {

using testsupport::Gbk;
using testsupport::PickItem;

// The digest of the built-in administrator password, as db/schema.sql provisions it.
const char* const kAdminDigest = "819d6033b3a642cf9226271456e268fe";
// In the expected lists this precedes each select or insert sent outside a transaction, never the
// statements between START TRANSACTION and COMMIT.
const char* const kSetNames = "set names gbk";
// Sent by every connect, before anything else: strict mode, and the server's own limits below
// the program's 30 s wait for an answer.
const char* const kSessionSettings =
    "SET SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT(@@session.sql_mode, ',STRICT_ALL_TABLES')),"
    " autocommit = 1, innodb_lock_wait_timeout = 10, lock_wait_timeout = 10"
    " /*M!, max_statement_time = 20 */";
// Listings ask for at most 100 rows from offset 0.
const char* const kListAll =
    "select r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar,r_id from r_info where "
    "r_user='admin' limit 0,100";
const char* const kListTencent =
    "select r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar,r_id from r_info where "
    "r_user='admin' and r_type='腾讯' limit 0,100";
const char* const kServersOfTencent =
    "select distinct r_type1 from r_info where r_user='admin' and r_type='腾讯'";

// Declared ahead because SentCase's functions take the fixture, which is defined after it.
class StatementsSentTest;

// One parameter: a name, an optional setup, the action whose statements are compared, and what the
// server and the user should see.
struct SentCase {
    const char* name;
    // Brings the window into the state the action starts from; nothing it sends is looked at.
    std::function<void(StatementsSentTest&)> prepare;
    std::function<void(StatementsSentTest&)> act;
    // UTF-8; "{id}" stands for the r_id of the record 腾讯/一区.
    std::vector<std::string> statements;
    // UTF-8 message texts in the order they are shown.
    std::vector<const char*> messages;
};

// Lets gtest print a case by its name instead of the bytes of its std::function members.
void PrintTo(const SentCase& sent, std::ostream* out) { *out << sent.name; }

class StatementsSentTest : public testsupport::SignedInTest,
                           public ::testing::WithParamInterface<SentCase> {
  protected:
    // Two admin records under different companies are added before the window is reopened, so its
    // company box lists both. tencentId_ keeps the id that {id} stands for.
    void SetUp() override {
        SignedInTest::SetUp();
        tencentId_ = AddRecord("腾讯", "一区", "甲", "密码", "信息", "2015-03-07", "");
        AddRecord("网易", "二区", "乙", "p", "r", "2015-03-09", "");
        ReopenMainWindow();
    }

  public:
    // Lists the dates from 2015-03-01 to `end` as the user does: the program sets both boxes,
    // and the user steps the end date's day one on with the keyboard.
    void ListDateRange(const QDate& end) {
        Find<QDateEdit>("日期框_开始日期")->setDate(QDate(2015, 3, 1));
        // The step must land on end, which the ASSERT checks. With end on the first of a month the
        // step would have to come from the other side, as WritesTest::ListDateRange does.
        EndDate()->setDate(end.addDays(-1));
        EndDate()->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(EndDate(), Qt::Key_Up);
        ASSERT_EQ(EndDate()->date(), end);
    }
    void DeleteTencentRow() {
        // The row is found by id in the id column, so the deletion hits 腾讯/一区 whatever the list
        // order.
        const int row =
            testsupport::ColumnTexts(List(), kIdColumn).indexOf(QString::fromStdString(tencentId_));
        ASSERT_GE(row, 0);
        ChooseDelete(RightPressRow(row));
    }
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    void Restart() { ReopenMainWindow(); }
    // Calls the company filter handler directly with the window's list controls, as a refresh
    // does.
    void Refresh() { ApplyCompanyFilter(ListControls()); }
    // Records of another user, up to 100,000, added as the administrator.
    void AddStrangersRecords(int count) {
        // Cross-joining this ten-row table five times gives 100,000 rows. The limit cuts that to
        // count, so a larger count still adds only 100,000.
        const std::string digit =
            "(select 0 d union all select 1 union all select 2 union all select 3 union all "
            "select 4 union all select 5 union all select 6 union all select 7 union all "
            "select 8 union all select 9)";
        ADMIN_RUN(admin_, "insert into ceshi1.r_info(r_user) select 'x' from " + digit + " a, " +
                              digit + " b, " + digit + " c, " + digit + " d, " + digit +
                              " e limit " + std::to_string(count));
    }
    // The program's account loses a privilege, until the end of the test.
    void Refuse(const std::string& privilege) {
        // Marks the test so TearDown reruns the schema file, which grants the privilege again.
        refused_ = true;
        ADMIN_RUN(admin_, "revoke " + privilege + " from 'kobrit'@'127.0.0.1'");
    }
    // The base tear-down runs first, then the grants are restored for the next test.
    void TearDown() override {
        SignedInTest::TearDown();
        if (refused_) {
            ADMIN_RUN(admin_, testsupport::ReadSchemaFile());  // its grants as they were
        }
    }

    std::string tencentId_;
    bool refused_ = false;
};

TEST_P(StatementsSentTest, ExactlyTheseStatementsInThisOrder) {
    const SentCase& sent = GetParam();
    if (sent.prepare) {
        ASSERT_NO_FATAL_FAILURE(sent.prepare(*this));
    }
    // The log begins only after prepare, so statements sent while preparing are never compared.
    testsupport::StatementLog log(admin_);
    messages_.shown.clear();
    ASSERT_NO_FATAL_FAILURE(sent.act(*this));

    std::vector<std::string> expected;
    // Each statement is copied, so replacing {id} leaves the case intact; only the first {id} is
    // replaced. It is compared as GBK bytes because the log records what arrived after set names
    // gbk.
    for (std::string statement : sent.statements) {
        const std::size_t id = statement.find("{id}");
        if (id != std::string::npos) {
            statement.replace(id, 4, tencentId_);
        }
        expected.push_back(Gbk(statement));
    }
    // Only statements from the program's account are taken, so the administrator's own queries in
    // prepare or the log do not count.
    EXPECT_EQ(log.ProgramStatements(), expected);
    std::vector<QString> messages;
    for (const char* message : sent.messages) {
        messages.push_back(QString::fromUtf8(message));
    }
    EXPECT_EQ(messages_.shown, messages);
}

// The sign-in sends the stored digest, never the password itself.
const std::string kSignIn = std::string(
                                "select count(u_id) as ceshi from u_name where "
                                "u_user='admin' and u_pass='") +
                            kAdminDigest + "' and u_sdic=0";

// Each case is named after SentCase::name. In EmptyingManyRecords, 25,000 stranger records plus
// SetUp's two make 25,002 with ids 1 to 25,002; each MIN(r_id) after a batch of 10,000 gives the
// lower bound of the next batch.
INSTANTIATE_TEST_SUITE_P(
    EveryHandler, StatementsSentTest,
    ::testing::Values(
        SentCase{"StartUp",
                 nullptr,
                 [](StatementsSentTest& t) { t.Restart(); },
                 {kSessionSettings, kSetNames, kSignIn, kSetNames,
                  "INSERT INTO login_record(l_user,l_date)VALUE('admin',now())", kSetNames,
                  "select distinct r_type from r_info where r_user='admin'"},
                 {}},
        SentCase{"CompanyAll",
                 nullptr,
                 [](StatementsSentTest& t) { t.PickCompany("全部"); },
                 {kSetNames, kListAll},
                 {}},
        SentCase{"Company",
                 nullptr,
                 [](StatementsSentTest& t) { t.PickCompany("腾讯"); },
                 {kSetNames, kListTencent, kSetNames, kServersOfTencent},
                 {}},
        SentCase{"ServerEmptyItem",
                 [](StatementsSentTest& t) { t.PickCompany("腾讯"); },
                 [](StatementsSentTest& t) { PickItem(t.Servers(), 0); },
                 {kSetNames, kListTencent, kSetNames, kServersOfTencent},
                 {}},
        SentCase{"Server",
                 [](StatementsSentTest& t) { t.PickCompany("腾讯"); },
                 [](StatementsSentTest& t) { t.PickServer("一区"); },
                 {kSetNames,
                  "select r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar,r_id from r_info "
                  "where r_user='admin' and r_type='腾讯' and r_type1='一区' limit 0,100"},
                 {}},
        SentCase{"DateRange",
                 nullptr,
                 [](StatementsSentTest& t) { t.ListDateRange(QDate(2015, 3, 10)); },
                 {kSetNames,
                  "select r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar,r_id from r_info "
                  "where r_user='admin' and r_date between'2015-03-01' and '2015-03-10' limit "
                  "0,100"},
                 {}},
        SentCase{"DeletionUnderAll",
                 [](StatementsSentTest& t) { t.PickCompany("全部"); },
                 [](StatementsSentTest& t) { t.DeleteTencentRow(); },
                 {"START TRANSACTION", "DELETE FROM r_info WHERE r_id={id}", "COMMIT", kSetNames,
                  kListAll},
                 {"删除信息成功！"}},
        SentCase{"DeletionWithNoCompanySelected",
                 [](StatementsSentTest& t) { t.ListDateRange(QDate(2015, 3, 10)); },
                 [](StatementsSentTest& t) { t.DeleteTencentRow(); },
                 {"START TRANSACTION", "DELETE FROM r_info WHERE r_id={id}", "COMMIT"},
                 {"删除信息成功！"}},
        SentCase{"EmptyingTheRecords",
                 nullptr,
                 [](StatementsSentTest& t) { t.Click("按钮_清空数据"); },
                 {"START TRANSACTION", "DELETE FROM r_info ORDER BY r_id LIMIT 10000", "COMMIT",
                  "CALL restart_record_ids()"},
                 {"清空账号管理信息成功！"}},
        // 25,002 records: three batches, each from the lowest id the one before left.
        SentCase{"EmptyingManyRecords",
                 [](StatementsSentTest& t) { t.AddStrangersRecords(25000); },
                 [](StatementsSentTest& t) { t.Click("按钮_清空数据"); },
                 {"START TRANSACTION", "DELETE FROM r_info ORDER BY r_id LIMIT 10000",
                  "SELECT MIN(r_id) AS low FROM r_info",
                  "DELETE FROM r_info WHERE r_id>=10001 ORDER BY r_id LIMIT 10000",
                  "SELECT MIN(r_id) AS low FROM r_info WHERE r_id>=10001",
                  "DELETE FROM r_info WHERE r_id>=20001 ORDER BY r_id LIMIT 10000", "COMMIT",
                  "CALL restart_record_ids()"},
                 {"清空账号管理信息成功！"}},
        SentCase{"EmptyingTheSignIns",
                 nullptr,
                 [](StatementsSentTest& t) { t.Click("按钮_清空数据1"); },
                 {"START TRANSACTION", "DELETE FROM login_record", "COMMIT"},
                 {"清空登录信息成功！"}},
        // Refused, an emptying is rolled back and the list refreshed by the company filter; with
        // no company picked there is nothing to refresh by.
        SentCase{"EmptyingTheRecordsRefusedUnderACompany",
                 [](StatementsSentTest& t) {
                     // The company is picked first so that the refused emptying has a company to
                     // refresh the list by, which adds kListTencent and kServersOfTencent after
                     // ROLLBACK.
                     t.PickCompany("腾讯");
                     // Only DELETE is taken away, so START TRANSACTION and the first DELETE are
                     // still sent, and the failure ends in ROLLBACK.
                     t.Refuse("DELETE ON ceshi1.r_info");
                 },
                 [](StatementsSentTest& t) { t.Click("按钮_清空数据"); },
                 {"START TRANSACTION", "DELETE FROM r_info ORDER BY r_id LIMIT 10000", "ROLLBACK",
                  kSetNames, kListTencent, kSetNames, kServersOfTencent},
                 {"清空账号管理信息失败！"}},
        SentCase{"EmptyingTheSignInsRefusedWithNoCompanySelected",
                 [](StatementsSentTest& t) {
                     // A date-range listing leaves no company selected, so nothing follows
                     // ROLLBACK.
                     t.ListDateRange(QDate(2015, 3, 10));
                     t.Refuse("DELETE ON ceshi1.login_record");
                 },
                 [](StatementsSentTest& t) { t.Click("按钮_清空数据1"); },
                 {"START TRANSACTION", "DELETE FROM login_record", "ROLLBACK"},
                 {"清空登录信息失败！"}},
        SentCase{"RefreshUnderACompanyAndServer",
                 [](StatementsSentTest& t) {
                     t.PickCompany("腾讯");
                     // Although a server is picked, the refresh lists by company only:
                     // kListTencent, then the servers of 腾讯.
                     t.PickServer("一区");
                 },
                 [](StatementsSentTest& t) { t.Refresh(); },
                 {kSetNames, kListTencent, kSetNames, kServersOfTencent},
                 {}},
        SentCase{"RefreshWithNothingSelected",
                 [](StatementsSentTest& t) { t.ListDateRange(QDate(2015, 3, 10)); },
                 [](StatementsSentTest& t) { t.Refresh(); },
                 {},
                 {}}),
    [](const ::testing::TestParamInfo<SentCase>& info) { return std::string(info.param.name); });

}  // namespace
