// The server frozen (SIGSTOP) under a running program: its sockets take connections and
// statements, and nothing answers. A statement is given up after the 30 s read time-out, each
// statement after it in the same action after the 5 s connect time-out of the connection the
// library then tries to open again; the action fails as a lost connection does, the window
// answers again, and once the server runs again (SIGCONT) so does the next action.
//
// Each case waits out a read time-out: there are as few of them as the behaviours need.

#include <QLineEdit>
#include <chrono>
#include <thread>

#include "app/tests/faults/server_fault_test.h"
#include "list/account_list.h"

namespace {

using editortest::AsShown;
using faulttest::kChineseRecord;
using faulttest::RunningNow;
using faulttest::SecondsTaken;
using faulttest::WhenRunning;
using Write = faulttest::ServerFaultTest::Write;

// The company filter sends four statements: one read time-out (30 s) and three connect
// time-outs (5 s each) at most. Twice that leaves room for a busy machine; an action that never
// returned would be stopped by CTest's own time-out.
constexpr double kFrozenWithin = 90.0;

using ServerStopTest = faulttest::ServerFaultTest;

// The filter fails quietly, leaving the list empty and the server combo box with its empty item
// only; after SIGCONT the same pick lists the company again.
TEST_F(ServerStopTest, AFilterDuringAStopFailsQuietlyAndTheNextOneWorks) {
    PickCompany("全部");
    ASSERT_EQ(List()->rowCount(), 3);

    server_.Pause();
    EXPECT_LT(SecondsTaken([this] { PickCompany("腾讯"); }), kFrozenWithin);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(List()->rowCount(), 0);
    EXPECT_EQ(FilterItems(ServerFilter()), QStringList({""}));
    ExpectWindowAnswers();

    server_.Resume();
    PickCompany("腾讯");
    EXPECT_EQ(SortedAccounts(), QStringList({"账号1", "账号3"}));
    EXPECT_EQ(PasswordShownFor("账号3"), QStringLiteral("密码3"));
    EXPECT_EQ(FilterItems(ServerFilter()), QStringList({"", "一区", "三区"}));
    EXPECT_TRUE(messages_.shown.empty());
}

// Frozen before the click: "set names gbk" reaches the server and is never answered, the update
// never leaves the program. The save says it failed and keeps the editor as the user left it,
// the record is as it was once the server runs again, and saving again then works.
TEST_F(ServerStopTest, ASaveDuringAStopFailsAndSavingAgainAfterwardsWorks) {
    PickCompany("全部");
    DoubleClickRow(RowOf(third_));
    ASSERT_NE(Editor(), nullptr);
    Type(kChineseRecord);
    const std::vector<std::string> table = Table();

    server_.Pause();
    EXPECT_LT(SecondsTaken([this] { Confirm(); }), kFrozenWithin);
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("修改信息失败！")});
    ASSERT_NE(Editor(), nullptr) << "the editor stays open for another try";
    EXPECT_EQ(ShownInEditor(), AsShown(kChineseRecord));
    EXPECT_EQ(List()->rowCount(), 3) << "the list is not refreshed";
    ExpectWindowAnswers();

    server_.Resume();
    EXPECT_EQ(Table(), table) << "a save reported as failed changed the record";
    messages_.shown.clear();
    Confirm();
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("修改信息成功！")});
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Records(), static_cast<std::int64_t>(table.size()));
    ExpectStoredAsTyped(third_, kChineseRecord);
    ExpectListedAsTyped(third_, kChineseRecord);
}

// Frozen while the write itself is in the server, held there by another session's row lock: the
// program gives up after its 30 s and reports the failure. Once the server runs again and the
// lock goes, the write is not done: a lock the server waited for that long is given up, and a
// write whose client has gone is rolled back, never committed. Done again then, it is done once.
class ServerStopDuringAWriteTest : public ServerStopTest,
                                   public ::testing::WithParamInterface<ServerStopTest::Write> {};

TEST_P(ServerStopDuringAWriteTest, TheWriteIsReportedAsFailedAndIsNotDoneAfterwards) {
    const Write& write = GetParam();
    write.prepare(*this);

    testsupport::AdminSession locker(server_.Socket());
    ADMIN_RUN(locker, LockOf(write));
    WhenRunning stopper(server_.Socket(), write.statement, [this] { server_.Pause(); });
    const double seconds = SecondsTaken([&] {
        TryAndRecover(
            write, [&] { write.write(*this); },
            [&] {
                stopper.Join();
                server_.Resume();
                ADMIN_RUN(locker, "rollback");
                // The write's thread finishes, or finds that it cannot, before anything is
                // looked at.
                for (int i = 0; i < 100 && admin_.Count(RunningNow(write.statement)) > 0; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
    });
    stopper.Join();
    ASSERT_TRUE(stopper.Acted()) << "the write never waited in the server";
    EXPECT_LT(seconds, kFrozenWithin);
    ExpectWindowAnswers();
    ExpectDoneOnceWhenTriedAgain(write);
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, ServerStopDuringAWriteTest,
                         ::testing::ValuesIn(ServerStopTest::EveryWrite()), faulttest::WriteName);

}  // namespace
