#pragma once
// The account editor window: a form for one record, opened empty to add a record or filled
// from the list's selected row to change one. It lays its controls out and routes their events
// to the handlers of editor/account_editor.h. At most one is open at a time.

#include <QWidget>

#include "editor/account_editor.h"

class QLabel;
class QPushButton;

class EditorWindow : public QWidget {
    Q_OBJECT

  public:
    // A top-level window without an owner, centred on the screen, its controls in place and
    // InitEditor run. The caller shows it; it deletes itself when closed.
    explicit EditorWindow(const EditorLinks& links);
    ~EditorWindow() override;

    const EditorOpening& Opening() const { return opening_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void LayOut();
    // One connection per event of a control to the handler that event runs.
    void RouteEvents();

    EditorLinks links_;
    EditorOpening opening_;
    EditorControls controls_;

    QLabel* 标签1;
    QLabel* 标签2;
    QLabel* 标签3;
    QLabel* 标签4;
    QLabel* 标签5;
    QLabel* 标签6;
    QLabel* 标签7;
    QPushButton* 按钮_确定;
    QPushButton* 按钮_重置;
    QPushButton* 按钮_取消;
};

// 添加数据: EditorMode 0, then the editor opens.
void OpenEditorForAdd(const EditorLinks& links);
// A double click in the list: EditorMode 1, then the editor opens, filled from the selected row.
void OpenEditorForEdit(const EditorLinks& links);

// The open editor, or 0 when none is open.
EditorWindow* OpenEditor();
// Closes the open editor, if there is one, without saving anything.
void CloseEditor();
