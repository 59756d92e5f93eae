// Saving from the account editor against the private test server: the statements it sends, what
// ends up in r_info, and what the user sees before and after.

#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>

#include "cipher/field_cipher.h"
#include "db/db.h"
#include "editor/editor_state.h"
#include "editor/tests/editor_test_support.h"
#include "list/account_list.h"

namespace {

using editortest::AsShown;
using editortest::Typed;
using testsupport::Gbk;

// This is the exact statement the program sends to list all of admin's records. The save tests
// expect it after the commit, each time preceded by "set names gbk".
const std::string kListAll =
    "select r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar,r_id from r_info where "
    "r_user='admin' limit 0,100";

// The fixture adds helpers that read one record's listed row, drop one record from a table
// snapshot, retype the account, and record what the user can see at the moment a message appears.
class RecordSavingTest : public editortest::RecordsTest {
  protected:
    // The cells of the record's row in the list, columns 1 to 8.
    QStringList ListedRow(const std::string& id) {
        // If the record is not listed, RowOf is negative, the loop condition fails at once, and
        // the result is an empty list.
        QStringList cells;
        const int row = RowOf(id);
        for (int column = 1; row >= 0 && column < List()->columnCount(); ++column) {
            cells << List()->item(row, column)->text();
        }
        return cells;
    }

    // Every table row but the record's.
    std::vector<std::string> TableWithout(const std::string& id) {
        std::vector<std::string> rows = Table();
        // A row is dropped when it starts with the id followed by "|". rfind at position 0 is a
        // prefix test, and the "|" keeps id 1 from also dropping the rows of ids 10 or 11.
        rows.erase(
            std::remove_if(rows.begin(), rows.end(),
                           [&](const std::string& row) { return row.rfind(id + "|", 0) == 0; }),
            rows.end());
        return rows;
    }

    // Types into the account box only.
    void RetypeAccount(const char* account) {
        // The box is cleared first so that the typed text replaces the old account instead of
        // being added to it.
        InEditor<QLineEdit>("编辑框_账号")->clear();
        editortest::TypeKeys(InEditor<QLineEdit>("编辑框_账号"), QString::fromUtf8(account));
    }

    // What the user sees while the outcome of a save is up.
    struct WhileShown {
        // The value stays -1 until the message callback runs, so a message that never appeared
        // fails any check of the row count.
        int listRows = -1;
        QString listedAccount;
        bool editorOpen = false;
    };
    // Records in seen_ what the user sees of the record `id` while a message is up.
    void WatchWhileShown(const std::string& id) {
        // The callback runs while the message is up. A snapshot taken then tells apart a refresh
        // that happens before the message closes from one that happens after it. An id that is not
        // listed, such as "", gives an empty account.
        messages_.whileShown = [this, id](const QString&) {
            seen_.listRows = List()->rowCount();
            const int row = RowOf(id);
            seen_.listedAccount = row >= 0 ? List()->item(row, kAccountColumn)->text() : QString();
            seen_.editorOpen = Editor() != nullptr && Editor()->isVisible();
        };
    }

    WhileShown seen_;
};

// This is true for an empty string as well, because all_of holds on an empty range.
bool IsUppercaseHex(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

TEST_F(RecordSavingTest, AnAddedRecordIsStoredEncipheredAndListedOnceTheMessageIsClosed) {
    ListAll();
    ClickAdd();
    Type({"腾讯", "一区", "新账号", "口令'1", "注册\n信息", "备注", QDate(2020, 4, 9)});
    testsupport::StatementLog log(admin_);
    // The new record's id is not known yet, so only the row count and whether the editor is open
    // are watched.
    WatchWhileShown("");
    Confirm();

    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("添加信息成功！")});
    // 3 is the row count before the add, so the list had not been refreshed yet while the message
    // was showing.
    EXPECT_EQ(seen_.listRows, 3) << "the list was refreshed before the message was closed";
    EXPECT_TRUE(seen_.editorOpen) << "the editor closed before the message was closed";
    EXPECT_EQ(Editor(), nullptr) << "the editor stayed open after a successful save";

