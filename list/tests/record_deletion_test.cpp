// Deleting a record from the list's popup menu and emptying the two tables, through the main
// window's real controls against the private test server.

#include "list/record_deletion.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <functional>

#include "app/tab_control.h"
#include "testsupport/gui.h"

namespace {

using testsupport::ColumnTexts;
using testsupport::PickItem;
using testsupport::Rows;

class RecordDeletionTest : public testsupport::SignedInTest {
  protected:
    void SetUp() override {
        SignedInTest::SetUp();
        StartOver();
    }

  public:
    // Three records and a new window on them; no message recorded yet.
    void StartOver() {
        testsupport::ResetAccountDatabase(admin_);
        a_ = AddRecord("腾讯", "一区", "甲", "密码甲", "信息甲", "2015-03-07", "");
        b_ = AddRecord("腾讯", "二区", "乙", "密码乙", "信息乙", "2015-03-08", "");
        c_ = AddRecord("网易", "三区", "丙", "密码丙", "信息丙", "2015-03-09", "");
        messages_.shown.clear();
        ReopenMainWindow();
    }

    using SignedInTest::admin_;
    using SignedInTest::messages_;
    using SignedInTest::window_;

    // March 2015 listed by the date range: the user changes the end date.
    void ListMarch() {
        auto* end = Find<QDateEdit>("日期框_结束日期");
        Find<QDateEdit>("日期框_开始日期")->setDate({2015, 3, 1});
        end->setDate({2015, 3, 30});
        end->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(end, Qt::Key_Up);
        ASSERT_EQ(end->date(), QDate(2015, 3, 31));
    }
    int RowOf(const std::string& id) {
        return static_cast<int>(ColumnTexts(List(), kIdColumn).indexOf(QString::fromStdString(id)));
    }
    void DeleteRowOf(const std::string& id) {
        const int row = RowOf(id);
        ASSERT_GE(row, 0);
        ChooseDelete(RightPressRow(row));
    }
    QStringList SortedAccounts() {
        QStringList accounts = ColumnTexts(List(), kAccountColumn);
        accounts.sort();
        return accounts;
    }
    std::int64_t Records() { return admin_.Count("select count(*) from ceshi1.r_info"); }
    bool Exists(const std::string& id) {
        return admin_.Count("select count(*) from ceshi1.r_info where r_id=" + id) == 1;
    }
    void ClickOnSettingsPage(const char* button) {
        auto* tabs = Find<TabControl>("高级选择夹1");
        QTest::mouseClick(tabs->Tabs(), Qt::LeftButton, {}, tabs->Tabs()->tabRect(1).center());
        ASSERT_TRUE(tabs->Page(1)->isVisible());
        QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
    }

    std::string a_, b_, c_;
};

// A right press below the last row pops the menu up with no row selected: its item then does
// nothing, says nothing and sends nothing.
TEST_F(RecordDeletionTest, WithoutASelectedRowDeletingDoesNothing) {
    PickCompany("全部");
    const std::vector<QStringList> listed = Rows(List());
    ASSERT_EQ(listed.size(), 3u);
    ASSERT_TRUE(List()->selectedItems().isEmpty());
    testsupport::StatementLog log(admin_);

    const QPoint below(20, List()->viewport()->height() - 5);
    ASSERT_EQ(List()->itemAt(below), nullptr);
    QTest::mousePress(List()->viewport(), Qt::RightButton, {}, below);
    QTest::mouseRelease(List()->viewport(), Qt::RightButton, {}, below);
    ASSERT_TRUE(List()->selectedItems().isEmpty());
    ChooseDelete(qobject_cast<QMenu*>(QApplication::activePopupWidget()));

    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_TRUE(log.ProgramStatements().empty());
    EXPECT_EQ(Rows(List()), listed);
    EXPECT_EQ(Records(), 3);
}

// The right press selects the row under the pointer and pops the menu up 3 pixels right of and
// below it; its item deletes that row's record, not the one selected before. The list is
// reloaded once the success message has been closed, not while it is shown.
TEST_F(RecordDeletionTest, ARightPressedRowIsTheOneDeleted) {
    PickCompany("全部");
    const std::vector<QStringList> listed = Rows(List());
    List()->selectRow(RowOf(a_));
    const int row = RowOf(c_);
    const QPoint at = List()->visualItemRect(List()->item(row, kCompanyColumn)).center();

    QMenu* menu = RightPressRow(row);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("菜单"));
    EXPECT_EQ(menu->pos(), List()->viewport()->mapToGlobal(at) + QPoint(3, 3));
    ASSERT_EQ(List()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(List()->selectionModel()->selectedRows().front().row(), row);

    std::vector<std::vector<QStringList>> listedWhileShown;
    messages_.whileShown = [&](const QString&) { listedWhileShown.push_back(Rows(List())); };
    ChooseDelete(menu);
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("删除信息成功！")});
    EXPECT_EQ(listedWhileShown, std::vector<std::vector<QStringList>>{listed});
    EXPECT_FALSE(Exists(c_));
    EXPECT_TRUE(Exists(a_));
    EXPECT_TRUE(Exists(b_));
    EXPECT_EQ(SortedAccounts(), QStringList({"乙", "甲"}));
    EXPECT_EQ(ColumnTexts(List(), kNumberColumn), QStringList({"1", "2"}));
    EXPECT_EQ(List()->item(RowOf(a_), kPasswordColumn)->text(), QStringLiteral("密码甲"));
}

