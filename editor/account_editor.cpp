#include "editor/account_editor.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextDocument>
#include <algorithm>

#include "cipher/field_cipher.h"
#include "db/db.h"
#include "db/statements.h"
#include "editor/editor_state.h"
#include "list/account_list.h"
#include "signin/signin.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"

namespace {

// The texts a save writes, as GBK.
struct RecordTexts {
    std::string company;
    std::string server;
    std::string account;
    std::string password;
    std::string regInfo;
    std::string remark;
};

// The text of an enciphered field: the field cipher's plain text ends at its first 0 byte, so a
// NUL would have the field read back cut there. Every other character is kept as typed.
bool ToEncipherableGbk(const QString& text, std::string& gbk) {
    return !text.contains(QChar(0)) && ToGbk(text, gbk);
}

// False when a text holds a character that would not come back as it was typed: one the
// database's GBK cannot store, or a NUL in an enciphered field. Nothing is written then, rather
// than a '?' in its place or a text cut short.
bool ReadRecordTexts(const EditorControls& editor, RecordTexts& texts) {
    return ToGbk(editor.组合框_科技公司->currentText(), texts.company) &&
           ToGbk(editor.组合框_服务器->currentText(), texts.server) &&
           ToGbk(editor.编辑框_账号->text(), texts.account) &&
           ToEncipherableGbk(editor.编辑框_密码->text(), texts.password) &&
           ToEncipherableGbk(MultiLineText(editor.编辑框_注册信息), texts.regInfo) &&
           ToGbk(MultiLineText(editor.编辑框_备注), texts.remark);
}

const QString kUnsavableMessage = QStringLiteral("保存失败：输入的内容含有无法保存的字符！");

// What a save writes besides the texts: the password and registration info enciphered with
// their keys, and the date as YYYY-MM-DD.
struct SaveValues {
    RecordTexts texts;
    std::string password;
    std::string regInfo;
    std::string date;
};

// The steps both saves take before their statement: the texts, the enciphered fields, the date,
// and "set names gbk". False, with the user told and nothing sent, when a text holds a character
// the database cannot store.
bool PrepareSave(const EditorControls& editor, SaveValues& v) {
    if (!ReadRecordTexts(editor, v.texts)) {
        ShowMessage(kUnsavableMessage);
        return false;
    }
    v.password = EncryptField(v.texts.password, PasswordFieldKey);
    v.regInfo = EncryptField(v.texts.regInfo, RegInfoFieldKey);
    v.date = FormatDateText(editor.日期框_注册时间);
    DbExecute(DbConnection, StmtSetNames());
    return true;
}

// Tells the user how the save went; after a success, once the message is closed, refreshes the
// list and closes the editor. An editor closed while the message was up (its main window went,
// and the connection with it) has nothing left to refresh or close.
void FinishSave(const EditorControls& editor, bool saved, const QString& success,
                const QString& failure, const std::function<void()>& refreshList) {
    if (!saved) {
        ShowMessage(failure);
        return;
    }
    const QPointer<QWidget> window = editor.window;
    const std::function<void()> refresh = refreshList;
    ShowMessage(success);
    if (window.isNull() || !window->isVisible()) {
        return;
    }
    if (refresh) {
        refresh();
    }
    window->close();
}

// The text in `column` of the row selected in the list, read now; empty without one.
QString SelectedCellText(const QTableWidget* list, int column) {
    if (list == nullptr) {
        return {};
    }
    int row = -1;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) {
        row = row < 0 ? index.row() : std::min(row, index.row());
    }
    const QTableWidgetItem* cell = row < 0 ? nullptr : list->item(row, column);
    return cell != nullptr ? cell->text() : QString();
}

// Selects every item equal to `text` in turn, so the last equal one stays selected.
void SelectEqualItem(QComboBox* combo, const QString& text) {
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
        }
    }
}

}  // namespace

