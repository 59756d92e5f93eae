// The start-up sequence that follows a successful connect: the sign-in, then either the end of
// the process or a window ready for work.

#include "app/startup.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>

#include "editor/editor_state.h"
#include "testsupport/gui.h"

namespace {

using testsupport::Find;

// Every test starts from a reset account database. On tear-down it also clears the two globals a
// start changes, DbConnection and EditorMode, so the next test does not inherit them.
class StartUpTest : public ::testing::Test {
  protected:
    // The reset leaves login_record empty, so SignIns counts only this test's starts.
    void SetUp() override { testsupport::ResetAccountDatabase(admin_); }
    void TearDown() override {
        testsupport::DestroyWindow(window_.data());
        DbConnection = nullptr;
        EditorMode = 0;
    }

    // window_ is a QPointer, so it becomes null once DestroyWindow deletes the window, and Open
    // can be called again for a fresh one.
    void Open() {
        window_ = new MainWindow(testsupport::ToTestServer());
        window_->show();
        window_->Start();
    }
    // This counts through the administrator's session rather than the program's, so it still works
    // after the program's grants were revoked.
    std::int64_t SignIns() { return admin_.Count("select count(*) from ceshi1.login_record"); }

    testsupport::AdminSession admin_;
    testsupport::MessageRecorder messages_;
    QPointer<MainWindow> window_;
};

TEST_F(StartUpTest, ASuccessfulStartSignsInOnceAndLeavesTheWindowReady) {
    admin_.Run(
        "insert into ceshi1.r_info(r_user,r_type,r_type1) values"
        "('admin','b','1'),('admin','a','2'),('admin','b','3'),('someone','c','4')");
    // Setting 1 first shows that a successful start puts EditorMode back to 0.
    EditorMode = 1;
    Open();
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(SignIns(), 1);
    EXPECT_EQ(admin_.Scalar("select l_user from ceshi1.login_record"), "admin");
    EXPECT_EQ(EditorMode, 0);
    EXPECT_EQ(Find<QLabel>(window_, "状态条1_当前用户")->text(),
              QStringLiteral("当前用户：超级管理员"));

    auto* companies = Find<QComboBox>(window_, "组合框_科技公司");
    ASSERT_EQ(companies->count(), 3) << "全部 and the administrator's two companies";
    EXPECT_EQ(companies->itemText(0), QStringLiteral("全部"));
    // The two entries follow the server's order of distinct r_type, not sorted order: rows b, a, b
    // give b then a. The 'someone' row is left out.
    const std::vector<std::string> inDatabaseOrder =
        admin_.Column("select distinct r_type from ceshi1.r_info where r_user='admin'");
    EXPECT_EQ((std::vector<std::string>{companies->itemText(1).toStdString(),
                                        companies->itemText(2).toStdString()}),
              inDatabaseOrder);
    // No company is picked after the start, so the server box and the list stay empty until the
    // user picks one.
    EXPECT_EQ(companies->currentIndex(), -1);
    EXPECT_TRUE(companies->currentText().isEmpty());
    auto* servers = Find<QComboBox>(window_, "组合框_服务器");
    EXPECT_EQ(servers->count(), 0);
    EXPECT_EQ(servers->currentIndex(), -1);
    EXPECT_EQ(Find<QTableWidget>(window_, "超级列表框_信息管理")->rowCount(), 0);

    // A second Start on the same window adds no row; only a new window does, as the count of 2
    // after Open shows.
    window_->Start();  // the creation step runs once
    EXPECT_EQ(SignIns(), 1);
    testsupport::DestroyWindow(window_.data());
    Open();
    EXPECT_EQ(SignIns(), 2) << "one row per start";
}

// Past the sign-in nothing fails aloud: a sign-in row the server refuses and a company fill
// that reads nothing leave the start-up to finish as usual.
TEST_F(StartUpTest, AFailedSignInRowOrCompanyFillIsSilent) {
    ADMIN_RUN(admin_, "insert into ceshi1.r_info(r_user,r_type) values('admin','a')");
    // The sign-in query on u_name still succeeds. Only the login_record insert and the company
    // read are refused.
    ADMIN_RUN(admin_,
              "revoke insert on ceshi1.login_record from 'kobrit'@'127.0.0.1';"
              "revoke select on ceshi1.r_info from 'kobrit'@'127.0.0.1'");
    EditorMode = 1;
    Open();
    testsupport::ResetAccountDatabase(admin_);  // the grants back
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(SignIns(), 0);
    auto* companies = Find<QComboBox>(window_, "组合框_科技公司");
    // With select refused, only the fixed 全部 entry is there.
    ASSERT_EQ(companies->count(), 1);
    EXPECT_EQ(companies->itemText(0), QStringLiteral("全部"));
    EXPECT_EQ(companies->currentIndex(), -1);
    EXPECT_EQ(Find<QLabel>(window_, "状态条1_当前用户")->text(),
              QStringLiteral("当前用户：超级管理员"));
    EXPECT_EQ(EditorMode, 0);
}

// Without a usable administrator row the sign-in fails: the user is told, and once the message
// is closed the process ends with 0. Nothing of the start-up after the sign-in runs.
TEST_F(StartUpTest, AFailedSignInSaysSoThenEndsTheProcess) {
    // Each case spoils the administrator row in one way the sign-in query checks: no row, another
    // u_pass digest, or u_sdic not 0.
    const struct {
        const char* name;
        const char* change;
    } cases[] = {
        {"no administrator row", "delete from ceshi1.u_name"},
        {"another password", "update ceshi1.u_name set u_pass='9dd4e461268c8034f5c8564e155c67a6'"},
        {"a disabled row", "update ceshi1.u_name set u_sdic=1"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        // Reset per case, since the case before changed u_name.
        testsupport::ResetAccountDatabase(admin_);
        ADMIN_RUN(admin_, "insert into ceshi1.r_info(r_user,r_type) values('admin','a')");
        ADMIN_RUN(admin_, failure.change);
        // The recorder keeps the exit code instead of ending the process, so the window can still
        // be inspected.
        testsupport::ProcessEndRecorder end;
        std::vector<bool> endedWhileShown;
        bool windowShownUnderMessage = false;
        messages_.shown.clear();
        // Runs while the message is up. It notes whether the end was already requested and whether
        // the window is visible beneath it.
        messages_.whileShown = [&](const QString&) {
            endedWhileShown.push_back(end.exitCode.has_value());
            windowShownUnderMessage = window_->isVisible();
        };
        EditorMode = 1;
        Open();
        messages_.whileShown = nullptr;

        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.shown.front(), SignInFailureMessage());
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^数据库出现故障！请联系QQ：[0-9]+帮忙解决！$"))
                .match(messages_.shown.front())
                .hasMatch())
            << messages_.shown.front().toStdString();
        EXPECT_EQ(messages_.shown.front(),
                  QStringLiteral("数据库出现故障！请联系QQ：" ACCOUNTS_SUPPORT_QQ "帮忙解决！"))
            << "the support contact is the build's own";
        EXPECT_EQ(endedWhileShown, std::vector<bool>{false}) << "the end waits for the message";
        EXPECT_TRUE(windowShownUnderMessage) << "the message comes up over the window";
        EXPECT_EQ(end.exitCode, std::optional<int>(0));
        EXPECT_EQ(SignIns(), 0);
        // Count 0, not even 全部: the company fill never ran.
        EXPECT_EQ(Find<QComboBox>(window_, "组合框_科技公司")->count(), 0);
        EXPECT_EQ(Find<QLabel>(window_, "状态条1_当前用户")->text(), QStringLiteral("当前用户："));
        EXPECT_EQ(EditorMode, 1);
        // TearDown runs once after the loop, so each case cleans up its own window and connection.
        testsupport::DestroyWindow(window_.data());
        DbConnection = nullptr;
    }
}

}  // namespace
