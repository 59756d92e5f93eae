// The account editor window: its layout, how it opens from the main window, what it shows in
// each mode, and how it goes with the main window.

#include <QApplication>
#include <QCompleter>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "editor/editor_state.h"
#include "editor/tests/editor_test_support.h"

namespace {

using editortest::AsShown;
using editortest::EditorTest;
using editortest::PickFromList;
using editortest::Shown;
using editortest::Typed;

using EditorWindowTest = EditorTest;

// One control the layout must place: its object name, its geometry within the editor, and the
// caption it shows, or null where no fixed text is checked.
struct Placement {
    const char* name;
    QRect rect;
    const char* text;
};

TEST_F(EditorWindowTest, ItsControlsSitWhereTheLayoutPutsThem) {
    ClickAdd();
    EditorWindow* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isWindow());
    EXPECT_EQ(editor->parentWidget(), nullptr) << "no owner: the main window stays usable";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->isModal());
    // The client area is 450 x 353 while the centred frame below is 456 x 381, so the frame adds 6
    // across and 28 down; changing either size means changing both.
    EXPECT_EQ(editor->size(), QSize(450, 353));
    EXPECT_EQ(editor->minimumSize(), editor->maximumSize()) << "the border is fixed";
    EXPECT_FALSE(editor->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(editor->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(editor->windowFlags() & Qt::WindowCloseButtonHint);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centring uses the primary screen's available geometry, not its full size; on a 1920 x 1040
    // area at the origin the frame sits at ((1920 - 456) / 2, (1040 - 381) / 2) = (732, 329),
    // integer division dropping the half pixel.
    EXPECT_EQ(editor->pos(), QPoint(screen.x() + (screen.width() - 456) / 2,
                                    screen.y() + (screen.height() - 381) / 2))
        << "the 456 x 381 frame is centred";

    // Geometries are relative to the editor, because each control's parent must be the editor
    // itself; texts are given only for labels and buttons.
    const Placement placements[] = {
        {"标签1", {2, 8, 70, 24}, "科技公司："},   {"组合框_科技公司", {74, 10, 96, 20}, nullptr},
        {"标签2", {2, 38, 70, 24}, "服务器："},    {"组合框_服务器", {74, 40, 96, 20}, nullptr},
        {"标签3", {184, 8, 70, 24}, "账号："},     {"编辑框_账号", {258, 8, 184, 24}, nullptr},
        {"标签4", {184, 38, 70, 24}, "密码："},    {"编辑框_密码", {258, 38, 184, 24}, nullptr},
        {"标签5", {2, 122, 70, 24}, "注册信息："}, {"编辑框_注册信息", {74, 68, 367, 148}, nullptr},
        {"标签6", {2, 252, 70, 24}, "备注："},     {"编辑框_备注", {74, 222, 367, 88}, nullptr},
        {"标签7", {2, 320, 70, 24}, "注册时间："}, {"日期框_注册时间", {74, 320, 110, 24}, nullptr},
        {"按钮_确定", {192, 320, 75, 24}, "确定"}, {"按钮_重置", {273, 320, 75, 24}, "重置"},
        {"按钮_取消", {356, 320, 75, 24}, "取消"},
    };
    for (const Placement& placement : placements) {
        SCOPED_TRACE(placement.name);
        // ASSERT ends the whole test at the first control not found by its object name, with that
        // name in the trace.
        QWidget* control = InEditor<QWidget>(placement.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), editor);
        EXPECT_EQ(control->geometry(), placement.rect);
        // Labels and buttons, too, must carry a non-empty accessible name.
        EXPECT_FALSE(testsupport::AccessibleName(control).isEmpty());
        if (placement.text != nullptr) {
            // The table gives a text only for labels and buttons, so one of the two casts matches
            // the control.
            const QString text = qobject_cast<QLabel*>(control)
                                     ? qobject_cast<QLabel*>(control)->text()
                                     : qobject_cast<QPushButton*>(control)->text();
            EXPECT_EQ(text, QString::fromUtf8(placement.text));
        }
    }

    // Each box is announced with the label beside it.
    for (const auto& [label, control] : {std::pair{"标签1", "组合框_科技公司"},
                                         {"标签2", "组合框_服务器"},
                                         {"标签3", "编辑框_账号"},
                                         {"标签4", "编辑框_密码"},
                                         {"标签5", "编辑框_注册信息"},
                                         {"标签6", "编辑框_备注"},
                                         {"标签7", "日期框_注册时间"}}) {
        // The accessible label must be the very label widget beside the box, compared as a widget,
        // not by its text.
        SCOPED_TRACE(control);
        EXPECT_EQ(testsupport::AccessibleLabel(InEditor<QWidget>(control)),
                  InEditor<QWidget>(label));
    }

    // Both boxes take free text; NoInsert keeps whatever is typed out of the item list, as the
    // picking test below relies on.
    for (QComboBox* combo : {EditorCompanies(), EditorServers()}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        EXPECT_TRUE(combo->isEditable());
        EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
        EXPECT_EQ(combo->completer(), nullptr) << "completion would change what is typed";
    }
    for (const char* name : {"编辑框_注册信息", "编辑框_备注"}) {
        SCOPED_TRACE(name);
        auto* box = InEditor<QPlainTextEdit>(name);
        ASSERT_NE(box, nullptr);
        // Long texts wrap at the box's width, and with the scroll bar always shown the wrapping
        // width stays the same whether or not the text overflows.
        EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    // The password is shown as typed, not masked.
    EXPECT_EQ(InEditor<QLineEdit>("编辑框_密码")->echoMode(), QLineEdit::Normal);
}

using EditorWithRecordsTest = editortest::RecordsTest;

TEST_F(EditorWithRecordsTest, OpenedForAddingItShowsAnEmptyFormWithTheUsersCompanies) {
    // Mode 1 is set beforehand so that the check below proves the Add action itself sets 0.
    EditorMode = 1;
    ClickAdd();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(EditorMode, 0);
    EXPECT_EQ(Editor()->windowTitle(), QStringLiteral("添加账号信息"));
    EXPECT_EQ(Items(EditorCompanies()), QStringList({"腾讯", "网易"}))
        << "no 全部, no other user's";
    // No company is preselected, and with none chosen the server list starts empty.
    EXPECT_EQ(EditorCompanies()->currentIndex(), -1);
    EXPECT_EQ(EditorServers()->count(), 0);
    // Shown's fields follow its declaration: six empty texts, then today's date.
    EXPECT_EQ(ShownInEditor(), Shown({{}, {}, {}, {}, {}, {}, QDate::currentDate()}));
}

TEST_F(EditorWithRecordsTest, PickingACompanyListsItsServersAndTypingDoesNot) {
    ClickAdd();
    // The log starts after the editor opens, so it records only what the picks below send.
    testsupport::StatementLog log(admin_);
    PickFromList(EditorCompanies(), 0);
    // Only 腾讯's servers are listed: first_ gives 一区 and third_ gives 三区, while second_ belongs to
    // 网易.
    EXPECT_EQ(Items(EditorServers()), QStringList({"一区", "三区"}));
    EXPECT_EQ(EditorServers()->currentIndex(), -1);

    // The item already shown, picked again over a typed server: the servers are listed anew.
    editortest::TypeKeys(EditorServers(), "新区");
    // Index 0 is already current, so this checks that picking the same item again still lists the
    // servers anew and clears the typed 新区.
    PickFromList(EditorCompanies(), 0);
    EXPECT_EQ(EditorCompanies()->currentText(), QStringLiteral("腾讯"));
    EXPECT_EQ(EditorServers()->currentText(), QString()) << "a pick empties the server's text";
    EXPECT_EQ(Items(EditorServers()), QStringList({"一区", "三区"}));
    // The company goes out as GBK bytes after set names gbk, so the expected statement is built
    // with Gbk and compared byte for byte.
    const std::string servers =
        "select distinct r_type1 from r_info where r_user='admin' and "
        "r_type='" +
        testsupport::Gbk("腾讯") + "'";
    // Each fetch sends its own set names gbk first, so two picks give exactly these four
    // statements and nothing else.
    EXPECT_EQ(log.ProgramStatements(),
              std::vector<std::string>({"set names gbk", servers, "set names gbk", servers}));

    // A company typed, Enter pressed and the box left: the text stays as typed, it becomes no
    // item and no servers are fetched for it.
    log.Clear();
    // Clearing only the edit text keeps the items; 网易 is then typed in two halves around a focus
    // change, each ended by Enter, to show that neither Enter nor leaving the box adds an item or
    // fetches servers.
    EditorCompanies()->clearEditText();
    editortest::TypeKeys(EditorCompanies(), "网");
    QTest::keyClick(EditorCompanies(), Qt::Key_Return);
    InEditor<QLineEdit>("编辑框_账号")->setFocus();
    editortest::TypeKeys(EditorCompanies(), "易");
    QTest::keyClick(EditorCompanies(), Qt::Key_Return);
    EXPECT_EQ(EditorCompanies()->currentText(), QStringLiteral("网易"));
    EXPECT_EQ(Items(EditorCompanies()), QStringList({"腾讯", "网易"}));
    // The servers are still 腾讯's, the last company picked, although the text now reads 网易.
    EXPECT_EQ(Items(EditorServers()), QStringList({"一区", "三区"}));
    EXPECT_TRUE(log.ProgramStatements().empty());
}

TEST_F(EditorWithRecordsTest, OpenedForEditingItShowsTheSelectedRecord) {
    // The list is empty until a filter fills it, and RowOf would give -1 without this.
    ListAll();
    const int row = RowOf(third_);
    ASSERT_GE(row, 0);
    DoubleClickRow(row);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(EditorMode, 1);
    EXPECT_EQ(Editor()->windowTitle(), QStringLiteral("修改账号信息"));
    EXPECT_EQ(ShownInEditor(),
              AsShown({"腾讯", "三区", "账号3", "密码3", "注册3", "备注3", QDate(2017, 5, 9)}));
    // Editing selects the existing items: 腾讯 is item 0 of the companies, 三区 item 1 of its servers.
    EXPECT_EQ(EditorCompanies()->currentIndex(), 0);
    EXPECT_EQ(Items(EditorServers()), QStringList({"一区", "三区"}));
    EXPECT_EQ(EditorServers()->currentIndex(), 1);
    // The record id is held twice, in EditingRecordId and in the editor's Opening(), and the two
    // must agree.
    EXPECT_EQ(EditingRecordId, third_);
    EXPECT_EQ(Editor()->Opening().recordId, third_);
    // Closing lets the next double-click open a fresh editor filled from first_ instead of
    // bringing this one back.
    Editor()->close();

    // Line breaks stored as CR LF show as lines.
    DoubleClickRow(RowOf(first_));
    ASSERT_NE(Editor(), nullptr);
    // first_'s registration info is stored with CR LF; two blocks and a bare \n show the CR is not
    // kept as a stray character.
    EXPECT_EQ(InEditor<QPlainTextEdit>("编辑框_注册信息")->document()->blockCount(), 2);
    EXPECT_EQ(InEditor<QPlainTextEdit>("编辑框_注册信息")->toPlainText(), "注册\n信息");
    EXPECT_EQ(EditingRecordId, first_);
}

TEST_F(EditorWithRecordsTest, ADoubleClickWithNoRowSelectedOpensAnEmptyEditForm) {
    // A stale id is set first, so the test can see a double-click on no row clear it.
    EditingRecordId = "7";
    DoubleClickBelowTheRows();  // the list is empty until a filter fills it
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->windowTitle(), QStringLiteral("修改账号信息"));
    EXPECT_EQ(ShownInEditor(), Shown({{}, {}, {}, {}, {}, {}, QDate::currentDate()}))
        << "no readable date: today";
    EXPECT_EQ(Items(EditorCompanies()), QStringList({"腾讯", "网易"}));
    EXPECT_EQ(EditorCompanies()->currentIndex(), -1);
    EXPECT_EQ(EditingRecordId, "");
}