    // The largest r_id is taken as the record just added.
    const std::string id = admin_.Scalar("select max(r_id) from ceshi1.r_info");
    EXPECT_EQ(Stored("r_user", id), "admin");
    const std::pair<std::string, std::string> fields[] = {
        {Stored("r_pass", id), Gbk("口令'1")}, {Stored("r_trat", id), Gbk("注册\r\n信息")}};
    for (const auto& [stored, plain] : fields) {
        SCOPED_TRACE(stored);
        // The stored hex is twice the plain byte count plus 20 characters. "口令'1" is 2+2+1+1 = 6
        // GBK bytes, so its stored form is 12 + 20 = 32 characters.
        EXPECT_EQ(stored.size(), 2 * plain.size() + 20);
        EXPECT_TRUE(IsUppercaseHex(stored));
    }
    // Each field has its own key, and the wrong key deciphers to empty text, so the two fields
    // cannot be read with each other's keys.
    EXPECT_EQ(DecryptField(fields[0].first, PasswordFieldKey), fields[0].second);
    EXPECT_EQ(DecryptField(fields[0].first, RegInfoFieldKey), "") << "read with the other key";
    EXPECT_EQ(DecryptField(fields[1].first, RegInfoFieldKey), fields[1].second);
    EXPECT_EQ(DecryptField(fields[1].first, PasswordFieldKey), "") << "read with the other key";

    // The quote typed in the password never appears in the statement, because only its enciphered
    // hex is sent. The date is written as YYYY-MM-DD.
    const std::string insert =
        "INSERT INTO "
        "r_info(r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar)VALUE('admin','" +
        Gbk("腾讯") + "','" + Gbk("一区") + "','" + Gbk("新账号") + "','" + fields[0].first +
        "','" + fields[1].first + "','2020-04-09','" + Gbk("备注") + "')";
    // The save runs in its own transaction, and only after the commit does the refresh send "set
    // names gbk" and the full list statement again.
    EXPECT_EQ(log.ProgramStatements(),
              std::vector<std::string>({"set names gbk", "START TRANSACTION", insert, "COMMIT",
                                        "set names gbk", kListAll}));

    // The listed row shows the deciphered password and registration info, including their CR LF.
    EXPECT_EQ(ListedRow(id), QStringList({"腾讯", "一区", "新账号", "口令'1", "注册\r\n信息",
                                          "2020-04-09", "备注", QString::fromStdString(id)}));
}

TEST_F(RecordSavingTest, AnEditChangesOnlyItsRecordAndIsListedOnceTheMessageIsClosed) {
    ListAll();
    DoubleClickRow(RowOf(third_));
    ASSERT_NE(Editor(), nullptr);
    RetypeAccount("新账号3");
    // The other rows are taken before the save, so the check at 133 proves that the update touched
    // only this record.
    const std::vector<std::string> others = TableWithout(third_);
    testsupport::StatementLog log(admin_);
    WatchWhileShown(third_);
    Confirm();

    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("修改信息成功！")});
    // "账号3" is the old account, so while the message was showing the list had not been refreshed.
    EXPECT_EQ(seen_.listedAccount, QStringLiteral("账号3"))
        << "refreshed before the message closed";
    EXPECT_TRUE(seen_.editorOpen);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(TableWithout(third_), others);

    const std::string pass = Stored("r_pass", third_);
    const std::string trat = Stored("r_trat", third_);
    // Only the account was retyped, so the enciphered fields still decipher to their old texts.
    EXPECT_EQ(DecryptField(pass, PasswordFieldKey), Gbk("密码3"));
    EXPECT_EQ(DecryptField(trat, RegInfoFieldKey), Gbk("注册3"));
    // Every field is written from the editor, not only the changed one, and the update is limited
    // to admin's record with this r_id.
    const std::string update = "UPDATE r_info SET r_type='" + Gbk("腾讯") + "',r_type1='" +
                               Gbk("三区") + "',r_name='" + Gbk("新账号3") + "',r_pass='" + pass +
                               "',r_trat='" + trat + "',r_date='2017-05-09',r_remar='" +
                               Gbk("备注3") + "' where r_user='admin' and r_id=" + third_;
    EXPECT_EQ(log.ProgramStatements(),
              std::vector<std::string>({"set names gbk", "START TRANSACTION", update, "COMMIT",
                                        "set names gbk", kListAll}));
    EXPECT_EQ(ListedRow(third_),
              QStringList({"腾讯", "三区", "新账号3", "密码3", "注册3", "2017-05-09", "备注3",
                           QString::fromStdString(third_)}));
}

