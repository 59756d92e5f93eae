// The main window: its layout, and the connection it opens on creation and closes on
// destruction.

#include "app/main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>

#include "app/tab_control.h"
#include "db/db.h"
#include "testsupport/gui.h"

namespace {

using testsupport::Find;
using testsupport::ToNothing;
using testsupport::ToTestServer;

// Each test owns at most one main window, held by a QPointer so a test can see when closing has
// destroyed it; the shared DbConnection handle is part of what every test leaves behind and must
// reset.
class MainWindowTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // window_.data() is null here when a test has already closed and destroyed the window
        // itself, as two of the tests do.
        testsupport::DestroyWindow(window_.data());
        // Destroying the window closes the connection but leaves the handle set, as the second
        // test checks, so it is cleared here for the next test, which may expect it null after a
        // failed start.
        DbConnection = nullptr;
    }

    // A window started on `settings`, as the process starts it: shown first.
    void Open(const ConnectionSettings& settings) {
        // The order is construct, show, then Start; Start does the connecting, so every message a
        // test checks has been recorded by the time Open returns.
        window_ = new MainWindow(settings);
        window_->show();
        window_->Start();
    }

    // Records each message the window shows, in order; tests compare the whole vector, so an extra
    // or repeated message fails them as a missing one does.
    testsupport::MessageRecorder messages_;
    QPointer<MainWindow> window_;
};

TEST_F(MainWindowTest, WithoutAServerItSaysSoOnceAndStaysOpen) {
    Open(ToNothing());
    // Exactly one entry: the failed connect is reported once, not once per control that would have
    // read from the server.
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("连接数据库失败！")});
    EXPECT_EQ(DbConnection, nullptr);
    EXPECT_TRUE(window_->isVisible());
    // Without a sign-in the user label keeps only its prefix; after a successful start it reads
    // "当前用户：超级管理员", as the accessible-name test expects.
    EXPECT_EQ(Find<QLabel>(window_, "状态条1_当前用户")->text(), QStringLiteral("当前用户："));
    EXPECT_EQ(Find<QLabel>(window_, "状态条1_提示信息")->text(),
              QStringLiteral("提示信息：床前明月光，疑是地上霜。举头望明月，低头思故乡。"));
    EXPECT_EQ(Find<QComboBox>(window_, "组合框_科技公司")->count(), 0);
    EXPECT_EQ(Find<QComboBox>(window_, "组合框_服务器")->count(), 0);
    EXPECT_EQ(Find<QTableWidget>(window_, "超级列表框_信息管理")->rowCount(), 0);

    window_->close();  // in the not-connected state closing has nothing to close
    // Closing only schedules the deletion; flushing DeferredDelete events runs it now, so the
    // QPointer is already null at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window_.isNull());
}

TEST_F(MainWindowTest, TheConnectionLivesAsLongAsTheWindow) {
    testsupport::AdminSession admin;
    testsupport::ResetAccountDatabase(admin);
    // The database is reset first, so the start-up sign-in runs against known data and shows no
    // message.
    Open(ToTestServer());
    EXPECT_TRUE(messages_.shown.empty());
    ASSERT_NE(DbConnection, nullptr);
    // connection_id() is the server's id for the program's own connection; the admin session looks
    // that id up in processlist, counting 1 while the window lives and 0 after it is gone.
    const std::int32_t id = QueryCount("select connection_id() as ceshi");
    ASSERT_GT(id, 0);
    const std::string alive =
        "select count(*) from information_schema.processlist where id=" + std::to_string(id);
    EXPECT_EQ(admin.Count(alive), 1);

    window_->show();
    window_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window_.isNull()) << "closing the window destroys it";
    // A non-null handle that runs nothing: destruction closes the connection without clearing the
    // global, which is left to TearDown.
    EXPECT_NE(DbConnection, nullptr) << "the handle keeps its value";
    EXPECT_FALSE(DbExecute(DbConnection, "select 1")) << "a closed connection runs nothing";
    // The server sees the close asynchronously, so this polls up to 100 times 20 ms, about 2 s,
    // with qWait keeping events running in between.
    for (int i = 0; i < 100 && admin.Count(alive) != 0; ++i) {
        QTest::qWait(20);
    }
    EXPECT_EQ(admin.Count(alive), 0) << "the server saw the connection close";
}

