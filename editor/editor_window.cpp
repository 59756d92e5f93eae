#include "editor/editor_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "editor/editor_state.h"
#include "ui/controls.h"
#include "ui/date_box.h"

namespace {

// The window is 456 x 381 with its fixed frame and caption; this is what lies inside.
const QSize kClientSize(450, 353);
const QSize kFrameSize(456, 381);

EditorWindow* theOpenEditor = nullptr;

QLineEdit* PlaceLineEdit(QWidget* parent, const char* name, const QString& accessibleName,
                         const Place& place) {
    auto* box = new QLineEdit(parent);
    PlaceControl(box, name, accessibleName, place);
    return box;
}

// Wraps long lines at the box's width, takes Enter as a new line and always shows its vertical
// scroll bar; Tab moves on to the next control, as in the other boxes.
QPlainTextEdit* PlaceMultiLineBox(QWidget* parent, const char* name, const QString& accessibleName,
                                  const Place& place) {
    auto* box = new QPlainTextEdit(parent);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    PlaceControl(box, name, accessibleName, place);
    return box;
}

void OpenEditorWindow(const EditorLinks& links) {
    if (EditorWindow* open = theOpenEditor) {
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->raise();
        open->activateWindow();
        return;
    }
    theOpenEditor = new EditorWindow(links);
    theOpenEditor->show();
    theOpenEditor->activateWindow();
}

}  // namespace

EditorWindow::EditorWindow(const EditorLinks& links) : QWidget(nullptr), links_(links) {
    SetUpFixedWindow(this, "EditorWindow", kClientSize, kFrameSize);
    LayOut();
    RouteEvents();
    InitEditor(controls_, links_.超级列表框_信息管理.data(), opening_);
}

EditorWindow::~EditorWindow() {
    if (theOpenEditor == this) {
        theOpenEditor = nullptr;
    }
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // From here on an opening creates a fresh window, even before this one is deleted.
    if (event->isAccepted() && theOpenEditor == this) {
        theOpenEditor = nullptr;
    }
}

void EditorWindow::LayOut() {
    controls_.window = this;
    标签1 = PlaceLabel(this, "标签1", QStringLiteral("科技公司："), {2, 8, 70, 24});
    controls_.组合框_科技公司 =
        PlaceComboBox(this, "组合框_科技公司", 标签1->text(), true, {74, 10, 96, 20});
    标签2 = PlaceLabel(this, "标签2", QStringLiteral("服务器："), {2, 38, 70, 24});
    controls_.组合框_服务器 =
        PlaceComboBox(this, "组合框_服务器", 标签2->text(), true, {74, 40, 96, 20});
    标签3 = PlaceLabel(this, "标签3", QStringLiteral("账号："), {184, 8, 70, 24});
    controls_.编辑框_账号 = PlaceLineEdit(this, "编辑框_账号", 标签3->text(), {258, 8, 184, 24});
    标签4 = PlaceLabel(this, "标签4", QStringLiteral("密码："), {184, 38, 70, 24});
    // The password shows in clear.
    controls_.编辑框_密码 = PlaceLineEdit(this, "编辑框_密码", 标签4->text(), {258, 38, 184, 24});
    标签5 = PlaceLabel(this, "标签5", QStringLiteral("注册信息："), {2, 122, 70, 24});
    controls_.编辑框_注册信息 =
        PlaceMultiLineBox(this, "编辑框_注册信息", 标签5->text(), {74, 68, 367, 148});
    标签6 = PlaceLabel(this, "标签6", QStringLiteral("备注："), {2, 252, 70, 24});
    controls_.编辑框_备注 =
        PlaceMultiLineBox(this, "编辑框_备注", 标签6->text(), {74, 222, 367, 88});
    标签7 = PlaceLabel(this, "标签7", QStringLiteral("注册时间："), {2, 320, 70, 24});
    controls_.日期框_注册时间 =
        PlaceDateBox(this, "日期框_注册时间", 标签7->text(), {74, 320, 110, 24});
    for (const auto& [label, control] : {std::pair<QLabel*, QWidget*>{标签1, controls_.组合框_科技公司},
                                         {标签2, controls_.组合框_服务器},
                                         {标签3, controls_.编辑框_账号},
                                         {标签4, controls_.编辑框_密码},
                                         {标签5, controls_.编辑框_注册信息},
                                         {标签6, controls_.编辑框_备注},
                                         {标签7, controls_.日期框_注册时间}}) {
        LabelControl(label, control);
    }
    按钮_确定 = PlaceButton(this, "按钮_确定", QStringLiteral("确定"), {192, 320, 75, 24});
    按钮_重置 = PlaceButton(this, "按钮_重置", QStringLiteral("重置"), {273, 320, 75, 24});
    按钮_取消 = PlaceButton(this, "按钮_取消", QStringLiteral("取消"), {356, 320, 75, 24});
}

void EditorWindow::RouteEvents() {
    // activated: an item picked from the list, also the one shown, after the box shows its text.
    // Typing emits nothing here.
    connect(controls_.组合框_科技公司, &QComboBox::activated, this,
            [this] { ApplyEditorCompany(controls_); });
    connect(按钮_确定, &QPushButton::clicked, this,
            [this] { ConfirmEditor(controls_, opening_, links_.refreshList); });
    // 重置 and 取消 have no handler.
}

void OpenEditorForAdd(const EditorLinks& links) {
    EditorMode = 0;
    OpenEditorWindow(links);
}

void OpenEditorForEdit(const EditorLinks& links) {
    EditorMode = 1;
    OpenEditorWindow(links);
}

EditorWindow* OpenEditor() { return theOpenEditor; }

void CloseEditor() {
    if (theOpenEditor != nullptr) {
        theOpenEditor->close();
    }
}
