#pragma once
// The main window: a tab control with the account list page and the maintenance page, a
// status bar of two parts and a hidden menu that pops up over the list. It lays the controls
// out and routes each of their events to its handler; the handlers live in the modules.
// Starting it opens the one database connection; its destruction closes it.

#include <QWidget>
#include <cstdint>
#include <string>

#include "db/connection_settings.h"
#include "list/account_list.h"

class DateBox;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class TabControl;

class MainWindow : public QWidget {
    Q_OBJECT

  public:
    explicit MainWindow(const ConnectionSettings& connection = BuiltInConnection());
    ~MainWindow() override;

    // The window's creation step, once its controls exist: opens the connection and, when that
    // works, runs the start-up sequence. Runs once; later calls do nothing.
    void Start();

  private:
    void LayOutAccountsPage(QWidget* page);
    void LayOutSettingsPage(QWidget* page);
    void LayOutStatusBar();
    // One connection per event of a control to the handler that event runs.
    void RouteEvents();

    ConnectionSettings connection_;
    bool started_ = false;
    AccountListControls listControls_;

    TabControl* 高级选择夹1;
    QWidget* 状态条1;
    QLabel* 状态条1_当前用户;
    QLabel* 状态条1_提示信息;
    QMenu* 菜单;
    QAction* 删除选中;

    QLabel* 标签1;
    QComboBox* 组合框_科技公司;
    QLabel* 标签2;
    QComboBox* 组合框_服务器;
    QLabel* 标签28;
    DateBox* 日期框_开始日期;
    QLabel* 标签29;
    DateBox* 日期框_结束日期;
    QPushButton* 按钮_添加数据;
    QTableWidget* 超级列表框_信息管理;

    QPushButton* 按钮_清空数据;
    QPushButton* 按钮_清空数据1;
    QLabel* 标签3;
};