// One expected control: its object name, its rectangle in the tab control's coordinates, and its
// text, or nullptr when the text is not checked.
struct Placement {
    const char* name;
    QRect rect;
    const char* text;
};

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThem) {
    Open(ToNothing());
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Brelmo-账号管理系统1.0版本"));
    // The status bar's top at 552 plus its height of 20 gives 572, the window's height, so the bar
    // ends at the window's bottom edge.
    EXPECT_EQ(window_->size(), QSize(794, 572));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize()) << "the border is fixed";
    EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window_->windowFlags() & Qt::WindowMinimizeButtonHint);

    auto* tabs = Find<TabControl>(window_, "高级选择夹1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->geometry(), QRect(0, 0, 792, 555));
    EXPECT_EQ(Find<QWidget>(window_, "状态条1")->geometry(), QRect(0, 552, 794, 20));
    ASSERT_EQ(tabs->Count(), 2);
    EXPECT_EQ(tabs->Tabs()->tabText(0), QStringLiteral("账号管理"));
    EXPECT_EQ(tabs->Tabs()->tabText(1), QStringLiteral("系统设置"));

    // Places are in the tab control's coordinates; the page is the one the control is on.
    const std::vector<std::pair<int, Placement>> placements = {
        {0, {"标签1", {4, 27, 70, 24}, "科技公司："}},
        {0, {"组合框_科技公司", {76, 29, 96, 20}, nullptr}},
        {0, {"标签2", {173, 27, 55, 24}, "服务器："}},
        {0, {"组合框_服务器", {230, 29, 96, 20}, nullptr}},
        {0, {"标签28", {327, 27, 70, 24}, "开始日期："}},
        {0, {"日期框_开始日期", {401, 27, 110, 24}, nullptr}},
        {0, {"标签29", {513, 27, 70, 24}, "结束日期："}},
        {0, {"日期框_结束日期", {587, 27, 110, 24}, nullptr}},
        {0, {"按钮_添加数据", {700, 27, 88, 24}, "添加数据"}},
        {0, {"超级列表框_信息管理", {2, 57, 790, 497}, nullptr}},
        {1, {"按钮_清空数据", {8, 32, 128, 24}, "清空账号管理信息"}},
        {1, {"按钮_清空数据1", {152, 32, 128, 24}, "清空登录信息"}},
        {1, {"标签3", {8, 72, 272, 448}, nullptr}},
    };
    for (const auto& [page, placement] : placements) {
        SCOPED_TRACE(placement.name);
        QWidget* control = Find<QWidget>(window_, placement.name);
        ASSERT_NE(control, nullptr);
        // The parent must be the page itself, not some widget nested inside it.
        EXPECT_EQ(control->parentWidget(), tabs->Page(page));
        // mapTo turns the control's origin into tab-control coordinates, so the expected places do
        // not depend on where a page sits inside the control.
        EXPECT_EQ(QRect(control->mapTo(tabs, QPoint(0, 0)), control->size()), placement.rect);
        if (placement.text != nullptr) {
            // Entries with text are labels or push buttons; the label cast is tried first and the
            // button cast otherwise.
            const QString text = qobject_cast<QLabel*>(control)
                                     ? qobject_cast<QLabel*>(control)->text()
                                     : qobject_cast<QPushButton*>(control)->text();
            EXPECT_EQ(text, QString::fromUtf8(placement.text));
        }
    }
    // findChildren searches recursively, so 3 counts every widget anywhere below the settings
    // page.
    EXPECT_EQ(tabs->Page(1)->findChildren<QWidget*>().size(), 3u)
        << "the settings page holds the two buttons and the help text only";

    tabs->SetCurrentPage(1);
    EXPECT_FALSE(tabs->Page(0)->isVisible());
    EXPECT_TRUE(Find<QLabel>(window_, "标签3")->isVisible());
}

TEST_F(MainWindowTest, TheHelpTextAndTheHiddenMenu) {
    Open(ToNothing());
    auto* help = Find<QLabel>(window_, "标签3");
    // pixelSize is 19 only when the font was set in pixels; a font given in points reports -1
    // here.
    EXPECT_EQ(help->font().pixelSize(), 19);
    // The empty QString is the blank line that separates the numbered rules from the important
    // note.
    EXPECT_EQ(help->text().split(QChar('\n')),
              QStringList({QStringLiteral("   使用说明"), QStringLiteral("1、双击是修改！"),
                           QStringLiteral("2、右键是删除！"),
                           QStringLiteral("3、数据库里面的账号表的信息不要乱改！否则无法使用！"),
                           QString(),
                           QStringLiteral("重要说明：数据库的账号必须是：root 密码空 "
                                          "库名是：ceshi1！")}));
    // A screen reader gets a short name and every line of the text.
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(help);
    ASSERT_NE(announced, nullptr);
    // The name is the title without its leading spaces, while the description carries the whole
    // text.
    EXPECT_EQ(announced->text(QAccessible::Name), QStringLiteral("使用说明"));
    EXPECT_EQ(announced->text(QAccessible::Description), help->text());

    auto* menu = Find<QMenu>(window_, "菜单");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("菜单"));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("删除选中"));
    // The menu exists as a child of the window but is not shown, and no QMenuBar is created for
    // it.
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(window_->findChild<QMenuBar*>(), nullptr) << "no menu bar shows on the window";
}

