#pragma once
// What the account editor does: fill its company and server boxes, take a record from the
// list's selected row, and write the record back with its password and registration info
// enciphered. Plain functions on the editor's controls; EditorWindow only routes its events
// here.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QWidget;

// The editor's window and the controls a save reads.
struct EditorControls {
    QWidget* window = nullptr;  // its caption; closed after a successful save
    QComboBox* 组合框_科技公司 = nullptr;
    QComboBox* 组合框_服务器 = nullptr;
    QLineEdit* 编辑框_账号 = nullptr;
    QLineEdit* 编辑框_密码 = nullptr;
    QPlainTextEdit* 编辑框_注册信息 = nullptr;
    QPlainTextEdit* 编辑框_备注 = nullptr;
    QDateEdit* 日期框_注册时间 = nullptr;
};

// What the main window hands the editor: the list an edit starts from, and the list refresh
// (its company filter) to run after a successful save.
struct EditorLinks {
    QPointer<QTableWidget> 超级列表框_信息管理;
    std::function<void()> refreshList;
};

// What one editor was opened for. The opening actions change EditorMode even while an editor is
// open; a save goes by this copy, so it always acts on what the visible editor shows.
struct EditorOpening {
    std::int32_t mode = 0;  // EditorMode when the editor was created
    std::string recordId;   // the r_id it was prefilled with, edit mode only
};

// The creation of the editor: fills the company box (without "全部") and, by EditorMode, sets
// the caption and prefills from the list. Records the mode in `opening`.
void InitEditor(const EditorControls& editor, const QTableWidget* list, EditorOpening& opening);

// Takes company, server, account, password, registration info, date and remark from the row
// selected in `list` (all empty without one) and the record id into EditingRecordId and
// `opening`. A company or server is selected only when an item equals it; of several equal
// items the last. A date that does not read as YYYY-MM-DD leaves today.
void PrefillEditor(const EditorControls& editor, const QTableWidget* list, EditorOpening& opening);

// A company was picked from the list: the server box lists that company's servers, with its
// text emptied and nothing selected.
void ApplyEditorCompany(const EditorControls& editor);

// 确定: adds or changes the record as `opening` says. On success, once the message is closed,
// the list is refreshed and the editor closes; on failure it stays as it is.
void ConfirmEditor(const EditorControls& editor, const EditorOpening& opening,
                   const std::function<void()>& refreshList);
void SaveNewRecord(const EditorControls& editor, const std::function<void()>& refreshList);
void SaveEditedRecord(const EditorControls& editor, const std::string& recordId,
                      const std::function<void()>& refreshList);

// The text of a multi-line box as it is stored: its lines joined by CR LF, as a Windows edit
// box holds them; every other character stays as typed.
QString MultiLineText(const QPlainTextEdit* box);
