/*
 * Builds the program's main window: a tab control with the account list page and the settings
 * page, a status bar, and a menu that pops up over the list. The constructor lays the controls
 * out, gathers the list's five controls into listControls_, and only then routes events, so every
 * handler lambda reads that one shared set when it runs. Start follows construction and opens the
 * database connection once. The destructor closes the editor before the connection.
 */
#include "app/main_window.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include "app/startup.h"
#include "app/tab_control.h"
#include "db/db.h"
#include "editor/editor_window.h"
#include "list/record_deletion.h"
#include "ui/controls.h"
#include "ui/date_box.h"
#include "ui/message_box.h"
#include "ui/mouse_tap.h"

namespace {

// The window is 800 x 600 with its fixed frame and caption; this is what lies inside.
const QSize kClientSize(794, 572);
// The frame adds 6 pixels of width and 28 of height to the client size: 800 - 794 and 600 - 572.
const QSize kFrameSize(800, 600);

// These lines are joined with newlines into the settings page's help label, and the empty entry
// leaves a blank line between the two parts.
const char* const kHelpLines[] = {
    "   使用说明",
    "1、双击是修改！",
    "2、右键是删除！",
    "3、数据库里面的账号表的信息不要乱改！否则无法使用！",
    "",
    "重要说明：数据库的账号必须是：root 密码空 库名是：ceshi1！",
};

}  // namespace

MainWindow::MainWindow(const ConnectionSettings& connection)
    : QWidget(nullptr), connection_(connection) {
    SetUpFixedWindow(this, "MainWindow", kClientSize, kFrameSize);
    setWindowTitle(QStringLiteral("Brelmo-账号管理系统1.0版本"));

    // The first page added becomes the current tab, so the accounts page is the one shown at
    // start.
    高级选择夹1 = new TabControl(this);
    PlaceControl(高级选择夹1, "高级选择夹1", QStringLiteral("高级选择夹"), {0, 0, 792, 555});
    LayOutAccountsPage(高级选择夹1->AddPage(QStringLiteral("账号管理")));
    LayOutSettingsPage(高级选择夹1->AddPage(QStringLiteral("系统设置")));
    LayOutStatusBar();

    // The menu is never shown on the window; its items pop up over the list.
    菜单 = new QMenu(QStringLiteral("菜单"), this);
    菜单->setObjectName(QStringLiteral("菜单"));
    菜单->setAccessibleName(菜单->title());
    删除选中 = 菜单->addAction(QStringLiteral("删除选中"));
    删除选中->setObjectName(QStringLiteral("删除选中"));

    // This is filled only after both pages are laid out, because it copies the control pointers
    // set there.
    listControls_ = {组合框_科技公司, 组合框_服务器, 日期框_开始日期, 日期框_结束日期,
                     超级列表框_信息管理};
    // This must run last, since the connections need every control and the menu action to exist.
    RouteEvents();
}

MainWindow::~MainWindow() {
    // The editor goes with the main window, so no save of it can reach the closed connection.
    CloseEditor();
    DbClose(DbConnection);
}

void MainWindow::LayOutAccountsPage(QWidget* page) {
    标签1 = PlaceLabel(page, "标签1", QStringLiteral("科技公司："), {4, 27, 70, 24});
    组合框_科技公司 =
        PlaceComboBox(page, "组合框_科技公司", 标签1->text(), false, {76, 29, 96, 20});
    标签2 = PlaceLabel(page, "标签2", QStringLiteral("服务器："), {173, 27, 55, 24});
    组合框_服务器 = PlaceComboBox(page, "组合框_服务器", 标签2->text(), false, {230, 29, 96, 20});
    标签28 = PlaceLabel(page, "标签28", QStringLiteral("开始日期："), {327, 27, 70, 24});
    日期框_开始日期 = PlaceDateBox(page, "日期框_开始日期", 标签28->text(), {401, 27, 110, 24});
    标签29 = PlaceLabel(page, "标签29", QStringLiteral("结束日期："), {513, 27, 70, 24});
    日期框_结束日期 = PlaceDateBox(page, "日期框_结束日期", 标签29->text(), {587, 27, 110, 24});
    按钮_添加数据 =
        PlaceButton(page, "按钮_添加数据", QStringLiteral("添加数据"), {700, 27, 88, 24});
    for (const auto& [label, control] : {std::pair<QLabel*, QWidget*>{标签1, 组合框_科技公司},
                                         {标签2, 组合框_服务器},
                                         {标签28, 日期框_开始日期},
                                         {标签29, 日期框_结束日期}}) {
        LabelControl(label, control);
    }
    // The list fills the page below the filter row, from y 57 to 554, inside the tab control's
    // 555-pixel height.
    超级列表框_信息管理 = new QTableWidget(page);
    PlaceControl(超级列表框_信息管理, "超级列表框_信息管理", QStringLiteral("信息管理"),
                 {2, 57, 790, 497});
    SetUpAccountList(超级列表框_信息管理);
}