TEST_F(MainWindowTest, TheStatusBarHasTwoPartsSideBySide) {
    Open(ToNothing());
    auto* bar = Find<QWidget>(window_, "状态条1");
    // Places are relative to the status bar; the second part starts at x 150, where the first
    // part's 150 px width ends.
    const struct {
        const char* name;
        QRect place;
    } parts[] = {
        {"状态条1_当前用户", {0, 0, 150, 20}},
        {"状态条1_提示信息", {150, 0, 650, 20}},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.name);
        auto* label = Find<QLabel>(window_, part.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget(), bar);
        EXPECT_EQ(label->geometry(), part.place);
        EXPECT_TRUE(label->isVisible());
    }
}

// What a screen reader or UI automation is told each control is called: a label's or button's
// own text, for a combo box or date box the text of the label before it. Asked after a
// successful start, so that a text the start-up changes is seen as it now reads.
TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
    // Needs a successful start, because the user label only reads "当前用户：超级管理员" after the sign-in.
    testsupport::AdminSession admin;
    testsupport::ResetAccountDatabase(admin);
    Open(ToTestServer());
    ASSERT_TRUE(messages_.shown.empty());
    const auto nameOf = testsupport::AccessibleName;
    const struct {
        const char* control;
        const char* name;
    } named[] = {
        {"标签1", "科技公司："},
        {"组合框_科技公司", "科技公司："},
        {"标签2", "服务器："},
        {"组合框_服务器", "服务器："},
        {"标签28", "开始日期："},
        {"日期框_开始日期", "开始日期："},
        {"标签29", "结束日期："},
        {"日期框_结束日期", "结束日期："},
        {"按钮_添加数据", "添加数据"},
        {"按钮_清空数据", "清空账号管理信息"},
        {"按钮_清空数据1", "清空登录信息"},
        {"状态条1_当前用户", "当前用户：超级管理员"},
    };
    for (const auto& control : named) {
        SCOPED_TRACE(control.control);
        // A box is expected to carry the text of the label before it as its name, not a text of
        // its own.
        EXPECT_EQ(nameOf(Find<QWidget>(window_, control.control)), QString::fromUtf8(control.name));
    }
    // Where names go by the text shown, the label beside a box is announced with it.
    for (const auto& [label, control] : {std::pair{"标签1", "组合框_科技公司"},
                                         {"标签2", "组合框_服务器"},
                                         {"标签28", "日期框_开始日期"},
                                         {"标签29", "日期框_结束日期"}}) {
        SCOPED_TRACE(control);
        // The label announced with each box must be that exact label widget, not just one with the
        // same text.
        EXPECT_EQ(testsupport::AccessibleLabel(Find<QWidget>(window_, control)),
                  Find<QWidget>(window_, label));
    }
    // The rest have names of their own; none may be without one.
    for (QWidget* control : window_->findChildren<QWidget*>()) {
        // Unnamed widgets and those with Qt's internal "qt_" prefix are skipped; only the
        // program's named controls must have a name.
        if (control->objectName().isEmpty() || control->objectName().startsWith("qt_")) {
            continue;
        }
        SCOPED_TRACE(control->objectName().toStdString());
        // Trimmed, so a name of only spaces counts as no name.
        EXPECT_FALSE(nameOf(control).trimmed().isEmpty());
    }
}

TEST_F(MainWindowTest, DateBoxesStartAtToday) {
    Open(ToNothing());
    EXPECT_EQ(Find<QDateEdit>(window_, "日期框_开始日期")->date(), QDate::currentDate());
    EXPECT_EQ(Find<QDateEdit>(window_, "日期框_结束日期")->date(), QDate::currentDate());
    // Neither combo box is editable, so a user can only pick one of the items it lists.
    EXPECT_FALSE(Find<QComboBox>(window_, "组合框_科技公司")->isEditable());
    EXPECT_FALSE(Find<QComboBox>(window_, "组合框_服务器")->isEditable());
}

}  // namespace
