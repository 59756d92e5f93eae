/*
 * Drives the account editor in tests the way a user would: keys and input-method text typed into
 * its controls, items picked from an open drop-down list, clicks on buttons and on rows of the
 * main window's list. Typed holds the input as UTF-8, and AsShown turns it into a Shown, the seven
 * values the editor's controls display, so that it can be compared with ShownInEditor. Stored and
 * Table read rows of ceshi1.r_info back through the admin connection, so a save can be checked by
 * what the database holds. RecordsTest adds four records before each test and then opens the main
 * window again.
 */
#include "editor/tests/editor_test_support.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <ostream>

namespace editortest {

namespace {

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A multi-line box's text as typed, lines separated by '\n'. toPlainText would also make a
// no-break space a blank.
QString BoxText(const QPlainTextEdit* box) {
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace

// Each character becomes the event that would produce it: '\n' becomes a Return key, printable
// ASCII becomes its own key, and anything else becomes a text-only event. For example, "a\n中"
// gives the key 'a', then Return, then an event carrying "中" with no key.
void TypeKeys(QWidget* target, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(target, Qt::Key_Return);
        } else if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            // What an input method delivers: the text, with no key of its own. A character
            // outside the Basic Multilingual Plane comes as its two halves at once.
            const qsizetype units = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, text.mid(i, units),
                                Qt::NoModifier);
            // Skips the low half already sent. With units 1 this adds nothing.
            i += units - 1;
        }
    }
}

bool Shown::operator==(const Shown& other) const {
    return company == other.company && server == other.server && account == other.account &&
           password == other.password && regInfo == other.regInfo && remark == other.remark &&
           date == other.date;
}

// googletest finds this through the argument's namespace and uses it to print a Shown in failure
// messages.
void PrintTo(const Shown& shown, std::ostream* out) {
    *out << "{" << shown.company.toStdString() << " | " << shown.server.toStdString() << " | "
         << shown.account.toStdString() << " | " << shown.password.toStdString() << " | "
         << shown.regInfo.toStdString() << " | " << shown.remark.toStdString() << " | "
         << shown.date.toString(Qt::ISODate).toStdString() << "}";
}

// Brace initialisation, so the fields must come in the order Shown declares them.
Shown AsShown(const Typed& typed) {
    return {Utf8(typed.company), Utf8(typed.server), Utf8(typed.account), Utf8(typed.password),
            Utf8(typed.regInfo), Utf8(typed.remark), typed.date};
}

// Clicking the item in the open list emits activated, as a real pick does; setCurrentIndex would
// not. A failed ASSERT here returns only from this function.
void PickFromList(QComboBox* combo, int index) {
    ASSERT_LT(index, combo->count());
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible()) << "the drop-down list did not open";
    const QRect item = view->visualRect(view->model()->index(index, combo->modelColumn()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_FALSE(view->isVisible()) << "the pick did not close the drop-down list";
}

void EditorTest::TearDown() {
    testsupport::SignedInTest::TearDown();
    // The editor closed with the main window goes now, before the next test opens one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenEditor(), nullptr) << "the editor outlived the main window";
}

void RecordsTest::SetUp() {
    EditorTest::SetUp();
    // The registration info holds CR LF, the stored form of a line break, so an edit prefill shows
    // it as two lines.
    first_ = AddRecord("腾讯", "一区", "账号1", "密码1", "注册\r\n信息", "2015-03-07", "备注1");
    second_ = AddRecord("网易", "二区", "账号2", "密码2", "注册2", "2016-04-08", "备注2");
    third_ = AddRecord("腾讯", "三区", "账号3", "密码3", "注册3", "2017-05-09", "备注3");
    AddRecord("别人的", "四区", "a", "p", "r", "2018-06-10", "", "someone else");
    testsupport::DestroyWindow(window_.data());
    OpenMainWindow();
}

void EditorTest::ListAll() { PickFromList(Find<QComboBox>("组合框_科技公司"), 0); }

// Column 8 holds the record id as text. The result is -1 when no row matches.
int EditorTest::RowOf(const std::string& id) {
    for (int row = 0; row < List()->rowCount(); ++row) {
        const QTableWidgetItem* cell = List()->item(row, 8);
        if (cell != nullptr && cell->text() == QString::fromStdString(id)) {
            return row;
        }
    }
    return -1;
}

void EditorTest::ClickAdd() {
    QTest::mouseClick(Find<QPushButton>("按钮_添加数据"), Qt::LeftButton);
}

void EditorTest::DoubleClickRow(int row) {
    // The single click selects the row, so the double click opens the editor on a selected row.
    // Column 3 is clicked.
    const QPoint place = List()->visualRect(List()->model()->index(row, 3)).center();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, place);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, place);
}