void MainWindow::LayOutSettingsPage(QWidget* page) {
    按钮_清空数据 =
        PlaceButton(page, "按钮_清空数据", QStringLiteral("清空账号管理信息"), {8, 32, 128, 24});
    按钮_清空数据1 =
        PlaceButton(page, "按钮_清空数据1", QStringLiteral("清空登录信息"), {152, 32, 128, 24});

    QStringList lines;
    for (const char* line : kHelpLines) {
        lines << QString::fromUtf8(line);
    }
    标签3 = PlaceLabel(page, "标签3", lines.join(QStringLiteral("\n")), {8, 72, 272, 448});
    // A screen reader announces the short name and reads the whole text as the description.
    标签3->setAccessibleName(QStringLiteral("使用说明"));
    标签3->setAccessibleDescription(标签3->text());
    标签3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    标签3->setWordWrap(true);
    // The families are tried in order, so the help text falls back to the other fonts where the
    // first is missing. The size is in pixels, not points.
    QFont help = 标签3->font();
    help.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC")});
    help.setPixelSize(19);
    标签3->setFont(help);
}

// The bar takes the client area's bottom 20 pixels: 552 + 20 = 572.
void MainWindow::LayOutStatusBar() {
    状态条1 = new QWidget(this);
    PlaceControl(状态条1, "状态条1", QStringLiteral("状态条"), {0, 552, 794, 20});
    状态条1_当前用户 =
        PlaceLabel(状态条1, "状态条1_当前用户", QStringLiteral("当前用户："), {0, 0, 150, 20});
    状态条1_提示信息 =
        PlaceLabel(状态条1, "状态条1_提示信息",
                   QStringLiteral("提示信息：床前明月光，疑是地上霜。举头望明月，低头思故乡。"),
                   {150, 0, 650, 20});
    for (QLabel* part : {状态条1_当前用户, 状态条1_提示信息}) {
        part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
}

void MainWindow::RouteEvents() {
    // activated fires only on a user's choice, not when code changes the current item, so filling
    // the combo boxes runs no filter.
    connect(组合框_科技公司, &QComboBox::activated, this,
            [this] { ApplyCompanyFilter(listControls_); });
    connect(组合框_服务器, &QComboBox::activated, this,
            [this] { ApplyServerFilter(listControls_); });
    // Only a user's change of the end date runs the range filter; the start date box has no
    // connection of its own.
    connect(日期框_结束日期, &DateBox::dateChangedByUser, this,
            [this] { ApplyDateRangeFilter(listControls_); });

    // The editor gets the list to start an edit from and the company filter as its refresh.
    const EditorLinks editorLinks{超级列表框_信息管理, [window = QPointer<MainWindow>(this)] {
                                      if (window) {
                                          ApplyCompanyFilter(window->listControls_);
                                      }
                                  }};
    connect(按钮_添加数据, &QPushButton::clicked, this,
            [editorLinks] { OpenEditorForAdd(editorLinks); });

    // This watches the viewport, which is where a table widget's cell area receives its mouse
    // presses and double clicks.
    auto* listMouse = new MouseTap(超级列表框_信息管理->viewport());
    connect(listMouse, &MouseTap::rightButtonPressed, this,
            [this](const QPoint& pointer) { ShowListMenu(菜单, pointer); });
    connect(listMouse, &MouseTap::doubleClicked, this,
            [editorLinks] { OpenEditorForEdit(editorLinks); });
    connect(删除选中, &QAction::triggered, this, [this] { DeleteSelectedRecord(listControls_); });

    connect(按钮_清空数据, &QPushButton::clicked, this,
            [this] { ClearAccountRecords(listControls_); });
    connect(按钮_清空数据1, &QPushButton::clicked, this,
            [this] { ClearSignInRecords(listControls_); });
}

void MainWindow::Start() {
    // started_ is set before the connection is tried, so a failed connect is not retried by a
    // later call.
    if (started_) {
        return;
    }
    started_ = true;
    DbConnection = DbOpen(connection_.host, connection_.user, connection_.password,
                          connection_.database, connection_.port);
    // On failure nothing is filled and DbConnection stays null.
    if (DbConnection == nullptr) {
        ShowMessage(QStringLiteral("连接数据库失败！"));
        return;
    }
    // This may end the process if the administrator's sign-in fails.
    RunStartUpSequence(listControls_, 状态条1_当前用户);
}
