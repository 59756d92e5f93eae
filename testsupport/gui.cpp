/*
 * Implements the helpers that window tests share. MessageRecorder and ProcessEndRecorder each
 * install a process-wide sink in their constructor and reset it in their destructor, so a test
 * sees texts and exit codes instead of dialogs and a process exit. PickItem, RightPressAt and
 * ChooseDelete drive controls with real mouse events. SignedInTest resets the account database,
 * then opens and starts a MainWindow. Its TearDown destroys the window before it closes
 * DbConnection.
 */
#include "testsupport/gui.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>

#include "app/process_end.h"
#include "cipher/field_cipher.h"
#include "db/db.h"
#include "ui/message_box.h"

namespace testsupport {

MessageRecorder::MessageRecorder() {
    // The sink captures this, so the recorder must outlive every message shown while it is
    // installed. The text is appended before whileShown runs, so the callback finds its own text
    // as the last entry of shown.
    SetMessageSink([this](const QString& text) {
        shown.push_back(text);
        if (whileShown) {
            whileShown(text);
        }
    });
}

// The destructor clears the sink rather than restoring an earlier one.
MessageRecorder::~MessageRecorder() { SetMessageSink(nullptr); }

namespace {

// Outside a ProcessEndRecorder, a window test that ends the process is a failure: exiting
// would end the test binary with the program's code 0, which reads as a pass.
void FailOnProcessEnd(int exitCode) {
    ADD_FAILURE() << "the program ended the process with exit code " << exitCode
                  << " (a failed sign-in?)";
}

// This runs when the test binary loads, so FailOnProcessEnd is the sink before any test starts.
// The bool exists only to make the lambda run.
[[maybe_unused]] const bool kProcessEndGuarded = [] {
    SetProcessEndSink(FailOnProcessEnd);
    return true;
}();

}  // namespace

ProcessEndRecorder::ProcessEndRecorder() {
    SetProcessEndSink([this](int code) { exitCode = code; });
}

// This restores the failing sink, not whichever sink was installed before, so recorders are not
// meant to be nested.
ProcessEndRecorder::~ProcessEndRecorder() { SetProcessEndSink(FailOnProcessEnd); }

void PickItem(QComboBox* combo, int index) {
    ASSERT_LT(index, combo->count());
    // The spy is attached before the popup opens, so an activation caused by the click is counted.
    QSignalSpy picked(combo, &QComboBox::activated);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible()) << "the drop-down list did not open";
    const QRect item = view->visualRect(view->model()->index(index, combo->modelColumn()));
    // An item scrolled out of the viewport would make the click land elsewhere, so the test stops
    // here instead.
    ASSERT_TRUE(view->viewport()->rect().contains(item.center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_FALSE(view->isVisible()) << "the drop-down list stayed open";
    // What the pick runs may refill the combo box, so its current index is not looked at.
    ASSERT_EQ(picked.count(), 1);
    // The first argument of activated is the index that was picked.
    EXPECT_EQ(picked.front().front().toInt(), index);
}

std::vector<QStringList> Rows(const QTableWidget* list) {
    std::vector<QStringList> rows;
    for (int row = 0; row < list->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column) {
            const QTableWidgetItem* cell = list->item(row, column);
            cells << (cell != nullptr ? cell->text() : QStringLiteral("<none>"));
        }
        rows.push_back(cells);
    }
    return rows;
}

QStringList ColumnTexts(const QTableWidget* list, int column) {
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row) {
        const QTableWidgetItem* cell = list->item(row, column);
        texts << (cell != nullptr ? cell->text() : QStringLiteral("<none>"));
    }
    return texts;
}

