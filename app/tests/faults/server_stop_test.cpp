// The server frozen (SIGSTOP) under a running program: its sockets take connections and
// statements, and nothing answers. A statement is given up after the 30 s read time-out, each
// statement after it in the same action after the 5 s connect time-out of the connection the
// library then tries to open again; the action fails as a lost connection does, the window
// answers again, and once the server runs again (SIGCONT) so does the next action.
//
// Each case waits out a read time-out: there are as few of them as the behaviours need.

#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/tests/faults/server_fault_test.h"
#include "list/account_list.h"

namespace {

using editortest::AsShown;
using faulttest::kChineseRecord;
using faulttest::SecondsTaken;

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

// Frozen while the insert itself is in the server: held there by a table lock until the server
// stops, it is still waiting when the program gives up and reports the failure. Whether the
// server runs it once it runs again and the lock is gone is the server's affair (this server
// does: the record the user was told was not added then exists). What the program owes: never
// a success message, never two records for one save, the record intact if it is there, and the
// next filter listing what the table holds.
TEST_F(ServerStopTest, AnInsertTheServerHoldsWhenItStopsIsReportedAsFailed) {
    PickCompany("全部");
    ClickAdd();
    Type(kChineseRecord);
    const std::vector<std::string> idsBefore = RecordIds();

    testsupport::AdminSession locker(server_.Socket());
    ADMIN_RUN(locker, "lock tables ceshi1.r_info write");
    std::atomic<bool> stoppedWithTheInsertHeld{false};
    std::thread stopper([this, &stoppedWithTheInsertHeld] {
        testsupport::AdminSession watcher(server_.Socket());
        const std::string held =
            "select count(*) from information_schema.processlist where user='kobrit' and info "
            "like 'INSERT INTO r_info%'";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (watcher.Count(held) == 1) {
                server_.Pause();
                stoppedWithTheInsertHeld = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const double seconds = SecondsTaken([this] { Confirm(); });
    stopper.join();
    ASSERT_TRUE(stoppedWithTheInsertHeld) << "the insert never waited in the server";
    EXPECT_LT(seconds, kFrozenWithin);
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("添加信息失败！")});
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(ShownInEditor(), AsShown(kChineseRecord));
    ExpectWindowAnswers();

    server_.Resume();
    ADMIN_RUN(locker, "unlock tables");
    // The insert's thread finishes, or finds that it cannot, before anything is counted.
    for (int i = 0; i < 100 && admin_.Count("select count(*) from information_schema.processlist "
                                            "where user='kobrit' and info like 'INSERT%'") > 0;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::vector<std::string> ids = RecordIds();
    ASSERT_GE(ids.size(), idsBefore.size());
    ASSERT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + idsBefore.size()), idsBefore);
    const std::vector<std::string> added(ids.begin() + idsBefore.size(), ids.end());
    ASSERT_LE(added.size(), 1u) << "two records for one save";
    for (const std::string& id : added) {
        ExpectStoredAsTyped(id, kChineseRecord);
    }

    PickCompany("全部");
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("添加信息失败！")});
    EXPECT_EQ(List()->rowCount(), 3 + static_cast<int>(added.size()));
    for (const std::string& id : added) {
        ExpectListedAsTyped(id, kChineseRecord);
    }
}

}  // namespace
