#include "app/tests/faults/server_fault_test.h"

#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <chrono>

#include "app/tab_control.h"
#include "cipher/field_cipher.h"
#include "list/account_list.h"

namespace faulttest {

void ServerFaultTest::SetUp() {
    ADMIN_RUN(admin_, testsupport::ReadSchemaFile());
    RecordsTest::SetUp();
}

void ServerFaultTest::RestartServer() {
    ASSERT_TRUE(server_.Restart());
    admin_.Reconnect();
}

void ServerFaultTest::ListDateRange(const QDate& start, const QDate& end) {
    auto* endBox = Find<QDateEdit>("日期框_结束日期");
    Find<QDateEdit>("日期框_开始日期")->setDate(start);
    // One day away within the month, then one step of the day with the arrow key.
    const bool fromBefore = end.day() > 1;
    endBox->setDate(end.addDays(fromBefore ? -1 : 1));
    endBox->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(endBox, fromBefore ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_EQ(endBox->date(), end);
}

void ServerFaultTest::DeleteRow(int row) { ChooseDelete(RightPressRow(row)); }

void ServerFaultTest::ClickOnSettingsPage(const char* button) {
    auto* tabs = Find<TabControl>("高级选择夹1");
    QTest::mouseClick(tabs->Tabs(), Qt::LeftButton, {}, tabs->Tabs()->tabRect(1).center());
    ASSERT_TRUE(tabs->Page(1)->isVisible());
    QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
}

void ServerFaultTest::ExpectWindowAnswers() {
    auto* tabs = Find<TabControl>("高级选择夹1");
    const int shown = tabs->Tabs()->currentIndex();
    for (const int page : {1 - shown, shown}) {
        QTest::mouseClick(tabs->Tabs(), Qt::LeftButton, {}, tabs->Tabs()->tabRect(page).center());
        EXPECT_TRUE(tabs->Page(page)->isVisible()) << "the window did not take a click";
    }
}

QStringList ServerFaultTest::SortedAccounts() {
    QStringList accounts = testsupport::ColumnTexts(List(), kAccountColumn);
    accounts.sort();
    return accounts;
}

QString ServerFaultTest::PasswordShownFor(const char* account) {
    const int row = static_cast<int>(
        testsupport::ColumnTexts(List(), kAccountColumn).indexOf(QString::fromUtf8(account)));
    return row >= 0 ? List()->item(row, kPasswordColumn)->text() : QStringLiteral("<not listed>");
}

namespace {

// A multi-line box's text as stored: its line breaks as CR LF.
std::string StoredLines(const std::string& typed) {
    std::string stored;
    for (const char c : typed) {
        stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return stored;
}

}  // namespace

const editortest::Typed kChineseRecord{"腾讯",         "一区",     "新账号'昞",      "新密码\\昞",
                                       "注册\n新信息", "备注\"昞", QDate(2020, 4, 9)};

void ServerFaultTest::ExpectStoredAsTyped(const std::string& id, const editortest::Typed& typed) {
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

void ServerFaultTest::ExpectListedAsTyped(const std::string& id, const editortest::Typed& typed) {
    const int row = RowOf(id);
    ASSERT_GE(row, 0) << "record " << id << " is not listed";
    QStringList cells;
    for (int column = kCompanyColumn; column <= kIdColumn; ++column) {
        cells << List()->item(row, column)->text();
    }
    const auto utf8 = [](const std::string& text) { return QString::fromUtf8(text.c_str()); };
    EXPECT_EQ(cells, QStringList({utf8(typed.company), utf8(typed.server), utf8(typed.account),
                                  utf8(typed.password), utf8(StoredLines(typed.regInfo)),
                                  typed.date.toString(Qt::ISODate), utf8(StoredLines(typed.remark)),
                                  QString::fromStdString(id)}));
}

double SecondsTaken(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ServerFaultTest::ExpectNotDoneThenDoneOnce(const Write& write,
                                                const std::vector<std::string>& before) {
    EXPECT_EQ(Table(), before) << "a write reported as failed was done afterwards";
    messages_.shown.clear();
    write.write(*this);
    EXPECT_EQ(messages_.shown, std::vector<QString>{QString::fromUtf8(write.success)});
    write.checkDone(*this, before);
}

ServerFaultTest::Write ServerFaultTest::Insert() {
    return {"Insert",
            "INSERT INTO r_info",
            [](ServerFaultTest& t) {
                t.PickCompany("全部");
                t.ClickAdd();
                t.Type(kChineseRecord);
            },
            [](ServerFaultTest& t) { t.Confirm(); },
            "添加信息失败！",
            "添加信息成功！",
            [](ServerFaultTest& t, const std::vector<std::string>& before) {
                const std::vector<std::string> ids = t.RecordIds();
                ASSERT_EQ(ids.size(), before.size() + 1) << "not one record for one save";
                t.ExpectStoredAsTyped(ids.back(), kChineseRecord);
            }};
}

ServerFaultTest::Write ServerFaultTest::Update() {
    return {"Update",
            "UPDATE r_info",
            [](ServerFaultTest& t) {
                t.PickCompany("全部");
                t.DoubleClickRow(t.RowOf(t.third_));
                t.Type(kChineseRecord);
            },
            [](ServerFaultTest& t) { t.Confirm(); },
            "修改信息失败！",
            "修改信息成功！",
            [](ServerFaultTest& t, const std::vector<std::string>& before) {
                EXPECT_EQ(t.Table().size(), before.size());
                t.ExpectStoredAsTyped(t.third_, kChineseRecord);
            }};
}

ServerFaultTest::Write ServerFaultTest::Deletion() {
    return {"Deletion",
            "DELETE FROM r_info",
            [](ServerFaultTest& t) { t.PickCompany("全部"); },
            [](ServerFaultTest& t) { t.DeleteRow(t.RowOf(t.third_)); },
            "删除信息失败！",
            "删除信息成功！",
            [](ServerFaultTest& t, const std::vector<std::string>& before) {
                EXPECT_EQ(t.Table().size(), before.size() - 1);
                EXPECT_EQ(
                    t.admin_.Count("select count(*) from ceshi1.r_info where r_id=" + t.third_), 0);
            }};
}

ServerFaultTest::Write ServerFaultTest::Emptying() {
    return {"Emptying",
            "truncate table r_info",
            [](ServerFaultTest& t) { t.PickCompany("全部"); },
            [](ServerFaultTest& t) { t.ClickOnSettingsPage("按钮_清空数据"); },
            "清空账号管理信息失败！",
            "清空账号管理信息成功！",
            [](ServerFaultTest& t, const std::vector<std::string>&) {
                EXPECT_TRUE(t.Table().empty());
                EXPECT_EQ(t.List()->rowCount(), 0);
            }};
}

}  // namespace faulttest