TEST_F(EditorWithRecordsTest, OnlyOneEditorOpensAndEachOpeningAfterACloseIsFresh) {
    ClickAdd();
    const QPointer<EditorWindow> first = Editor();
    ASSERT_FALSE(first.isNull());
    // Company, server and account are typed; password, registration info and remark stay empty,
    // and the date is null.
    Type({"新公司", "新区", "甲", "", "", "", {}});
    // Minimizing first lets the next openings show that they bring the window back.
    first->showMinimized();
    testsupport::StatementLog log(admin_);

    // Both openings reach the editor that is already open; the double-click sets mode 1 but must
    // leave the title and the typed form alone.
    ClickAdd();
    DoubleClickBelowTheRows();
    EXPECT_EQ(Editor(), first.data()) << "no second window";
    EXPECT_FALSE(first->windowState() & Qt::WindowMinimized) << "brought back";
    EXPECT_EQ(EditorMode, 1) << "the opening actions still set the mode";
    EXPECT_EQ(first->windowTitle(), QStringLiteral("添加账号信息"));
    EXPECT_EQ(ShownInEditor(), AsShown({"新公司", "新区", "甲", "", "", "", QDate::currentDate()}));
    EXPECT_TRUE(log.ProgramStatements().empty()) << "InitEditor ran again";

    first->close();
    EXPECT_EQ(Editor(), nullptr);
    // A new company is stored after the close, so the next opening shows whether companies are
    // read again.
    AddRecord("搜狐", "五区", "b", "p", "r", "2019-01-01", "");
    ClickAdd();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_NE(Editor(), first.data());
    // The closed editor is deleted only when deferred deletes run, so they are run before its
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the closed editor is gone";
    // 搜狐 is listed too: a fresh editor reads the companies anew.
    EXPECT_EQ(Items(EditorCompanies()), QStringList({"腾讯", "网易", "搜狐"})) << "read anew";
    EXPECT_EQ(ShownInEditor(), Shown({{}, {}, {}, {}, {}, {}, QDate::currentDate()}));
}