TEST_F(RecordSavingTest, AnEditWithoutChangesStillSucceedsWithFreshlyEncipheredFields) {
    ListAll();
    const std::string passBefore = Stored("r_pass", first_);
    const std::string tratBefore = Stored("r_trat", first_);
    DoubleClickRow(RowOf(first_));
    Confirm();
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("修改信息成功！")});
    // Both stored texts change although their plain text does not, so an unchanged save produces
    // new enciphered text.
    EXPECT_NE(Stored("r_pass", first_), passBefore);
    EXPECT_NE(Stored("r_trat", first_), tratBefore);
    EXPECT_EQ(DecryptField(Stored("r_pass", first_), PasswordFieldKey), Gbk("密码1"));
    EXPECT_EQ(DecryptField(Stored("r_trat", first_), RegInfoFieldKey), Gbk("注册\r\n信息"));
    // concat_ws joins the plain fields with "|" so that all five can be compared in one query.
    EXPECT_EQ(admin_.Scalar("select concat_ws('|', r_type, r_type1, r_name, r_date, r_remar) from "
                            "ceshi1.r_info where r_id=" +
                            first_),
              Gbk("腾讯|一区|账号1|2015-03-07|备注1"));
}

TEST_F(RecordSavingTest, AnEditThatMatchesNoRecordFailsAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"the record was deleted meanwhile",
         [this] {
             DoubleClickRow(RowOf(first_));
             // The record is deleted through the admin connection after the editor is open on it,
             // so the update finds no row.
             ADMIN_RUN(admin_, "delete from ceshi1.r_info where r_id=" + first_);
         }},
        {"no row was selected", [this] { DoubleClickBelowTheRows(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture persists across cases, so each case clears the messages and lists the
        // records again.
        messages_.shown.clear();
        ListAll();
        const int rowsListed = List()->rowCount();
        c.open();
        ASSERT_NE(Editor(), nullptr);
        RetypeAccount("改了");
        const std::vector<std::string> before = Table();
        testsupport::StatementLog log(admin_);
        Confirm();

        EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("修改信息失败！")});
        ASSERT_NE(Editor(), nullptr) << "the editor stays open for another try";
        EXPECT_EQ(InEditor<QLineEdit>("编辑框_账号")->text(), QStringLiteral("改了"));
        EXPECT_EQ(Table(), before);
        EXPECT_EQ(List()->rowCount(), rowsListed) << "the list is not refreshed";
        // No statement starting with "select" was sent, so a failed edit does not refresh the
        // list.
        for (const std::string& statement : log.ProgramStatements()) {
            EXPECT_EQ(statement.rfind("select", 0), std::string::npos) << statement;
        }
        // The editor is closed so that the next case opens a new one.
        Editor()->close();
    }
}

TEST_F(RecordSavingTest, AFailedAddKeepsTheEditorAsTheUserLeftIt) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
    };
    const Case cases[] = {
        {"the server refuses the insert",
         [this] { ADMIN_RUN(admin_, "revoke insert on ceshi1.r_info from 'kobrit'@'127.0.0.1'"); },
         [this] { ADMIN_RUN(admin_, "grant insert on ceshi1.r_info to 'kobrit'@'127.0.0.1'"); }},
        {"there is no connection", [] { DbClose(DbConnection); }, [] {}},
    };
    const Typed typed{"腾讯", "一区", "账号", "密码", "注册\n信息", "备注", QDate(2020, 4, 9)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.shown.clear();
        ListAll();
        ClickAdd();
        Type(typed);
        const std::vector<std::string> before = Table();
        c.breakIt();
        Confirm();
        c.mendIt();

        EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("添加信息失败！")});
        ASSERT_NE(Editor(), nullptr);
        EXPECT_TRUE(Editor()->isVisible());
        // The editor still shows exactly the typed values, so the user can try again without
        // typing them again.
        EXPECT_EQ(ShownInEditor(), AsShown(typed));
        EXPECT_EQ(Table(), before);
        EXPECT_EQ(List()->rowCount(), 3) << "the list is not refreshed";
        Editor()->close();
    }
}

