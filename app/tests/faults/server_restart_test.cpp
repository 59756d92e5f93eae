// The server restarted in the middle of a session, the program not told: its next statements
// run on a connection the client library opens again by itself, and that connection talks GBK
// as the first one did. A server killed while a write waits in it, and started again, has not
// done the write.

#include <algorithm>
#include <functional>

#include "app/tests/faults/server_fault_test.h"
#include "list/account_list.h"

namespace {

using faulttest::kChineseRecord;
using faulttest::WhenRunning;
using testsupport::ColumnTexts;

using ServerRestartTest = faulttest::ServerFaultTest;

// The rows of Table() but the record's.
std::vector<std::string> Without(std::vector<std::string> rows, const std::string& id) {
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const std::string& row) { return row.rfind(id + "|", 0) == 0; }),
               rows.end());
    return rows;
}

// The filters that follow the restart read the same Chinese rows and texts as before it.
TEST_F(ServerRestartTest, FiltersWorkAgainAfterARestartBetweenThem) {
    PickCompany("全部");
    ASSERT_EQ(List()->rowCount(), 3);

    RestartServer();
    PickCompany("腾讯");
    EXPECT_EQ(SortedAccounts(), QStringList({"账号1", "账号3"}));
    EXPECT_EQ(PasswordShownFor("账号1"), QStringLiteral("密码1"));
    EXPECT_EQ(PasswordShownFor("账号3"), QStringLiteral("密码3"));
    EXPECT_EQ(FilterItems(ServerFilter()), QStringList({"", "一区", "三区"}));

    RestartServer();
    PickServer("三区");
    EXPECT_EQ(SortedAccounts(), QStringList({"账号3"}));
    EXPECT_EQ(ColumnTexts(List(), kRegInfoColumn), QStringList({"注册3"}));
    EXPECT_TRUE(messages_.shown.empty());
}

// The deletion sends no "set names gbk" before it: its own statement is the first after the
// restart.
TEST_F(ServerRestartTest, ADeletionRightAfterARestartWorks) {
    PickCompany("全部");
    std::vector<std::string> ids = RecordIds();
    ids.erase(std::find(ids.begin(), ids.end(), second_));
    RestartServer();
    DeleteRow(RowOf(second_));
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("删除信息成功！")});
    EXPECT_EQ(RecordIds(), ids);
    EXPECT_EQ(SortedAccounts(), QStringList({"账号1", "账号3"}));
}

// The editor was opened before the restart and saves after it: the record is stored byte for
// byte as typed, and the refreshed list shows it deciphered.
TEST_F(ServerRestartTest, ASaveWorksAfterARestartBetweenOpeningTheEditorAndSaving) {
    const struct {
        const char* name;
        std::function<void()> open;
        const char* message;
        bool adds;
    } cases[] = {
        {"adding", [this] { ClickAdd(); }, "添加信息成功！", true},
        {"editing", [this] { DoubleClickRow(RowOf(third_)); }, "修改信息成功！", false},
    };
    for (const auto& save : cases) {
        SCOPED_TRACE(save.name);
        messages_.shown.clear();
        PickCompany("全部");
        const std::vector<std::string> idsBefore = RecordIds();
        const std::vector<std::string> tableBefore = Table();
        save.open();
        ASSERT_NE(Editor(), nullptr);

        RestartServer();
        Type(kChineseRecord);
        Confirm();

        EXPECT_EQ(messages_.shown, std::vector<QString>{QString::fromUtf8(save.message)});
        EXPECT_EQ(Editor(), nullptr) << "a successful save closes the editor";
        const std::vector<std::string> ids = RecordIds();
        ASSERT_EQ(ids.size(), idsBefore.size() + (save.adds ? 1 : 0));
        const std::string id = save.adds ? ids.back() : third_;
        ExpectStoredAsTyped(id, kChineseRecord);
        ExpectListedAsTyped(id, kChineseRecord);
        EXPECT_EQ(Without(Table(), id), Without(tableBefore, id)) << "another record changed";
    }
}

// Killed (SIGKILL) while the write waits in the server for another session's row lock: the
// program hears at once that the connection is gone and reports the failure. The server started
// again, while the message is up, has not done the write: what it had done of it was never
// committed, and it rolls that back when it starts. Done again then, it is done once.
class ServerKilledDuringAWriteTest
    : public ServerRestartTest,
      public ::testing::WithParamInterface<ServerRestartTest::Write> {};

TEST_P(ServerKilledDuringAWriteTest, TheWriteIsReportedAsFailedAndIsNotDoneAfterTheRestart) {
    const ServerRestartTest::Write& write = GetParam();
    write.prepare(*this);

    testsupport::AdminSession locker(server_.Socket());
    ADMIN_RUN(locker, LockOf(write));
    WhenRunning killer(server_.Socket(), write.statement, [this] { server_.Kill(); });
    TryAndRecover(
        write, [&] { write.write(*this); },
        [&] {
            killer.Join();
            RestartServer();
        });
    killer.Join();
    ASSERT_TRUE(killer.Acted()) << "the write never waited in the server";
    ExpectDoneOnceWhenTriedAgain(write);
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, ServerKilledDuringAWriteTest,
                         ::testing::ValuesIn(ServerRestartTest::EveryWrite()),
                         faulttest::WriteName);

}  // namespace
