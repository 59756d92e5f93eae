#pragma once
// The set-up tool's window, captioned "设置数据库": the administrator's name (root to begin with)
// and password, a button, and the sentence that says what happened. It lays its controls out and
// routes their events to RunSetupFromWindow; the work is in setup/db_setup.h.
//
// The controls sit at fixed places, so that a script can drive the window as a user does
// (xdotool). In pixels from the top left corner of the window's client area, which is 460 x 296
// and centred on the screen with its frame:
//   编辑框_管理员账号   the administrator's name    x 110 to 330, y 100 to 124   (centre 220, 112)
//   编辑框_管理员密码   the password, shown as dots  x 110 to 330, y 132 to 156   (centre 220, 144)
//   按钮_设置数据库     the button "设置数据库"       x 340 to 440, y 132 to 156   (centre 390,
//   144) 标签_结果           the result sentence          x 20 to 440,  y 170 to 284
// Enter in either box does what the button does. The sentence is also written as one line of
// UTF-8 to standard output, for scripts that cannot read the window.

#include <QWidget>

#include "setup/db_setup.h"

class QLabel;
class QLineEdit;
class QPushButton;

struct SetupControls {
    QLineEdit* 编辑框_管理员账号 = nullptr;
    QLineEdit* 编辑框_管理员密码 = nullptr;
    QPushButton* 按钮_设置数据库 = nullptr;
    QLabel* 标签_结果 = nullptr;
};

// 设置数据库 clicked: sets up the server at `where` as the administrator in the boxes. The
// password box is emptied, its undo history with it, before the server is asked; the button
// waits meanwhile; the result sentence then shows in 标签_结果 and goes to standard output.
void RunSetupFromWindow(const SetupControls& controls, const SetupTarget& where);

class SetupWindow : public QWidget {
    Q_OBJECT

  public:
    // A top-level window, centred, that sets up the server at `where` (its user and password
    // come from the boxes). The caller shows it; it deletes itself when closed.
    explicit SetupWindow(const SetupTarget& where);

  private:
    void LayOut();
    void RouteEvents();

    SetupTarget where_;
    SetupControls controls_;
    QLabel* 标签_说明;
    QLabel* 标签_管理员账号;
    QLabel* 标签_管理员密码;
};