// The opening actions set EditorMode even while the editor is open; the open editor saves what
// it was opened for.
TEST_F(RecordSavingTest, ASaveActsOnWhatTheVisibleEditorWasOpenedFor) {
    struct Case {
        const char* name;
        bool openedForEditing;
        const char* message;
        std::int64_t rowsAdded;
    };
    const Case cases[] = {
        {"opened for editing, then 添加数据", true, "修改信息成功！", 0},
        {"opened for adding, then a double click on a row", false, "添加信息成功！", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset database with two new records, so its counts and names do
        // not depend on the case before it.
        ResetAccountDatabase(admin_);
        const std::string edited = AddRecord("腾讯", "一区", "原账号", "p", "r", "2015-03-07", "");
        const std::string other = AddRecord("网易", "二区", "别的", "p", "r", "2016-04-08", "");
        messages_.shown.clear();
        ListAll();
        if (c.openedForEditing) {
            DoubleClickRow(RowOf(edited));
            ClickAdd();
            // After the editor was opened on a record, clicking add sets EditorMode to 0, yet the
            // save that follows still updates that record.
            EXPECT_EQ(EditorMode, 0);
        } else {
            ClickAdd();
            DoubleClickRow(RowOf(other));
            // After the editor was opened for adding, the double click sets EditorMode to 1, yet
            // the save that follows still inserts a new row.
            EXPECT_EQ(EditorMode, 1);
        }
        ASSERT_NE(Editor(), nullptr);
        RetypeAccount("新账号");
        Confirm();

        EXPECT_EQ(messages_.shown, std::vector<QString>{QString::fromUtf8(c.message)});
        // 2 is the number of records added at the start of each case, and rowsAdded is 1 only when
        // the save inserted.
        EXPECT_EQ(admin_.Count("select count(*) from ceshi1.r_info"), 2 + c.rowsAdded);
        EXPECT_EQ(Stored("r_name", edited), Gbk(c.openedForEditing ? "新账号" : "原账号"));
        EXPECT_EQ(Stored("r_name", other), Gbk("别的"));
    }
}

TEST_F(RecordSavingTest, TypedTextsAreStoredByteForByteAndComeBackAsTyped) {
    // 昞 is 95 5C: its second byte is the backslash of ASCII.
    const Typed typed{
        "昞'公司\\",   "服务器\"\\",     "a'b\"c\\d昞", "p'\\昞\"", "第一行'\n第二行\\\n昞",
        "x\\\ny'\n\n", QDate(2015, 3, 7)};
    ListAll();
    ClickAdd();
    Type(typed);
    Confirm();
    ASSERT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("添加信息成功！")});
    const std::string id = admin_.Scalar("select max(r_id) from ceshi1.r_info");
    // The same checks run again after the unchanged re-save at 307, to show that nothing was
    // altered by being read back and written again.
    const auto storedAsTyped = [&] {
        EXPECT_EQ(Stored("r_type", id), Gbk("昞'公司\\"));
        EXPECT_EQ(Stored("r_type1", id), Gbk("服务器\"\\"));
        EXPECT_EQ(Stored("r_name", id), Gbk("a'b\"c\\d昞"));
        EXPECT_EQ(DecryptField(Stored("r_pass", id), PasswordFieldKey), Gbk("p'\\昞\""));
        // Line breaks are stored as CR LF.
        EXPECT_EQ(DecryptField(Stored("r_trat", id), RegInfoFieldKey),
                  Gbk("第一行'\r\n第二行\\\r\n昞"));
        // The remark is stored as plain text, with each \n turned into \r\n and the backslashes
        // kept as they were.
        EXPECT_EQ(Stored("r_remar", id), Gbk("x\\\r\ny'\r\n\r\n"));
        EXPECT_EQ(Stored("r_date", id), "2015-03-07");
    };
    storedAsTyped();

    // Listed, taken into the editor and saved again unchanged, they stay what was typed.
    DoubleClickRow(RowOf(id));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(ShownInEditor(), AsShown(typed));
    Confirm();
    EXPECT_EQ(messages_.shown.back(), QStringLiteral("修改信息成功！"));
    storedAsTyped();
}

