#pragma once
// What the editor's tests share: a signed-in main window, the editor opened through it as the
// user opens it, and the editor's controls filled as the user fills them.

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <string>
#include <vector>

#include "editor/editor_window.h"
#include "testsupport/gui.h"

namespace editortest {

// What the user types into the editor, UTF-8; a line break in a multi-line text is typed as
// Enter.
struct Typed {
    std::string company;
    std::string server;
    std::string account;
    std::string password;
    std::string regInfo;
    std::string remark;
    QDate date;
};

// The texts the editor's controls hold now.
struct Shown {
    QString company;
    QString server;
    QString account;
    QString password;
    QString regInfo;
    QString remark;
    QDate date;
    bool operator==(const Shown& other) const;
};
void PrintTo(const Shown& shown, std::ostream* out);
// What the editor shows once the user has typed `typed`.
Shown AsShown(const Typed& typed);

// Types the text into the widget key by key, as the user does; '\n' is the Enter key.
void TypeKeys(QWidget* target, const QString& text);

// Picks item `index` from a combo box's drop-down list with the mouse, as the user does.
void PickFromList(QComboBox* combo, int index);

class EditorTest : public testsupport::SignedInTest {
  protected:
    using SignedInTest::SignedInTest;

    void TearDown() override;

    // Picks "全部" in the main window's company filter: the list shows all records.
    void ListAll();
    // The row of the list showing the record, -1 when it is not listed.
    int RowOf(const std::string& id);

    // The user's ways of opening the editor.
    void ClickAdd();
    void DoubleClickRow(int row);
    void DoubleClickBelowTheRows();

    EditorWindow* Editor() { return OpenEditor(); }
    template <typename Control>
    Control* InEditor(const char* name) {
        return testsupport::Find<Control>(OpenEditor(), name);
    }
    QComboBox* EditorCompanies() { return InEditor<QComboBox>("组合框_科技公司"); }
    QComboBox* EditorServers() { return InEditor<QComboBox>("组合框_服务器"); }
    QStringList Items(QComboBox* combo);

    // Types into every box of the open editor, replacing what it held.
    void Type(const Typed& typed);
    Shown ShownInEditor();
    void Confirm();

    // A column of the record as stored, bytes as they are.
    std::string Stored(const std::string& column, const std::string& id);
    // Every stored column of every record, to tell whether anything changed.
    std::vector<std::string> Table();
};

// Four records, three of the administrator's, and the main window started again so that its
// company filter lists their companies.
class RecordsTest : public EditorTest {
  protected:
    using EditorTest::EditorTest;

    void SetUp() override;

    std::string first_;  // 腾讯, 一区, 账号1, 密码1, 注册 CR LF 信息, 2015-03-07, 备注1
    std::string second_;  // 网易, 二区, 账号2, 密码2, 注册2, 2016-04-08, 备注2
    std::string third_;   // 腾讯, 三区, 账号3, 密码3, 注册3, 2017-05-09, 备注3
};

}  // namespace editortest