QString MultiLineText(const QPlainTextEdit* box) {
    // The raw text keeps what toPlainText would change (a no-break space becomes a blank);
    // only its block and line separators become line breaks.
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

void InitEditor(const EditorControls& editor, const QTableWidget* list, EditorOpening& opening) {
    FillCompanyCombo(editor.组合框_科技公司);
    editor.组合框_科技公司->removeItem(0);  // "全部": the editor lists companies only
    opening.mode = EditorMode;
    if (opening.mode == 0) {
        editor.window->setWindowTitle(QStringLiteral("添加账号信息"));
    } else if (opening.mode == 1) {
        editor.window->setWindowTitle(QStringLiteral("修改账号信息"));
        PrefillEditor(editor, list, opening);
    }
}

void PrefillEditor(const EditorControls& editor, const QTableWidget* list, EditorOpening& opening) {
    SelectEqualItem(editor.组合框_科技公司, SelectedCellText(list, kCompanyColumn));
    ApplyEditorCompany(editor);
    editor.编辑框_账号->setText(SelectedCellText(list, kAccountColumn));
    editor.编辑框_密码->setText(SelectedCellText(list, kPasswordColumn));
    // CR LF, CR and LF all break a line in the box.
    editor.编辑框_注册信息->setPlainText(SelectedCellText(list, kRegInfoColumn));
    editor.编辑框_备注->setPlainText(SelectedCellText(list, kRemarkColumn));
    const QDate date = QDate::fromString(SelectedCellText(list, kDateColumn), Qt::ISODate);
    editor.日期框_注册时间->setDate(date.isValid() ? date : QDate::currentDate());
    SelectEqualItem(editor.组合框_服务器, SelectedCellText(list, kServerColumn));

    std::string id;
    if (!ToGbk(SelectedCellText(list, kIdColumn), id)) {
        id.clear();  // not a record id; the update then cannot be built and fails
    }
    EditingRecordId = id;
    opening.recordId = id;
}

void ApplyEditorCompany(const EditorControls& editor) {
    std::string company;
    if (ToGbk(editor.组合框_科技公司->currentText(), company)) {
        FillServerCombo(editor.组合框_服务器, company);
        editor.组合框_服务器->removeItem(0);  // the empty "any server" item of the filter
    } else {
        // No statement can name this company; it has no servers to list.
        editor.组合框_服务器->clear();
        editor.组合框_服务器->clearEditText();
    }
}

void ConfirmEditor(const EditorControls& editor, const EditorOpening& opening,
                   const std::function<void()>& refreshList) {
    if (opening.mode == 0) {
        SaveNewRecord(editor, refreshList);
    } else if (opening.mode == 1) {
        SaveEditedRecord(editor, opening.recordId, refreshList);
    }
}

void SaveNewRecord(const EditorControls& editor, const std::function<void()>& refreshList) {
    SaveValues v;
    if (!PrepareSave(editor, v)) {
        return;
    }
    DbExecuteWrite(DbConnection, StmtInsertRecord(CurrentUserName, v.texts.company, v.texts.server,
                                                  v.texts.account, v.password, v.regInfo, v.date,
                                                  v.texts.remark));
    const std::int64_t n = DbAffectedRows(DbConnection);
    FinishSave(editor, n > 0, QStringLiteral("添加信息成功！"), QStringLiteral("添加信息失败！"),
               refreshList);
}

void SaveEditedRecord(const EditorControls& editor, const std::string& recordId,
                      const std::function<void()>& refreshList) {
    SaveValues v;
    if (!PrepareSave(editor, v)) {
        return;
    }
    DbExecuteWrite(DbConnection,
                   StmtUpdateRecord(v.texts.company, v.texts.server, v.texts.account, v.password,
                                    v.regInfo, v.date, v.texts.remark, CurrentUserName, recordId));
    const std::int64_t n = DbAffectedRows(DbConnection);
    FinishSave(editor, n > 0, QStringLiteral("修改信息成功！"), QStringLiteral("修改信息失败！"),
               refreshList);
}
