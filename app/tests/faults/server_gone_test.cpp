// The server gone for good under a running program: killed, nothing listening on its port any
// more. Every action fails as it does without a connection, at once, and loses nothing.

#include <QLineEdit>
#include <functional>

#include "app/tests/faults/server_fault_test.h"
#include "list/account_list.h"

namespace {

using editortest::AsShown;
using editortest::Shown;
using faulttest::kChineseRecord;
using faulttest::SecondsTaken;
using testsupport::Rows;

// A refused connection is told at once; an action that took this long waited for a time-out
// that has nothing to do with a server that is not there.
constexpr double kRefusedWithin = 5.0;

class ServerGoneTest : public faulttest::ServerFaultTest {
  protected:
    // The server started again on its data, and a new main window on it.
    void Revive() {
        ASSERT_TRUE(server_.Restart());
        admin_.Reconnect();
        messages_.shown.clear();
        ReopenMainWindow();
    }
};

TEST_F(ServerGoneTest, EveryActionFailsAsWithoutAConnection) {
    enum class ListAfter { kKept, kEmptied };
    const QStringList servers = {"", "一区", "三区"};
    const struct {
        const char* name;
        std::function<void()> beforeTheKill;  // after the company 腾讯 is listed
        std::function<void()> action;
        std::vector<const char*> messages;
        ListAfter list;
        QStringList serversAfter;
        std::function<void()> check;  // what else the action leaves
    } cases[] = {
        {"company filter",
         [] {},
         [this] { PickCompany("腾讯"); },
         {},
         ListAfter::kEmptied,
         {""},
         nullptr},
        {"server filter",
         [] {},
         [this] { PickServer("三区"); },
         {},
         ListAfter::kEmptied,
         servers,
         nullptr},
        {"全部", [] {}, [this] { PickCompany("全部"); }, {}, ListAfter::kEmptied, servers, nullptr},
        {"date range",
         [] {},
         [this] {
             ListDateRange({2015, 1, 1}, {2017, 12, 31});
         },
         {},
         ListAfter::kEmptied,
         servers,
         nullptr},
        {"deletion",
         [] {},
         [this] { DeleteRow(RowOf(third_)); },
         {"删除信息失败！"},
         ListAfter::kKept,
         servers,
         nullptr},
        // A failed emptying refreshes the list by the company filter, which fails as the filter
        // does.
        {"emptying the records",
         [] {},
         [this] { ClickOnSettingsPage("按钮_清空数据"); },
         {"清空账号管理信息失败！"},
         ListAfter::kEmptied,
         {""},
         nullptr},
        {"emptying the sign-ins",
         [] {},
         [this] { ClickOnSettingsPage("按钮_清空数据1"); },
         {"清空登录信息失败！"},
         ListAfter::kEmptied,
         {""},
         nullptr},
        {"opening the editor to add",
         [] {},
         [this] { ClickAdd(); },
         {},
         ListAfter::kKept,
         servers,
         [this] {
             ASSERT_NE(Editor(), nullptr);
             EXPECT_EQ(Editor()->windowTitle(), QStringLiteral("添加账号信息"));
             EXPECT_EQ(Items(EditorCompanies()), QStringList());
             EXPECT_EQ(ShownInEditor(), (Shown{"", "", "", "", "", "", QDate::currentDate()}));
         }},
        {"opening the editor to edit",
         [] {},
         [this] { DoubleClickRow(RowOf(third_)); },
         {},
         ListAfter::kKept,
         servers,
         [this] {
             ASSERT_NE(Editor(), nullptr);
             EXPECT_EQ(Editor()->windowTitle(), QStringLiteral("修改账号信息"));
             EXPECT_EQ(Items(EditorCompanies()), QStringList());
             EXPECT_EQ(Items(EditorServers()), QStringList());
             // The boxes come from the list; the two combo boxes have no item to select.
             EXPECT_EQ(ShownInEditor(),
                       (Shown{"", "", "账号3", "密码3", "注册3", "备注3", QDate(2017, 5, 9)}));
         }},
        {"saving an addition",
         [this] {
             ClickAdd();
             Type(kChineseRecord);
         },
         [this] { Confirm(); },
         {"添加信息失败！"},
         ListAfter::kKept,
         servers,
         [this] {
             ASSERT_NE(Editor(), nullptr) << "the editor stays open for another try";
             EXPECT_EQ(ShownInEditor(), AsShown(kChineseRecord));
         }},
        {"saving an edit",
         [this] {
             DoubleClickRow(RowOf(third_));
             Type(kChineseRecord);
         },
         [this] { Confirm(); },
         {"修改信息失败！"},
         ListAfter::kKept,
         servers,
         [this] {
             ASSERT_NE(Editor(), nullptr) << "the editor stays open for another try";
             EXPECT_EQ(ShownInEditor(), AsShown(kChineseRecord));
         }},
    };

    const std::vector<std::string> table = Table();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases[0]) {
            ASSERT_NO_FATAL_FAILURE(Revive());
            ASSERT_EQ(Table(), table) << "a record was lost";
        }
        PickCompany("腾讯");
        ASSERT_EQ(List()->rowCount(), 2);
        c.beforeTheKill();
        const std::vector<QStringList> listed = Rows(List());
        server_.Kill();

        const double seconds = SecondsTaken(c.action);
        EXPECT_LT(seconds, kRefusedWithin);
        std::vector<QString> messages;
        for (const char* message : c.messages) {
            messages.push_back(QString::fromUtf8(message));
        }
        EXPECT_EQ(messages_.shown, messages);
        EXPECT_EQ(Rows(List()), c.list == ListAfter::kKept ? listed : std::vector<QStringList>{});
        EXPECT_EQ(FilterItems(ServerFilter()), c.serversAfter);
        if (c.check) {
            c.check();
        }
        ExpectWindowAnswers();
    }
    ASSERT_NO_FATAL_FAILURE(Revive());
    EXPECT_EQ(Table(), table) << "a record was lost";
}

}  // namespace
