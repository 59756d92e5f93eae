// The account list's filters against the private test server, through the main window's real
// controls. Items are picked as the user picks them, by clicking them in the drop-down list;
// dates are changed by the user with the keyboard and by the program with setDate.

#include "list/account_list.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <algorithm>

#include "testsupport/gui.h"

namespace {

using testsupport::ColumnTexts;
using testsupport::Gbk;
using testsupport::PickItem;
using testsupport::Rows;

class AccountListTest : public testsupport::SignedInTest {
  protected:
    // The user steps a date box's day with the arrow keys until it shows `date` (same month).
    static void StepDay(QDateEdit* box, const QDate& date) {
        box->setCurrentSection(QDateTimeEdit::DaySection);
        while (box->date() < date) {
            QTest::keyClick(box, Qt::Key_Up);
        }
        while (box->date() > date) {
            QTest::keyClick(box, Qt::Key_Down);
        }
    }
    // The dates from `start` to `end` listed as the user does: the start date set, then the end
    // date changed by the user.
    void ListDateRange(const QDate& start, const QDate& end) {
        StartDate()->setDate(start);
        EndDate()->setDate(end.addDays(end.day() > 1 ? -1 : 1));
        StepDay(EndDate(), end);
    }
    // The accounts listed, sorted: the list statements give no order.
    QStringList SortedAccounts() {
        QStringList accounts = ColumnTexts(List(), kAccountColumn);
        accounts.sort();
        return accounts;
    }
};

TEST_F(AccountListTest, AllListsTheRecordsDeciphered) {
    const std::string id = AddRecord("腾讯", "一区", "账号1", "密码'1", "注册\r\n信息", "2015-03-07", "备注");
    AddRecord("other", "s", "a", "p", "r", "2015-03-07", "", "someone else");
    ReopenMainWindow();
    ASSERT_EQ(Companies()->count(), 2);
    EXPECT_EQ(Companies()->currentIndex(), -1);
    PickItem(Companies(), 0);
    ASSERT_EQ(List()->rowCount(), 1);
    EXPECT_EQ(Rows(List()).front(),
              QStringList({"1", "腾讯", "一区", "账号1", "密码'1", "注册\r\n信息", "2015-03-07",
                           "备注", QString::fromStdString(id)}));
}

// "全部" alone with no records; picking it again reloads, also when that empties the list.
TEST_F(AccountListTest, AllIsTheOnlyItemWithoutRecordsAndEachPickReloads) {
    ASSERT_EQ(Companies()->count(), 1);
    EXPECT_EQ(Companies()->itemText(0), QStringLiteral("全部"));
    PickItem(Companies(), 0);
    EXPECT_EQ(List()->rowCount(), 0);

    AddRecord("腾讯", "一区", "甲", "p", "r", "2015-03-07", "");
    PickItem(Companies(), 0);
    EXPECT_EQ(ColumnTexts(List(), kAccountColumn), QStringList({"甲"}));
    EXPECT_EQ(Companies()->count(), 1) << "the companies are read at start-up only";

    ADMIN_RUN(admin_, "delete from ceshi1.r_info");
    PickItem(Companies(), 0);
    EXPECT_EQ(List()->rowCount(), 0);
}

TEST_F(AccountListTest, AtMostAHundredRowsNumberedFromOne) {
    for (int i = 1; i <= 150; ++i) {
        const std::string n = std::to_string(i);
        AddRecord("腾讯", "一区", "a" + n, "p" + n, "r" + n, "2015-03-07", "");
    }
    ReopenMainWindow();
    PickCompany("全部");
    ASSERT_EQ(List()->rowCount(), 100);
    QStringList numbers;
    for (int i = 1; i <= 100; ++i) {
        numbers << QString::number(i);
    }
    EXPECT_EQ(ColumnTexts(List(), kNumberColumn), numbers);
    QStringList firstHundred;
    for (const std::string& id : admin_.Column("select r_id from ceshi1.r_info where "
                                               "r_user='admin' limit 0,100")) {
        firstHundred << QString::fromStdString(id);
    }
    EXPECT_EQ(ColumnTexts(List(), kIdColumn), firstHundred) << "the first 100, as the database "
                                                               "gives them";
    for (int row = 0; row < List()->rowCount(); ++row) {
        const QString n = List()->item(row, kAccountColumn)->text().mid(1);
        ASSERT_EQ(List()->item(row, kPasswordColumn)->text(), "p" + n);
        ASSERT_EQ(List()->item(row, kRegInfoColumn)->text(), "r" + n);
    }
}

TEST_F(AccountListTest, PickingTheItemShownAgainReloads) {
    AddRecord("腾讯", "一区", "甲", "p", "r", "2015-03-07", "");
    ReopenMainWindow();
    PickCompany("腾讯");
    EXPECT_EQ(SortedAccounts(), QStringList({"甲"}));
    AddRecord("腾讯", "一区", "乙", "p", "r", "2015-03-07", "");
    PickCompany("腾讯");
    EXPECT_EQ(SortedAccounts(), QStringList({"乙", "甲"}));

    PickServer("一区");
    AddRecord("腾讯", "一区", "丙", "p", "r", "2015-03-07", "");
    PickServer("一区");
    EXPECT_EQ(SortedAccounts(), QStringList({"丙", "乙", "甲"}));
}

// A company refills the server combo box: the empty item first, then the company's servers,
// an empty server among them as a second empty item; nothing selected, a server picked before
// dropped. "全部" leaves the server items alone.
TEST_F(AccountListTest, ACompanyRefillsTheServers) {
    AddRecord("腾讯", "一区", "甲", "p", "r", "2015-03-07", "");
    AddRecord("腾讯", "二区", "乙", "p", "r", "2015-03-07", "");
    AddRecord("腾讯", "", "丙", "p", "r", "2015-03-07", "");
    AddRecord("腾讯", "一区", "丁", "p", "r", "2015-03-07", "");
    AddRecord("网易", "三区", "戊", "p", "r", "2015-03-07", "");
    AddRecord("腾讯", "四区", "己", "p", "r", "2015-03-07", "", "someone else");
    ReopenMainWindow();
    EXPECT_EQ(Servers()->count(), 0);

    PickCompany("腾讯");
    QStringList servers;
    for (int i = 0; i < Servers()->count(); ++i) {
        servers << Servers()->itemText(i);
    }
    QStringList expected = {QString()};
    for (const std::string& server :
         admin_.Column("select distinct r_type1 from ceshi1.r_info where r_user='admin' and "
                       "r_type='" +
                       Gbk("腾讯") + "'")) {
        expected << FromGbk(server);
    }
    EXPECT_EQ(servers, expected);
    EXPECT_EQ(servers.count(QString()), 2) << "the empty item and the empty server";
    EXPECT_EQ(Servers()->currentIndex(), -1);
    EXPECT_TRUE(Servers()->currentText().isEmpty());
    EXPECT_EQ(SortedAccounts(), QStringList({"丁", "丙", "乙", "甲"}));

    // The second empty item lists the records whose server is empty.
    PickItem(Servers(), static_cast<int>(servers.lastIndexOf(QString())));
    EXPECT_EQ(SortedAccounts(), QStringList({"丙"}));

    PickServer("一区");
    PickCompany("网易");
    EXPECT_EQ(Servers()->count(), 2);
    EXPECT_EQ(Servers()->itemText(1), QStringLiteral("三区"));
    EXPECT_EQ(Servers()->currentIndex(), -1);
    EXPECT_EQ(SortedAccounts(), QStringList({"戊"}));

    PickCompany("全部");
    EXPECT_EQ(Servers()->count(), 2);
    EXPECT_EQ(Servers()->itemText(1), QStringLiteral("三区"));
    // A server picked now goes with the company text "全部", which no record has.
    PickServer("三区");
    EXPECT_EQ(List()->rowCount(), 0);
}

TEST_F(AccountListTest, TheEmptyServerItemListsTheWholeCompanyDeciphered) {
    const std::string first = AddRecord("腾讯", "一区", "甲", "密码甲", "信息甲", "2015-03-07", "");
    const std::string second =
        AddRecord("腾讯", "二区", "乙", "密码乙", "信息乙", "2015-03-08", "");
    AddRecord("网易", "一区", "丙", "密码丙", "信息丙", "2015-03-09", "");
    ReopenMainWindow();
    PickCompany("腾讯");
    PickServer("一区");
    EXPECT_EQ(SortedAccounts(), QStringList({"甲"}));

    PickItem(Servers(), 0);
    std::vector<QStringList> rows = Rows(List());
    std::sort(rows.begin(), rows.end(),
              [](const QStringList& a, const QStringList& b) { return a[8] < b[8]; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mid(1), QStringList({"腾讯", "一区", "甲", "密码甲", "信息甲", "2015-03-07",
                                           "", QString::fromStdString(first)}));
    EXPECT_EQ(rows[1].mid(1), QStringList({"腾讯", "二区", "乙", "密码乙", "信息乙", "2015-03-08",
                                           "", QString::fromStdString(second)}));
    EXPECT_EQ(Servers()->currentIndex(), -1) << "the company filter refilled the servers";
}

// Both ends of the range are included; a range that ends before it starts lists nothing.
TEST_F(AccountListTest, TheDateRangeIncludesBothEnds) {
    AddRecord("腾讯", "一区", "d06", "p06", "r06", "2015-03-06", "");
    AddRecord("腾讯", "一区", "d07", "p07", "r07", "2015-03-07", "");
    AddRecord("网易", "二区", "d08", "p08", "r08", "2015-03-08", "");
    AddRecord("网易", "二区", "d09", "p09", "r09", "2015-03-09", "");
    AddRecord("网易", "二区", "x08", "p", "r", "2015-03-08", "", "someone else");
    const struct {
        QDate start;
        QDate end;
        QStringList accounts;
    } cases[] = {
        {{2015, 3, 7}, {2015, 3, 8}, {"d07", "d08"}},
        {{2015, 3, 7}, {2015, 3, 7}, {"d07"}},
        {{2015, 3, 1}, {2015, 3, 31}, {"d06", "d07", "d08", "d09"}},
        {{2015, 3, 8}, {2015, 3, 7}, {}},
        {{2014, 3, 6}, {2014, 3, 9}, {}},
    };
    for (const auto& range : cases) {
        SCOPED_TRACE((range.start.toString(Qt::ISODate) + " to " + range.end.toString(Qt::ISODate))
                         .toStdString());
        ListDateRange(range.start, range.end);
        EXPECT_EQ(SortedAccounts(), range.accounts);
        for (int row = 0; row < List()->rowCount(); ++row) {
            const QString day = List()->item(row, kAccountColumn)->text().mid(1);
            EXPECT_EQ(List()->item(row, kPasswordColumn)->text(), "p" + day);
            EXPECT_EQ(List()->item(row, kRegInfoColumn)->text(), "r" + day);
        }
    }
}

// The start date has no handler, and a date the program sets is not the user's change; the
// start date in force is read at the next change of the end date.
TEST_F(AccountListTest, OnlyTheUsersChangeOfTheEndDateReloads) {
    AddRecord("腾讯", "一区", "d06", "p", "r", "2015-03-06", "");
    AddRecord("腾讯", "一区", "d07", "p", "r", "2015-03-07", "");
    AddRecord("腾讯", "一区", "d08", "p", "r", "2015-03-08", "");
    ListDateRange({2015, 3, 6}, {2015, 3, 7});
    const std::vector<QStringList> listed = Rows(List());
    ASSERT_EQ(SortedAccounts(), QStringList({"d06", "d07"}));

    testsupport::StatementLog log(admin_);
    StepDay(StartDate(), {2015, 3, 7});
    EndDate()->setDate({2015, 3, 9});
    EXPECT_TRUE(log.ProgramStatements().empty());
    EXPECT_EQ(Rows(List()), listed);

    StepDay(EndDate(), {2015, 3, 8});
    EXPECT_EQ(SortedAccounts(), QStringList({"d07", "d08"}));
}

TEST_F(AccountListTest, NullValuesShowAsEmptyCells) {
    ADMIN_RUN(admin_, "insert into ceshi1.r_info(r_user,r_type) values('admin','a')");
    const std::string id = admin_.Scalar("select last_insert_id()");
    ADMIN_RUN(admin_, "insert into ceshi1.r_info(r_user) values('admin')");
    ReopenMainWindow();
    ASSERT_EQ(Companies()->count(), 3);
    EXPECT_TRUE(Companies()->findText(QString()) > 0) << "a NULL company is an empty item";

    PickCompany("a");
    EXPECT_EQ(Rows(List()), std::vector<QStringList>(
                                {{"1", "a", "", "", "", "", "", "", QString::fromStdString(id)}}));
}

// The refresh with nothing selected in the company combo box reloads nothing: the rows stay
// exactly as they are, deciphered cells included, although the database has changed.
TEST_F(AccountListTest, TheRefreshWithNothingSelectedLeavesTheList) {
    AddRecord("腾讯", "一区", "甲", "密码", "信息", "2015-03-07", "备注");
    ListDateRange({2015, 3, 1}, {2015, 3, 9});
    const std::vector<QStringList> listed = Rows(List());
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(listed.front()[kPasswordColumn], QStringLiteral("密码"));
    AddRecord("腾讯", "一区", "乙", "密码", "信息", "2015-03-07", "");

    ApplyCompanyFilter(ListControls());
    EXPECT_EQ(Rows(List()), listed);
}

// The list's columns and looks.
TEST_F(AccountListTest, NineColumnsWithTheirTitlesWidthsAndAlignments) {
    AddRecord("腾讯", "一区", "甲", "p", "r", "2015-03-07", "");
    AddRecord("网易", "二区", "乙", "p", "r", "2015-03-08", "");
    ReopenMainWindow();
    PickCompany("全部");
    QTableWidget* list = List();
    const struct {
        const char* title;
        int width;
        Qt::Alignment alignment;
    } columns[] = {
        {"序号", 50, Qt::AlignLeft},        {"科技公司", 80, Qt::AlignHCenter},
        {"服务器", 80, Qt::AlignHCenter},   {"账号", 80, Qt::AlignHCenter},
        {"密码", 80, Qt::AlignHCenter},     {"注册信息", 200, Qt::AlignHCenter},
        {"注册时间", 80, Qt::AlignHCenter}, {"备注", 120, Qt::AlignHCenter},
        {"id", 0, Qt::AlignHCenter},
    };
    ASSERT_EQ(list->columnCount(), 9);
    EXPECT_FALSE(list->horizontalHeader()->isHidden());
    EXPECT_FALSE(list->horizontalHeader()->stretchLastSection());
    for (int column = 0; column < 9; ++column) {
        SCOPED_TRACE(columns[column].title);
        EXPECT_EQ(list->horizontalHeaderItem(column)->text(),
                  QString::fromUtf8(columns[column].title));
        EXPECT_EQ(list->columnWidth(column), columns[column].width);
        EXPECT_FALSE(list->isColumnHidden(column));
        const Qt::Alignment horizontal = Qt::Alignment(
            list->horizontalHeaderItem(column)->textAlignment() & Qt::AlignHorizontal_Mask);
        EXPECT_EQ(horizontal, columns[column].alignment);
        for (int row = 0; row < list->rowCount(); ++row) {
            EXPECT_EQ(
                Qt::Alignment(list->item(row, column)->textAlignment() & Qt::AlignHorizontal_Mask),
                columns[column].alignment);
            EXPECT_FALSE(list->item(row, column)->flags() & Qt::ItemIsEditable);
        }
    }
    EXPECT_TRUE(list->verticalHeader()->isHidden());
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_EQ(list->palette().color(QPalette::Inactive, QPalette::Highlight),
              list->palette().color(QPalette::Inactive, QPalette::Base))
        << "no selection drawn without the focus";
}

// A click selects the whole row, one row at most; nothing edits a cell in place or sorts the
// rows; and after each fill no row is selected.
TEST_F(AccountListTest, RowsAreSelectedWholeButNeitherEditedNorSorted) {
    AddRecord("腾讯", "一区", "甲", "p", "r", "2015-03-07", "");
    AddRecord("网易", "二区", "乙", "p", "r", "2015-03-08", "");
    ReopenMainWindow();
    PickCompany("全部");
    QTableWidget* list = List();
    const std::vector<QStringList> listed = Rows(list);
    ASSERT_EQ(listed.size(), 2u);
    const auto click = [list](int row, int column, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys,
                          list->visualItemRect(list->item(row, column)).center());
    };

    click(1, kAccountColumn);
    EXPECT_EQ(list->selectedItems().size(), 9);
    click(0, kRemarkColumn, Qt::ControlModifier);
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedRows().front().row(), 0);

    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    QTest::keyClicks(list, "x");
    QTest::keyClick(list->focusWidget(), Qt::Key_Return);
    // Clicked twice, the title would sort the rows one way and then the other.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(
            list->horizontalHeader()->viewport(), Qt::LeftButton, {},
            QPoint(list->horizontalHeader()->sectionViewportPosition(kAccountColumn) + 10,
                   list->horizontalHeader()->height() / 2));
        EXPECT_EQ(Rows(list), listed);
    }

    PickCompany("全部");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
}

}  // namespace