void EditorTest::DoubleClickBelowTheRows() {
    // The point lies 20 pixels in and 5 above the viewport's bottom. The assertion guards against
    // a list so full that it would hit a row.
    const QPoint place(20, List()->viewport()->height() - 5);
    ASSERT_FALSE(List()->indexAt(place).isValid()) << "the rows reach the bottom of the list";
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, place);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, place);
}

QStringList EditorTest::Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

void EditorTest::Type(const Typed& typed) {
    // Typing into a combo box emits no activated, so the server list is not refilled from the
    // typed company.
    EditorCompanies()->clearEditText();
    TypeKeys(EditorCompanies(), Utf8(typed.company));
    EditorServers()->clearEditText();
    TypeKeys(EditorServers(), Utf8(typed.server));
    const std::pair<const char*, const std::string*> lines[] = {{"编辑框_账号", &typed.account},
                                                                {"编辑框_密码", &typed.password}};
    for (const auto& [name, text] : lines) {
        InEditor<QLineEdit>(name)->clear();
        TypeKeys(InEditor<QLineEdit>(name), Utf8(*text));
    }
    const std::pair<const char*, const std::string*> boxes[] = {{"编辑框_注册信息", &typed.regInfo},
                                                                {"编辑框_备注", &typed.remark}};
    for (const auto& [name, text] : boxes) {
        InEditor<QPlainTextEdit>(name)->clear();
        TypeKeys(InEditor<QPlainTextEdit>(name), Utf8(*text));
    }
    // An invalid date in Typed leaves the date box as it is.
    if (typed.date.isValid()) {
        InEditor<QDateEdit>("日期框_注册时间")->setDate(typed.date);
    }
}

// The multi-line boxes are read with '\n' line breaks, which is how Typed writes them.
Shown EditorTest::ShownInEditor() {
    return {EditorCompanies()->currentText(),
            EditorServers()->currentText(),
            InEditor<QLineEdit>("编辑框_账号")->text(),
            InEditor<QLineEdit>("编辑框_密码")->text(),
            BoxText(InEditor<QPlainTextEdit>("编辑框_注册信息")),
            BoxText(InEditor<QPlainTextEdit>("编辑框_备注")),
            InEditor<QDateEdit>("日期框_注册时间")->date()};
}

void EditorTest::Confirm() {
    QTest::mouseClick(InEditor<QPushButton>("按钮_确定"), Qt::LeftButton);
}

std::string EditorTest::Stored(const std::string& column, const std::string& id) {
    // The id is pasted into the statement as text, so it must be an r_id as it appears in the
    // table.
    return admin_.Scalar("select " + column + " from ceshi1.r_info where r_id=" + id);
}

std::vector<std::string> EditorTest::Table() {
    // Four text columns come back as hex so their stored bytes compare exactly. The enciphered
    // r_pass and r_trat come back as stored. Each row is one '|'-joined string, and rows are
    // ordered by r_id.
    return admin_.Column(
        "select concat_ws('|', r_id, r_user, hex(r_type), hex(r_type1), hex(r_name), r_pass, "
        "r_trat, r_date, hex(r_remar)) from ceshi1.r_info order by r_id");
}

}  // namespace editortest
