// A server whose own sql_mode is not strict would cut a value too long for its column and call
// the save a success. The program's connection asks for strict mode itself, also when the
// library re-opens it after the server was restarted: such a value is refused, the save says it
// failed, and nothing is stored different from what was typed.

#include <QLineEdit>

#include "app/tests/faults/server_fault_test.h"

namespace {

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

}  // namespace