QString AccessibleName(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    // A control without an accessible interface reads the same as one with an empty name.
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

QWidget* AccessibleLabel(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (accessible == nullptr) {
        return nullptr;
    }
    // The first relation that has an object decides the result. If that object is not a widget,
    // qobject_cast gives null.
    for (const auto& [other, relation] : accessible->relations(QAccessible::Label)) {
        if (other != nullptr && other->object() != nullptr) {
            return qobject_cast<QWidget*>(other->object());
        }
    }
    return nullptr;
}

ConnectionSettings ToTestServer() { return ToServerAt(ServerPort()); }

ConnectionSettings ToServerAt(int port) {
    ConnectionSettings settings = BuiltInConnection();
    settings.port = port;
    return settings;
}

ConnectionSettings ToNothing() {
    // Listening on port 0 gets a free loopback port. The probe closes when it goes out of scope,
    // so nothing listens there afterwards unless another process takes the port.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    ConnectionSettings settings = BuiltInConnection();
    settings.port = probe.serverPort();
    return settings;  // the probe stops listening here
}

void DestroyWindow(QPointer<QWidget> window) {
    if (!window.isNull()) {
        window->close();
    }
    // A close that scheduled deleteLater is carried out here, which nulls the QPointer. Deleting
    // its null data is then a no-op, so the window is never deleted twice.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window.data();
}

// The shared server's administrator as AdminSession reaches it: over the socket, or over TCP
// where the test command says so (Windows test programs).
SignedInTest::SignedInTest() : serverPort_(ServerPort()) {}

// This overload passes the socket to admin_, while the program connects to port.
SignedInTest::SignedInTest(int port, const std::string& socket)
    : serverPort_(port), admin_(socket) {}

void SignedInTest::SetUp() {
    ResetAccountDatabase(admin_);
    OpenMainWindow();
}

void SignedInTest::TearDown() {
    // The window goes first, then the connection that its start opened.
    DestroyWindow(window_.data());
    DbClose(DbConnection);
    DbConnection = nullptr;
}

void SignedInTest::OpenMainWindow() {
    window_ = new MainWindow(ToServerAt(serverPort_));
    window_->show();
    // The asserts require that Start left DbConnection open and that no message was shown; if one
    // was, the first recorded text becomes the failure message.
    window_->Start();
    ASSERT_NE(DbConnection, nullptr);
    ASSERT_TRUE(messages_.shown.empty()) << messages_.shown.front().toStdString();
}

void SignedInTest::PickCompany(const char* text) {
    // findText needs the whole text to match. A result of -1 fails the test before any click is
    // made.
    const int index = Companies()->findText(QString::fromUtf8(text));
    ASSERT_GE(index, 0) << "no company " << text;
    PickItem(Companies(), index);
}

void SignedInTest::PickServer(const char* text) {
    const int index = Servers()->findText(QString::fromUtf8(text));
    ASSERT_GE(index, 0) << "no server " << text;
    PickItem(Servers(), index);
}

void SignedInTest::ReopenMainWindow() {
    DestroyWindow(window_.data());
    OpenMainWindow();
}

AccountListControls SignedInTest::ListControls() {
    return {Find<QComboBox>("组合框_科技公司"), Find<QComboBox>("组合框_服务器"),
            Find<QDateEdit>("日期框_开始日期"), Find<QDateEdit>("日期框_结束日期"),
            Find<QTableWidget>("超级列表框_信息管理")};
}

QMenu* SignedInTest::RightPressRow(int row) {
    auto* list = Find<QTableWidget>("超级列表框_信息管理");
    // The press goes to the centre of the row's cell in kCompanyColumn.
    return RightPressAt(list->visualItemRect(list->item(row, kCompanyColumn)).center());
}

QMenu* SignedInTest::RightPressAt(const QPoint& place) {
    auto* list = Find<QTableWidget>("超级列表框_信息管理");
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, place);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, place);
    // The result is null when no popup is active or when the popup is not a QMenu.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void SignedInTest::ChooseDelete(QMenu* menu) {
    ASSERT_NE(menu, nullptr) << "no menu popped up";
    // The item is looked up by its objectName and clicked at the centre of its geometry.
    QAction* item = menu->findChild<QAction*>(QStringLiteral("删除选中"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    EXPECT_FALSE(menu->isVisible());
}

std::string SignedInTest::AddRecord(const std::string& company, const std::string& server,
                                    const std::string& account, const std::string& password,
                                    const std::string& regInfo, const std::string& date,
                                    const std::string& remark, const std::string& owner) {
    const auto literal = [this](const std::string& text) {
        // Escaping can at most double each byte, plus a terminator, so 2n+1 bytes are enough. The
        // buffer is then cut to the length that Escape returns.
        std::string escaped(text.size() * 2 + 1, '\0');
        escaped.resize(admin_.Escape(text, escaped.data()));
        return "'" + escaped + "'";
    };
    // Texts are converted to GBK, and the password and registration info are enciphered with their
    // field keys before escaping. The date is stored as given.
    const std::string insert =
        "insert into ceshi1.r_info(r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar) "
        "values(" +
        literal(owner) + "," + literal(Gbk(company)) + "," + literal(Gbk(server)) + "," +
        literal(Gbk(account)) + "," + literal(EncryptField(Gbk(password), PasswordFieldKey)) + "," +
        literal(EncryptField(Gbk(regInfo), RegInfoFieldKey)) + "," + literal(date) + "," +
        literal(Gbk(remark)) + ")";
    EXPECT_TRUE(admin_.Run(insert)) << admin_.Error();
    // last_insert_id on the same administrator session gives this insert's r_id, returned as text.
    return admin_.Scalar("select last_insert_id()");
}

}  // namespace testsupport