TEST_F(RecordSavingTest, ANewCompanyIsOfferedByTheNextEditorButNotByTheMainFilter) {
    ClickAdd();
    // The password, registration info and remark are left empty, and the date is a default QDate.
    Type({"新公司", "新区", "账号", "", "", "", {}});
    Confirm();
    ASSERT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("添加信息成功！")});
    ClickAdd();
    ASSERT_NE(Editor(), nullptr);
    // The editor's company list is read again each time the editor opens, so it now includes the
    // new company.
    EXPECT_EQ(Items(EditorCompanies()), QStringList({"腾讯", "网易", "新公司"}));
    EXPECT_EQ(Items(Find<QComboBox>("组合框_科技公司")), QStringList({"全部", "腾讯", "网易"}))
        << "the main filter is filled at start-up only";
}

TEST_F(RecordSavingTest, TheRefreshWithNoCompanyPickedLeavesTheListAsItWas) {
    auto* start = Find<QDateEdit>("日期框_开始日期");
    start->setDate(QDate(2015, 1, 1));
    // The list is filled by date, which leaves the company combo at index -1.
    ApplyDateRangeFilter({Find<QComboBox>("组合框_科技公司"), Find<QComboBox>("组合框_服务器"),
                          start, Find<QDateEdit>("日期框_结束日期"), List()});
    ASSERT_EQ(List()->rowCount(), 3);
    DoubleClickRow(RowOf(third_));
    RetypeAccount("新账号3");
    testsupport::StatementLog log(admin_);
    Confirm();
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("修改信息成功！")});
    // The company filter does nothing at index -1, so the list still shows the old account after
    // the save.
    EXPECT_EQ(List()->item(RowOf(third_), kAccountColumn)->text(), QStringLiteral("账号3"));
    // The password is still deciphered once, because no second DecryptListColumns ran on the old
    // rows.
    EXPECT_EQ(List()->item(RowOf(third_), kPasswordColumn)->text(), QStringLiteral("密码3"));
    // The four statements are "set names gbk", START TRANSACTION, the update and COMMIT.
    EXPECT_EQ(log.ProgramStatements().size(), 4u)
        << "set names gbk and the update in its transaction, no reload";
}

// Emptied while listed by date: the rows go with their records. The ids start again at 1, so a
// row left listed would name the record added next; where the first row stood, neither a
// deletion nor an edit may reach that record.
TEST_F(RecordSavingTest, AfterEmptyingNoListedRowReachesARecordAddedLater) {
    StartDate()->setDate({2015, 1, 1});
    EndDate()->setDate({2017, 12, 30});
    EndDate()->setCurrentSection(QDateTimeEdit::DaySection);
    // The Up key raises the end day from 30 to 31 the way a user would, and the list then shows
    // three records.
    QTest::keyClick(EndDate(), Qt::Key_Up);
    ASSERT_EQ(List()->rowCount(), 3);
    // This is the screen position of the first row's account cell, taken while that row still
    // names a record.
    const QPoint firstRow = List()->visualRect(List()->model()->index(0, kAccountColumn)).center();

    QTest::mouseClick(Find<QPushButton>("按钮_清空数据"), Qt::LeftButton);
    EXPECT_EQ(List()->rowCount(), 0) << "rows listed after their records were emptied";

    ClickAdd();
    Type({"腾讯", "一区", "新账号", "新密码", "新信息", "新备注", QDate(2020, 4, 9)});
    Confirm();
    const std::vector<std::string> added = Table();
    ASSERT_EQ(added.size(), 1u);
    // The new record takes id 1, the id that the emptied first row used to show.
    ASSERT_EQ(admin_.Scalar("select r_id from ceshi1.r_info"), "1");

    // The same screen position is used to delete, click and double-click. Each must reach no
    // record, since nothing is listed there any more.
    ChooseDelete(RightPressAt(firstRow));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, firstRow);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, firstRow);
    ASSERT_NE(Editor(), nullptr);
    Confirm();
    // The third message is the failed edit, and no message from the deletion is expected.
    EXPECT_EQ(messages_.shown, (std::vector<QString>{QStringLiteral("清空账号管理信息成功！"),
                                                     QStringLiteral("添加信息成功！"),
                                                     QStringLiteral("修改信息失败！")}));
    EXPECT_EQ(Table(), added) << "the record added after the emptying was changed";
}

}  // namespace
