// What every connection of the program asks of the server, whatever the server's own settings,
// also when the client library re-opens the connection by itself: strict mode and autocommit.
// A server that refuses them gets no work from the program at all.

#include <QLineEdit>

#include "app/tests/faults/server_fault_test.h"
#include "list/account_list.h"

namespace {

// A server whose own sql_mode is not strict would cut a value too long for its column and call
// the save a success. The program's connection asks for strict mode itself, also when the
// library re-opens it after the server was restarted: such a value is refused, the save says it
// failed, and nothing is stored different from what was typed.
class StrictModeTest : public faulttest::ServerFaultTest {
  protected:
    void SetUp() override {
        ServerFaultTest::SetUp();
        // A column narrower than the account the user types.
        ADMIN_RUN(admin_, "alter table ceshi1.r_info modify r_name varchar(64)");
        ForgiveOnTheServer();
        ReopenMainWindow();
    }
    // The server's own mode: values that do not fit are cut, with a warning only.
    void ForgiveOnTheServer() {
        ADMIN_RUN(admin_, "set global sql_mode=''");
        ASSERT_EQ(admin_.Scalar("select @@global.sql_mode"), "");
    }
    // The third record edited to an account of 70 characters, saved.
    void SaveLongAccount() {
        PickCompany("全部");
        DoubleClickRow(RowOf(third_));
        ASSERT_NE(Editor(), nullptr);
        InEditor<QLineEdit>("编辑框_账号")->setText(QString(70, QChar('a')));
        messages_.shown.clear();
        Confirm();
    }
};

TEST_F(StrictModeTest, AValueTooLongForItsColumnIsRefusedNotCut) {
    const std::vector<std::string> before = Table();
    SaveLongAccount();
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("修改信息失败！")});
    EXPECT_EQ(Table(), before);

    // The connection the library opens again after a restart asks for strict mode too.
    Editor()->close();
    RestartServer();
    ForgiveOnTheServer();
    SaveLongAccount();
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("修改信息失败！")});
    EXPECT_EQ(Table(), before);
}

// A server whose own default is not to commit each statement: a connection that did not ask for
// autocommit would leave its sign-in row uncommitted (gone with the connection), and would read
// every list from the snapshot of its first read, never seeing what others changed since.
class AutocommitOffTest : public faulttest::ServerFaultTest {
  protected:
    void SetUp() override {
        ServerFaultTest::SetUp();
        NoAutocommitOnTheServer();
        ReopenMainWindow();
    }
    // Sessions that connect from now on start with autocommit off; the administrator's own
    // session, connected before, keeps it on, so what it writes is committed.
    void NoAutocommitOnTheServer() {
        ADMIN_RUN(admin_, "set global autocommit=0");
        ASSERT_EQ(admin_.Scalar("select @@global.autocommit"), "0");
    }
    // Another session adds a record of the administrator's; the list, picked by "全部" after it
    // was picked before, shows it.
    void ExpectTheListToSeeAnotherSessionsRecord(const char* account) {
        PickCompany("全部");
        const int listed = List()->rowCount();
        const std::string id = AddRecord("网易", "六区", account, "p", "r", "2021-02-03", "");
        PickCompany("全部");
        EXPECT_EQ(List()->rowCount(), listed + 1);
        EXPECT_GE(RowOf(id), 0) << "the list did not see another session's record " << account;
    }
};

TEST_F(AutocommitOffTest, TheSignInIsCommittedAndTheListSeesWhatOthersCommitted) {
    const std::int64_t signIns = admin_.Count("select count(*) from ceshi1.login_record");
    ReopenMainWindow();
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.login_record"), signIns + 1)
        << "the sign-in row is not committed";
    ExpectTheListToSeeAnotherSessionsRecord("别处1");

    // The connection the library opens again after a restart asks for autocommit too.
    RestartServer();
    NoAutocommitOnTheServer();
    ExpectTheListToSeeAnotherSessionsRecord("别处2");
    ExpectTheListToSeeAnotherSessionsRecord("别处3");
}

// The server refuses the session settings: the relay turns the name of their first variable
// into one the server does not know, as a server without one of them would answer.
class RefusedSettingsTest : public faulttest::RelayedServerTest {
  protected:
    void RefuseTheSettings() { relay_.RewriteFrom("SET SESSION sql_mode", "SET SESSION sql_modX"); }
    void AcceptTheSettings() { relay_.RewriteFrom("", ""); }
};

// At the start the connect fails as if the server were not there: "连接数据库失败！", no sign-in.
TEST_F(RefusedSettingsTest, AtTheStartTheProgramSaysItCannotConnect) {
    const std::int64_t signIns = admin_.Count("select count(*) from ceshi1.login_record");
    testsupport::DestroyWindow(window_.data());
    RefuseTheSettings();
    window_ = new MainWindow(testsupport::ToServerAt(serverPort_));
    window_->show();
    window_->Start();
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("连接数据库失败！")});
    EXPECT_EQ(DbConnection, nullptr);
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.login_record"), signIns);
}

// The connection lost and re-opened by the library: while the server refuses the settings no
// statement runs, so no list is filled and no write is done; once it takes them again the next
// action works.
TEST_F(RefusedSettingsTest, AConnectionReopenedWithoutThemRunsNothing) {
    PickCompany("全部");
    ASSERT_EQ(List()->rowCount(), 3);
    const std::vector<std::string> before = Table();
    RefuseTheSettings();
    ADMIN_RUN(admin_, "kill connection " + admin_.Scalar("select id from "
                                                         "information_schema.processlist where "
                                                         "user='kobrit'"));

    PickCompany("全部");
    EXPECT_EQ(List()->rowCount(), 0) << "a list was read on a connection without the settings";
    const Write insert = Insert();
    insert.prepare(*this);
    messages_.shown.clear();
    insert.write(*this);
    EXPECT_EQ(messages_.shown, std::vector<QString>{QString::fromUtf8(insert.failure)});
    EXPECT_EQ(Table(), before) << "a write was done on a connection without the settings";

    AcceptTheSettings();
    messages_.shown.clear();
    insert.write(*this);
    EXPECT_EQ(messages_.shown, std::vector<QString>{QString::fromUtf8(insert.success)});
    insert.checkDone(*this, before);
}

}  // namespace
