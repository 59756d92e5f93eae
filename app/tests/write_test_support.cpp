/*
 * Shared helpers for the write tests, each built around a Write: a locking statement on its table,
 * a setup, the write action, its failure and success messages, whether the list refreshes after a
 * failure, and a check of the result. TryAndRecover runs the write while its rows are held so it
 * fails. From inside the failure message it recovers the server, checks nothing was written, adds
 * a record from elsewhere and retakes the snapshot in before_. ExpectDoneOnceWhenTriedAgain must
 * follow it, since it relies on before_ and addedMeanwhile_. It deletes first_ to commit anything
 * the failed write left open, then repeats the write and expects success.
 */
#include "app/tests/write_test_support.h"

#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <chrono>

#include "app/tab_control.h"
#include "cipher/field_cipher.h"
#include "list/account_list.h"

namespace writetest {

namespace {

// A multi-line box's text as stored: its line breaks as CR LF.
std::string StoredLines(const std::string& typed) {
    // "注册\n新信息" becomes "注册\r\n新信息"; a typed "\r\n" would become "\r\r\n".
    std::string stored;
    for (const char c : typed) {
        stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return stored;
}

// Takes the list by value, so the caller's order is kept; used where order must not matter.
QStringList Sorted(QStringList texts) {
    texts.sort();
    return texts;
}

}  // namespace

// The account, password and remark carry a quote, a backslash and a double quote next to a Chinese
// character. Stored bytes then show whether the texts were escaped and converted to GBK, and
// regInfo's line break exercises StoredLines.
const editortest::Typed kChineseRecord{"腾讯",         "一区",     "新账号'昞",      "新密码\\昞",
                                       "注册\n新信息", "备注\"昞", QDate(2020, 4, 9)};

// A steady clock, so a change of the wall clock during the action does not skew the time.
double SecondsTaken(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string WriteName(const ::testing::TestParamInfo<WritesTest::Write>& info) {
    return info.param.name;
}

void WritesTest::ListDateRange(const QDate& start, const QDate& end) {
    auto* endBox = Find<QDateEdit>("日期框_结束日期");
    Find<QDateEdit>("日期框_开始日期")->setDate(start);
    // One day away within the month, then one step of the day with the arrow key.
    const bool fromBefore = end.day() > 1;
    endBox->setDate(end.addDays(fromBefore ? -1 : 1));
    endBox->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(endBox, fromBefore ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_EQ(endBox->date(), end);
}

void WritesTest::DeleteRow(int row) { ChooseDelete(RightPressRow(row)); }

// The tab is clicked at its centre as a user would. The visibility check stops the test here if
// the switch failed, rather than later as a missing message.
void WritesTest::ClickOnSettingsPage(const char* button) {
    auto* tabs = Find<TabControl>("高级选择夹1");
    QTest::mouseClick(tabs->Tabs(), Qt::LeftButton, {}, tabs->Tabs()->tabRect(1).center());
    ASSERT_TRUE(tabs->Page(1)->isVisible());
    QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
}

void WritesTest::ExpectWindowAnswers() {
    auto* tabs = Find<TabControl>("高级选择夹1");
    const int shown = tabs->Tabs()->currentIndex();
    // 1 - shown assumes two pages. Shown 0 visits 1 and then 0, so the window ends on the page it
    // was on.
    for (const int page : {1 - shown, shown}) {
        QTest::mouseClick(tabs->Tabs(), Qt::LeftButton, {}, tabs->Tabs()->tabRect(page).center());
        EXPECT_TRUE(tabs->Page(page)->isVisible()) << "the window did not take a click";
    }
}

QStringList WritesTest::SortedAccounts() {
    return Sorted(testsupport::ColumnTexts(List(), kAccountColumn));
}

QString WritesTest::PasswordShownFor(const char* account) {
    // The first row with that account; "<not listed>" stands in for a missing row so a failed
    // comparison still reads clearly.
    const int row = static_cast<int>(
        testsupport::ColumnTexts(List(), kAccountColumn).indexOf(QString::fromUtf8(account)));
    return row >= 0 ? List()->item(row, kPasswordColumn)->text() : QStringLiteral("<not listed>");
}

// Password and registration info are decrypted with their own field keys; the other texts are
// compared as stored. Both multi-line boxes go through StoredLines, and the date is in ISO form,
// e.g. 2020-04-09.
void WritesTest::ExpectStoredAsTyped(const std::string& id, const editortest::Typed& typed) {
    using testsupport::Gbk;
    SCOPED_TRACE("record " + id);
    EXPECT_EQ(Stored("r_user", id), "admin");
    EXPECT_EQ(Stored("r_type", id), Gbk(typed.company));
    EXPECT_EQ(Stored("r_type1", id), Gbk(typed.server));
    EXPECT_EQ(Stored("r_name", id), Gbk(typed.account));
    EXPECT_EQ(DecryptField(Stored("r_pass", id), PasswordFieldKey), Gbk(typed.password));
    EXPECT_EQ(DecryptField(Stored("r_trat", id), RegInfoFieldKey), Gbk(StoredLines(typed.regInfo)));
    EXPECT_EQ(Stored("r_date", id), typed.date.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(Stored("r_remar", id), Gbk(StoredLines(typed.remark)));
}

void WritesTest::ExpectListedAsTyped(const std::string& id, const editortest::Typed& typed) {
    const int row = RowOf(id);
    ASSERT_GE(row, 0) << "record " << id << " is not listed";
    QStringList cells;
    // Reads the columns from kCompanyColumn through kIdColumn in index order, so the expected list
    // below must follow that same order.
    for (int column = kCompanyColumn; column <= kIdColumn; ++column) {
        cells << List()->item(row, column)->text();
    }
    const auto utf8 = [](const std::string& text) { return QString::fromUtf8(text.c_str()); };
    EXPECT_EQ(cells, QStringList({utf8(typed.company), utf8(typed.server), utf8(typed.account),
                                  utf8(typed.password), utf8(StoredLines(typed.regInfo)),
                                  typed.date.toString(Qt::ISODate), utf8(StoredLines(typed.remark)),
                                  QString::fromStdString(id)}));
}

std::vector<std::string> WritesTest::TableRows(const char* table) {
    // login_record rows are joined as id|user|date in l_id order. r_info rows come from Table();
    // ExpectDoneOnceWhenTriedAgain picks a record's line by its leading id and '|'.
    if (std::string(table) == "login_record") {
        return admin_.Column(
            "select concat_ws('|', l_id, l_user, l_date) from ceshi1.login_record order by l_id");
    }
    return Table();
}

std::string WritesTest::LockOf(const Write& write) {
    std::string lock = write.lock;
    // Only the first {id} is replaced, by third_, the record the row locks name.
    if (const std::size_t id = lock.find("{id}"); id != std::string::npos) {
        lock.replace(id, 4, third_);
    }
    return lock;
}

void WritesTest::TryAndRecover(const Write& write, const std::function<void()>& action,
                               const std::function<void()>& recover) {
    // Snapshots of the table and of the listed ids, taken before the write, so both can be
    // compared after the failure.
    before_ = TableRows(write.table);
    addedMeanwhile_.clear();
    const QStringList listed = testsupport::ColumnTexts(List(), kIdColumn);
    messages_.shown.clear();
    bool recovered = false;
    // The hook may run for more than one message but recovers only once. After recovery the table
    // must still match before_: a write reported as failed must not complete once its rows are
    // released. The record added from elsewhere is then folded into before_.
    messages_.whileShown = [&](const QString&) {
        if (recovered) {
            return;
        }
        recovered = true;
        recover();
        EXPECT_EQ(TableRows(write.table), before_)
            << "the write, reported as failed, was done once the server recovered";
        addedMeanwhile_ =
            AddRecord("盛大", "五区", "别处添加", "密码5", "注册5", "2019-01-02", "备注5");
        before_ = TableRows(write.table);
    };
    action();
    messages_.whileShown = nullptr;
    // Exactly one message, the write's own failure text.
    ASSERT_TRUE(recovered) << "no message was shown";
    EXPECT_EQ(messages_.shown, std::vector<QString>{QString::fromUtf8(write.failure)});

    const QStringList listedNow = testsupport::ColumnTexts(List(), kIdColumn);
    // Set for the two emptyings: the list must then hold every admin record, including the one
    // added meanwhile. Otherwise the ids must be unchanged, in content and order.
    if (write.refreshesAfterFailure) {
        QStringList records;
        for (const std::string& id :
             admin_.Column("select r_id from ceshi1.r_info where r_user='admin'")) {
            records << QString::fromStdString(id);
        }
        EXPECT_EQ(Sorted(listedNow), Sorted(records))
            << "the list was not refreshed once the message was closed";
        EXPECT_TRUE(listedNow.contains(QString::fromStdString(addedMeanwhile_)));
    } else {
        EXPECT_EQ(listedNow, listed) << "the list changed";
    }
}

void WritesTest::ExpectDoneOnceWhenTriedAgain(const Write& write) {
    // addedMeanwhile_ is set only inside TryAndRecover's message hook.
    ASSERT_FALSE(addedMeanwhile_.empty()) << "TryAndRecover did not run to its end";
    EXPECT_EQ(TableRows(write.table), before_)
        << "the write, reported as failed, was done afterwards";

    // Another write first: the first record, listed before the write (and again now, where the
    // list was refreshed), deleted from its row. It deletes that record, never one that took its
    // id meanwhile; and its own transaction would commit one the failed write had left open.
    const int row = RowOf(first_);
    ASSERT_GE(row, 0) << "the first record is not listed";
    messages_.shown.clear();
    DeleteRow(row);
    EXPECT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("删除信息成功！")});
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.r_info where r_id=" + first_), 0);
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.r_info where r_id=" + addedMeanwhile_), 1)
        << "a row listed before the write deleted a record added afterwards";
    // Expected is before_ without first_'s line. For login_record a record deletion changes
    // nothing, so it stays before_.
    std::vector<std::string> expected = before_;
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [this](const std::string& line) {
                                      return std::string(line).rfind(first_ + "|", 0) == 0;
                                  }),
                   expected.end());
    if (std::string(write.table) != "r_info") {
        expected = before_;
    }
    EXPECT_EQ(TableRows(write.table), expected)
        << "the write, reported as failed, was committed with the next one";