// The deletion tells failure by the affected-row count alone: a record another program
// removed, or a connection that is gone. The list is then not reloaded.
TEST_F(RecordDeletionTest, AFailedDeletionSaysSoAndLeavesTheList) {
    const struct {
        const char* name;
        std::function<void(RecordDeletionTest&)> meanwhile;
    } cases[] = {
        {"record removed meanwhile",
         [](RecordDeletionTest& t) {
             ADMIN_RUN(t.admin_, "delete from ceshi1.r_info where r_id=" + t.b_);
         }},
        {"connection closed", [](RecordDeletionTest&) { DbClose(DbConnection); }},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        StartOver();
        PickCompany("全部");
        const std::vector<QStringList> listed = Rows(List());
        ASSERT_EQ(listed.size(), 3u);
        failure.meanwhile(*this);
        DeleteRowOf(b_);
        EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("删除信息失败！")});
        EXPECT_EQ(Rows(List()), listed);
        EXPECT_TRUE(Exists(a_));
        EXPECT_TRUE(Exists(c_));
    }
}

// After a deletion the company combo box decides the refresh: "全部" lists the rest; a company
// lists all its records, dropping the server filter; with nothing selected the row stays.
TEST_F(RecordDeletionTest, TheRefreshAfterADeletionFollowsTheCompanyCombo) {
    const struct {
        const char* name;
        std::function<void(RecordDeletionTest&)> listing;
        QStringList accountsAfter;
        QStringList serversAfter;
    } cases[] = {
        {"全部", [](RecordDeletionTest& t) { t.PickCompany("全部"); }, {"丙", "乙"}, {}},
        {"company and server",
         [](RecordDeletionTest& t) {
             t.PickCompany("腾讯");
             t.PickServer("一区");
         },
         {"乙"},
         {"", "二区"}},
        {"date range, no company",
         [](RecordDeletionTest& t) { t.ListMarch(); },
         {"丙", "乙", "甲"},
         {}},
    };
    for (const auto& refresh : cases) {
        SCOPED_TRACE(refresh.name);
        StartOver();
        ASSERT_NO_FATAL_FAILURE(refresh.listing(*this));
        ASSERT_GE(RowOf(a_), 0);

        DeleteRowOf(a_);
        EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("删除信息成功！")});
        EXPECT_FALSE(Exists(a_));
        EXPECT_EQ(SortedAccounts(), refresh.accountsAfter);
        QStringList numbers;
        for (int i = 1; i <= List()->rowCount(); ++i) {
            numbers << QString::number(i);
        }
        EXPECT_EQ(ColumnTexts(List(), kNumberColumn), numbers);
        const int b = RowOf(b_);
        ASSERT_GE(b, 0);
        EXPECT_EQ(List()->item(b, kPasswordColumn)->text(), QStringLiteral("密码乙"));
        if (!refresh.serversAfter.isEmpty()) {
            QStringList servers;
            for (int i = 0; i < Servers()->count(); ++i) {
                servers << Servers()->itemText(i);
            }
            EXPECT_EQ(servers, refresh.serversAfter);
            EXPECT_EQ(Servers()->currentIndex(), -1);
        }
    }
}

// Each button empties its own table and no other, says so, and leaves the list and the company
// combo box as they are (the list empties with the record table); an already empty table is
// emptied again just as well. New records are numbered from 1 again.
TEST_F(RecordDeletionTest, EmptyingOneTableLeavesTheOther) {
    const struct {
        const char* button;
        const char* message;
        const char* emptied;
        const char* kept;
        bool listEmptied;
    } cases[] = {
        {"按钮_清空数据", "清空账号管理信息成功！", "ceshi1.r_info", "ceshi1.login_record", true},
        {"按钮_清空数据1", "清空登录信息成功！", "ceshi1.login_record", "ceshi1.r_info", false},
    };
    for (const auto& emptying : cases) {
        SCOPED_TRACE(emptying.button);
        StartOver();
        PickCompany("全部");
        const std::vector<QStringList> listed = Rows(List());
        const std::string count = "select count(*) from ";
        const std::int64_t kept = admin_.Count(count + emptying.kept);
        ASSERT_GT(admin_.Count(count + emptying.emptied), 0);
        ASSERT_GT(kept, 0);

        ClickOnSettingsPage(emptying.button);
        ClickOnSettingsPage(emptying.button);
        EXPECT_EQ(messages_.shown, std::vector<QString>(2, QString::fromUtf8(emptying.message)));
        EXPECT_EQ(admin_.Count(count + emptying.emptied), 0);
        EXPECT_EQ(admin_.Count(count + emptying.kept), kept);
        EXPECT_EQ(Rows(List()), emptying.listEmptied ? std::vector<QStringList>() : listed);
        EXPECT_EQ(Companies()->count(), 3);
        if (emptying.listEmptied) {
            EXPECT_EQ(AddRecord("腾讯", "一区", "丁", "p", "r", "2015-03-10", ""), "1");
        }
    }
}