TEST_F(EditorWithRecordsTest, ResetAndCancelChangeNothing) {
    ClickAdd();
    const Typed typed{"腾讯", "一区", "账号", "密码", "注册\n信息", "备注", QDate(2020, 4, 9)};
    Type(typed);
    testsupport::StatementLog log(admin_);
    // The log starts after typing, so only the two clicks are covered: neither sends a statement,
    // shows a message, clears the form or closes the editor.
    QTest::mouseClick(InEditor<QPushButton>("按钮_重置"), Qt::LeftButton);
    QTest::mouseClick(InEditor<QPushButton>("按钮_取消"), Qt::LeftButton);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_EQ(ShownInEditor(), AsShown(typed));
    EXPECT_TRUE(log.ProgramStatements().empty());
    EXPECT_TRUE(messages_.shown.empty());
}

// The editor closes with the main window, so nothing it does can reach the closed connection.
TEST_F(EditorWithRecordsTest, ClosingTheMainWindowClosesTheEditor) {
    ClickAdd();
    Type({"腾讯", "一区", "账号", "密码", "", "", {}});
    const QPointer<EditorWindow> editor = Editor();
    testsupport::StatementLog log(admin_);

    // Two rounds of deferred deletes are run: the main window must be gone after the first, the
    // editor after the second.
    window_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window_.isNull());
    EXPECT_EQ(OpenEditor(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    // A window still visible after the main window is gone would keep the application running.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(window->isVisible())
            << "keeps the process alive: " << window->objectName().toStdString();
    }
    EXPECT_TRUE(log.ProgramStatements().empty());
    // All four records remain: closing the main window writes nothing of the unsaved form.
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.r_info"), 4);
}

TEST_F(EditorWithRecordsTest, AMainWindowClosedWhileASaveIsReportedEndsTheSave) {
    ListAll();
    ClickAdd();
    Type({"腾讯", "一区", "账号", "密码", "", "", {}});
    const QPointer<EditorWindow> editor = Editor();
    testsupport::StatementLog log(admin_);
    // As in the message's own event loop: the main window goes, and the editor it closes too.
    messages_.whileShown = [this, editor](const QString&) {
        window_->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(editor.isNull());
    };
    // The save inserts, reports success, and the hook deletes both windows before the report
    // returns.
    Confirm();
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("添加信息成功！")});
    EXPECT_TRUE(window_.isNull());
    EXPECT_EQ(OpenEditor(), nullptr);
    const std::vector<std::string> sent = log.ProgramStatements();
    // The INSERT is third and COMMIT last, so nothing at all is sent after the commit.
    ASSERT_EQ(sent.size(), 4u) << "no refresh after the insert";
    // rfind from position 0 only tests that the statement starts with this prefix.
    EXPECT_EQ(sent[2].rfind("INSERT INTO r_info", 0), 0u);
    EXPECT_EQ(sent[3], "COMMIT");
}

}  // namespace