    // Taken again, so checkDone compares against the table as it stands just before the repeated
    // write.
    const std::vector<std::string> before = TableRows(write.table);
    messages_.shown.clear();
    write.write(*this);
    EXPECT_EQ(messages_.shown, std::vector<QString>{QString::fromUtf8(write.success)});
    write.checkDone(*this, before);
}

// Fields in order: name, a statement prefix, the lock, the table, setup, act, failure and success
// messages, refreshesAfterFailure, and the check. The lock holds every r_info row.
WritesTest::Write WritesTest::Insert() {
    return {"Insert",
            "INSERT INTO r_info",
            "begin; select * from ceshi1.r_info for update",
            "r_info",
            [](WritesTest& t) {
                t.PickCompany("全部");
                t.ClickAdd();
                t.Type(kChineseRecord);
            },
            [](WritesTest& t) { t.Confirm(); },
            "添加信息失败！",
            "添加信息成功！",
            false,
            [](WritesTest& t, const std::vector<std::string>& before) {
                const std::vector<std::string> ids = t.RecordIds();
                // One record per save; the new record is taken to be the last id.
                ASSERT_EQ(ids.size(), before.size() + 1) << "not one record for one save";
                t.ExpectStoredAsTyped(ids.back(), kChineseRecord);
            }};
}

// Only third_'s row is held, the record the setup opens by double-click.
WritesTest::Write WritesTest::Update() {
    return {"Update",
            "UPDATE r_info",
            "begin; select * from ceshi1.r_info where r_id={id} for update",
            "r_info",
            [](WritesTest& t) {
                t.PickCompany("全部");
                t.DoubleClickRow(t.RowOf(t.third_));
                t.Type(kChineseRecord);
            },
            [](WritesTest& t) { t.Confirm(); },
            "修改信息失败！",
            "修改信息成功！",
            false,
            [](WritesTest& t, const std::vector<std::string>& before) {
                // Same number of rows: the update must not add a record.
                EXPECT_EQ(t.Table().size(), before.size());
                t.ExpectStoredAsTyped(t.third_, kChineseRecord);
            }};
}

WritesTest::Write WritesTest::Deletion() {
    return {"Deletion",
            "DELETE FROM r_info WHERE",
            "begin; select * from ceshi1.r_info where r_id={id} for update",
            "r_info",
            [](WritesTest& t) { t.PickCompany("全部"); },
            [](WritesTest& t) { t.DeleteRow(t.RowOf(t.third_)); },
            "删除信息失败！",
            "删除信息成功！",
            false,
            [](WritesTest& t, const std::vector<std::string>& before) {
                // Exactly one row fewer, and that row is third_.
                EXPECT_EQ(t.Table().size(), before.size() - 1);
                EXPECT_EQ(
                    t.admin_.Count("select count(*) from ceshi1.r_info where r_id=" + t.third_), 0);
            }};
}

// The deletion of every record waits for the one row another session holds. Done, it empties
// the table and the list, and new records are numbered from 1 again.
WritesTest::Write WritesTest::EmptyingRecords() {
    return {"EmptyingRecords",
            "DELETE FROM r_info",
            "begin; select * from ceshi1.r_info where r_id={id} for update",
            "r_info",
            [](WritesTest& t) { t.PickCompany("全部"); },
            [](WritesTest& t) { t.ClickOnSettingsPage("按钮_清空数据"); },
            "清空账号管理信息失败！",
            "清空账号管理信息成功！",
            true,
            [](WritesTest& t, const std::vector<std::string>&) {
                EXPECT_TRUE(t.Table().empty());
                EXPECT_EQ(t.List()->rowCount(), 0);
                // Once the ids restart, the next record gets id "1".
                EXPECT_EQ(t.AddRecord("腾讯", "一区", "新", "p", "r", "2020-01-01", ""), "1")
                    << "new records are not numbered from 1 again";
            }};
}

WritesTest::Write WritesTest::EmptyingSignIns() {
    return {"EmptyingSignIns",
            "DELETE FROM login_record",
            "begin; select * from ceshi1.login_record for update",
            "login_record",
            [](WritesTest& t) { t.PickCompany("全部"); },
            [](WritesTest& t) { t.ClickOnSettingsPage("按钮_清空数据1"); },
            "清空登录信息失败！",
            "清空登录信息成功！",
            true,
            [](WritesTest& t, const std::vector<std::string>&) {
                // Only the sign-in table is checked; r_info is left as it was.
                EXPECT_TRUE(t.TableRows("login_record").empty());
            }};
}

std::vector<WritesTest::Write> WritesTest::EveryWrite() {
    // The cases run in this order.
    return {Insert(), Update(), Deletion(), EmptyingRecords(), EmptyingSignIns()};
}

}  // namespace writetest