// When the deletion of the rows does not run, the buttons say that it failed, the table keeps its
// rows, and once the message is closed the list is refreshed by the company filter: it shows
// the records as they are, one that another session added while the message was up among them,
// or nothing when the connection is gone.
TEST_F(RecordDeletionTest, EmptyingFailsWithoutAWorkingConnection) {
    const struct {
        const char* name;
        std::function<void(RecordDeletionTest&)> breakConnection;
        bool listsAgain;
    } cases[] = {
        {"no connection",
         [](RecordDeletionTest& t) {
             testsupport::DestroyWindow(t.window_.data());
             t.window_ = new MainWindow(testsupport::ToNothing());
             t.window_->show();
             t.window_->Start();
             ASSERT_EQ(t.messages_.shown, std::vector<QString>{QStringLiteral("连接数据库失败！")});
             t.messages_.shown.clear();
         },
         false},
        {"connection closed", [](RecordDeletionTest&) { DbClose(DbConnection); }, false},
        {"connection lost, and no new one let in",
         [](RecordDeletionTest& t) {
             const std::string id = t.admin_.Scalar(
                 "select id from information_schema.processlist where user='kobrit'");
             ADMIN_RUN(t.admin_, "alter user 'kobrit'@'127.0.0.1' account lock");
             ADMIN_RUN(t.admin_, "kill connection " + id);
         },
         false},
        {"statement refused",
         [](RecordDeletionTest& t) {
             ADMIN_RUN(t.admin_,
                       "revoke delete on ceshi1.r_info from 'kobrit'@'127.0.0.1';"
                       "revoke delete on ceshi1.login_record from 'kobrit'@'127.0.0.1'");
         },
         true},
    };
    const struct {
        const char* button;
        const char* message;
        const char* table;
    } buttons[] = {
        {"按钮_清空数据", "清空账号管理信息失败！", "ceshi1.r_info"},
        {"按钮_清空数据1", "清空登录信息失败！", "ceshi1.login_record"},
    };
    for (const auto& failure : cases) {
        for (const auto& button : buttons) {
            SCOPED_TRACE(std::string(failure.name) + ", " + button.button);
            StartOver();
            const std::string count = std::string("select count(*) from ") + button.table;
            const std::int64_t rows = admin_.Count(count);
            ASSERT_GT(rows, 0);
            PickCompany("全部");
            ASSERT_NO_FATAL_FAILURE(failure.breakConnection(*this));
            std::string added;
            messages_.whileShown = [&](const QString&) {
                EXPECT_EQ(admin_.Count(count), rows);
                added = AddRecord("网易", "四区", "丁", "密码丁", "信息丁", "2015-03-10", "");
            };
            ClickOnSettingsPage(button.button);
            messages_.whileShown = nullptr;
            EXPECT_EQ(messages_.shown, std::vector<QString>{QString::fromUtf8(button.message)});
            EXPECT_EQ(admin_.Count(count), rows + (std::string(button.table) == "ceshi1.r_info"));
            if (failure.listsAgain) {
                EXPECT_EQ(SortedAccounts(), QStringList({"丁", "丙", "乙", "甲"}));
                ASSERT_GE(RowOf(added), 0);
                EXPECT_EQ(List()->item(RowOf(added), kPasswordColumn)->text(),
                          QStringLiteral("密码丁"));
            } else {
                EXPECT_EQ(List()->rowCount(), 0);
            }
        }
    }
    testsupport::ResetAccountDatabase(admin_);  // the program's account as it was
}

// With no company picked (the list filled by the range of dates) there is no filter to refresh
// the list by after a failed emptying: it stays as it was. Nothing was removed, so every row
// still stands for the record it showed.
TEST_F(RecordDeletionTest, AFailedEmptyingWithNoCompanyPickedLeavesTheList) {
    ListMarch();
    const std::vector<QStringList> listed = Rows(List());
    ASSERT_EQ(listed.size(), 3u);
    ADMIN_RUN(admin_,
              "revoke delete on ceshi1.r_info from 'kobrit'@'127.0.0.1';"
              "revoke delete on ceshi1.login_record from 'kobrit'@'127.0.0.1'");
    for (const char* button : {"按钮_清空数据", "按钮_清空数据1"}) {
        SCOPED_TRACE(button);
        messages_.shown.clear();
        ClickOnSettingsPage(button);
        EXPECT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(Rows(List()), listed);
    }
    EXPECT_EQ(Records(), 3);
    testsupport::ResetAccountDatabase(admin_);  // the program's account as it was
}

}  // namespace
