/*
 * Builds the set-up window and runs the set-up from it. The constructor sizes the window, then
 * LayOut creates the controls and stores them in controls_, and only then does RouteEvents connect
 * the button and both boxes' Enter to the same lambda; in the opposite order the connections would
 * get null pointers. RunSetupFromWindow reads the boxes into a copy of the target and empties the
 * password box. It calls SetUpDatabase on the GUI thread, so the window is frozen until the server
 * answers. The result goes both to 标签_结果 and to standard output.
 */
#include "setup/setup_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

#include "setup/setup_messages.h"
#include "ui/controls.h"

namespace {

// Every control placed in LayOut fits inside this client area: 标签_结果, the lowest, ends at y 170 +
// 114 = 284 of 296.
const QSize kClientSize(460, 296);
const QSize kFrameSize(466, 324);

QLineEdit* PlaceLineEdit(QWidget* parent, const char* name, const Place& place) {
    // The line edit gets the window as its Qt parent, which deletes it along with the window.
    auto* box = new QLineEdit(parent);
    PlaceControl(box, name, QString(), place);
    return box;
}

// The label and standard output always get the same sentence, so a script watching stdout sees
// exactly what a user reads.
void ShowResult(const SetupControls& controls, const QString& sentence) {
    controls.标签_结果->setText(sentence);
    const QByteArray line = sentence.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

}  // namespace

void RunSetupFromWindow(const SetupControls& controls, const SetupTarget& where) {
    // The caller's where is copied, so the window's stored target never holds a user name or
    // password. The name is trimmed, but the password is taken exactly as typed.
    SetupTarget target = where;
    target.user = controls.编辑框_管理员账号->text().trimmed().toStdString();
    target.password = controls.编辑框_管理员密码->text().toStdString();
    // setText, unlike clear, also forgets what the box could undo.
    controls.编辑框_管理员密码->setText(QString());
    // This check runs after the password box is emptied, so even a refused attempt leaves no
    // password behind.
    if (target.user.empty()) {
        ShowResult(controls, QStringLiteral("请填写数据库服务器管理员的账号（通常是 root）。"));
        return;
    }

    // Disabling the button stops a second click from starting another run. The Enter connections
    // stay live, but no events are handled while SetUpDatabase blocks.
    controls.按钮_设置数据库->setEnabled(false);
    controls.标签_结果->setText(QStringLiteral("正在设置数据库，请稍候……"));
    // The event loop does not run until SetUpDatabase returns, so repaint draws the "please wait"
    // text now; a queued update would never show it.
    controls.标签_结果->repaint();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const SetupReport report = SetUpDatabase(target);
    // Overwrites the local copy's characters once the server has been asked, so they do not linger
    // in this string's buffer.
    std::fill(target.password.begin(), target.password.end(), '\0');
    // Paired with setOverrideCursor above; Qt keeps override cursors on a stack, so one restore
    // pops the one push.
    QGuiApplication::restoreOverrideCursor();
    controls.按钮_设置数据库->setEnabled(true);
    // Back where the user types next, should the password need typing again (the disabled
    // button sent the focus on to the name box, all of it selected).
    controls.编辑框_管理员账号->deselect();
    controls.编辑框_管理员密码->setFocus();
    ShowResult(controls, SetupMessage(report));
}

SetupWindow::SetupWindow(const SetupTarget& where) : QWidget(nullptr), where_(where) {
    SetUpFixedWindow(this, "SetupWindow", kClientSize, kFrameSize);
    setWindowTitle(QStringLiteral("设置数据库"));
    LayOut();
    RouteEvents();
}

void SetupWindow::LayOut() {
    标签_说明 = PlaceLabel(
        this, "标签_说明",
        QStringLiteral("本工具在本机 127.0.0.1:3306 上的 MySQL 或 MariaDB 服务器中建立账号管理系统"
                       "的数据库 ceshi1 和程序账号 kobrit，已有的记录原样保留，可以重复运行。\n"
                       "请填写数据库服务器管理员的账号和密码（密码不会保存）："),
        {20, 12, 420, 80});
    标签_说明->setWordWrap(true);
    标签_说明->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    标签_管理员账号 =
        PlaceLabel(this, "标签_管理员账号", QStringLiteral("管理员账号："), {20, 100, 88, 24});
    controls_.编辑框_管理员账号 = PlaceLineEdit(this, "编辑框_管理员账号", {110, 100, 220, 24});
    // Starts with root, the usual administrator, so often only the password needs typing.
    controls_.编辑框_管理员账号->setText(QStringLiteral("root"));
    标签_管理员密码 =
        PlaceLabel(this, "标签_管理员密码", QStringLiteral("管理员密码："), {20, 132, 88, 24});
    controls_.编辑框_管理员密码 = PlaceLineEdit(this, "编辑框_管理员密码", {110, 132, 220, 24});
    controls_.编辑框_管理员密码->setEchoMode(QLineEdit::Password);
    LabelControl(标签_管理员账号, controls_.编辑框_管理员账号);
    LabelControl(标签_管理员密码, controls_.编辑框_管理员密码);
    controls_.按钮_设置数据库 =
        PlaceButton(this, "按钮_设置数据库", QStringLiteral("设置数据库"), {340, 132, 100, 24});
    // The button is the window's default, and Enter in either box is also connected to the same
    // run below.
    controls_.按钮_设置数据库->setDefault(true);

    controls_.标签_结果 = PlaceLabel(this, "标签_结果", QString(), {20, 170, 420, 114});
    controls_.标签_结果->setWordWrap(true);
    controls_.标签_结果->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    controls_.标签_结果->setFrameShape(QFrame::StyledPanel);
    controls_.标签_结果->setMargin(4);
    // The user can copy the sentence, to search for it or pass it on.
    controls_.标签_结果->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Focus starts in the password box, because the name box already holds root.
    controls_.编辑框_管理员密码->setFocus();
}

void SetupWindow::RouteEvents() {
    // The lambda captures this, so each trigger reads controls_ and where_ as they are at that
    // moment.
    const auto run = [this] { RunSetupFromWindow(controls_, where_); };
    // Passing this as the context object means Qt drops these connections when the window is
    // destroyed.
    connect(controls_.按钮_设置数据库, &QPushButton::clicked, this, run);
    connect(controls_.编辑框_管理员账号, &QLineEdit::returnPressed, this, run);
    connect(controls_.编辑框_管理员密码, &QLineEdit::returnPressed, this, run);
}
