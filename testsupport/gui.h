#pragma once
// What the tests of the windows share: recorded messages in place of message boxes, controls
// found by their names, and a main window signed in on the private test server.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/main_window.h"
#include "testsupport/test_server.h"

class QComboBox;
class QMenu;
class QTableWidget;

// Texts in test failures as UTF-8 rather than as arrays of 16-bit units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace testsupport {

// Records the texts of the messages instead of showing them, for as long as it lives.
class MessageRecorder {
  public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<QString> shown;
    // Runs when a message is shown, after it has been recorded: the moment the user would be
    // reading it.
    std::function<void(const QString&)> whileShown;
};

// Records the exit code instead of ending the process, for as long as it lives. Without one,
// ending the process in a window test fails the test and returns instead.
class ProcessEndRecorder {
  public:
    ProcessEndRecorder();
    ~ProcessEndRecorder();
    ProcessEndRecorder(const ProcessEndRecorder&) = delete;
    ProcessEndRecorder& operator=(const ProcessEndRecorder&) = delete;

    std::optional<int> exitCode;
};

// The control of that type and objectName under `root`; fails the test when there is none.
template <typename Control>
Control* Find(const QWidget* root, const char* name) {
    auto* control = root->findChild<Control*>(QString::fromUtf8(name));
    EXPECT_NE(control, nullptr) << "no control " << name;
    return control;
}

// Picks item `index` of a combo box as the user does: opens its drop-down list and clicks the
// item there. The combo box then says that an item was picked, even the one already shown.
void PickItem(QComboBox* combo, int index);

// The texts of a list's cells, row by row; a cell without an item reads as "<none>".
std::vector<QStringList> Rows(const QTableWidget* list);
// The texts of one column, top to bottom.
QStringList ColumnTexts(const QTableWidget* list, int column);

// The name a screen reader hears for the control.
QString AccessibleName(QWidget* control);
// The widget a screen reader announces as the control's label, if any.
QWidget* AccessibleLabel(QWidget* control);

// The program's settings aimed at the private test server, at another port of this machine,
// or at a port nothing listens on.
ConnectionSettings ToTestServer();
ConnectionSettings ToServerAt(int port);
ConnectionSettings ToNothing();

// Closes and destroys a window if it still exists.
void DestroyWindow(QPointer<QWidget> window);

// A fresh account database and a main window started on it, shown offscreen, with messages
// recorded. The database connection is closed and forgotten at the end of each test.
class SignedInTest : public ::testing::Test {
  protected:
    // On the test server that scripts/test shares among the tests.
    SignedInTest();
    // On another server: the program connects to `port`, the administrator over `socket`.
    SignedInTest(int port, const std::string& socket);

    void SetUp() override;
    void TearDown() override;

    // Inserts a record of `owner` as the administrator: texts are UTF-8 and stored as GBK;
    // the password and registration info are enciphered as the program does. Returns its r_id.
    std::string AddRecord(const std::string& company, const std::string& server,
                          const std::string& account, const std::string& password,
                          const std::string& regInfo, const std::string& date,
                          const std::string& remark, const std::string& owner = "admin");

    // A new main window on the test server, started, and the one this fixture watches.
    void OpenMainWindow();
    // The watched window destroyed (its connection closed) and a new one started: the company
    // combo box, filled only at start-up, then lists the companies added since.
    void ReopenMainWindow();
    // The controls of the window's account page, as the handlers receive them.
    AccountListControls ListControls();

    // Presses the right mouse button over `row` of the account list, as the user does to delete
    // it, and returns the menu that popped up (null when none did).
    QMenu* RightPressRow(int row);
    // The same at a place of the list's viewport, whether a row is there or not.
    QMenu* RightPressAt(const QPoint& place);
    // Clicks the menu's item "删除选中".
    void ChooseDelete(QMenu* menu);

  public:
    // The account page's controls, found by their names; table-driven tests reach them too.
    QComboBox* Companies() { return Find<QComboBox>("组合框_科技公司"); }
    QComboBox* Servers() { return Find<QComboBox>("组合框_服务器"); }
    QDateEdit* StartDate() { return Find<QDateEdit>("日期框_开始日期"); }
    QDateEdit* EndDate() { return Find<QDateEdit>("日期框_结束日期"); }
    QTableWidget* List() { return Find<QTableWidget>("超级列表框_信息管理"); }

    // The user picks the item with this text from the company or the server combo box's list.
    void PickCompany(const char* text);
    void PickServer(const char* text);

  protected:
    template <typename Control>
    Control* Find(const char* name) {
        return testsupport::Find<Control>(window_.data(), name);
    }

    int serverPort_;
    AdminSession admin_;
    MessageRecorder messages_;
    QPointer<MainWindow> window_;
};

}  // namespace testsupport
