// The account list's filters against the private test server, through the main window's real
// controls.

#include "list/account_list.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTest>

#include "testsupport/gui.h"

namespace {

using testsupport::Gbk;

class AccountListTest : public testsupport::SignedInTest {
  protected:
    QComboBox* Companies() { return Find<QComboBox>("组合框_科技公司"); }
    QTableWidget* List() { return Find<QTableWidget>("超级列表框_信息管理"); }

    // Picks item `index` of a combo box as the user does, through its list.
    void Pick(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    QStringList Row(int row) {
        QStringList cells;
        for (int column = 0; column < List()->columnCount(); ++column) {
            const QTableWidgetItem* cell = List()->item(row, column);
            cells << (cell != nullptr ? cell->text() : QStringLiteral("<none>"));
        }
        return cells;
    }
};

TEST_F(AccountListTest, AllListsTheRecordsDeciphered) {
    const std::string id = AddRecord("腾讯", "一区", "账号1", "密码'1", "注册\r\n信息", "2015-03-07", "备注");
    AddRecord("other", "s", "a", "p", "r", "2015-03-07", "", "someone else");
    window_->close();
    testsupport::DestroyWindow(window_.data());
    OpenMainWindow();
    ASSERT_EQ(Companies()->count(), 2);
    EXPECT_EQ(Companies()->currentIndex(), -1);
    Pick(Companies(), 0);
    ASSERT_EQ(List()->rowCount(), 1);
    EXPECT_EQ(Row(0), QStringList({"1", "腾讯", "一区", "账号1", "密码'1", "注册\r\n信息",
                                   "2015-03-07", "备注", QString::fromStdString(id)}));
}

}  // namespace
