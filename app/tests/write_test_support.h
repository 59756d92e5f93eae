#pragma once
// The user's five writes on a signed-in main window, a record insert, update and deletion and the
// two emptyings, and what every test of a write that went wrong checks: a write reported as
// failed was not done, is never done later, and done again is done once. Shared by the tests
// that hold a write up with another session's lock (on any server, also under Wine) and the
// fault tests that freeze, kill or relay the server under it (Linux only).

#include <QComboBox>
#include <QDateEdit>
#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

#include "editor/tests/editor_test_support.h"

namespace writetest {

// The administrator's three records of editortest::RecordsTest (腾讯 一区 账号1, 网易 二区 账号2,
// 腾讯 三区 账号3) and a stranger's, the main window signed in on them, its company filter
// listing 腾讯 and 网易.
class WritesTest : public editortest::RecordsTest {
  public:
    // One of the user's writes: the steps that lead to it, the write itself (tried again after
    // a failure), the messages it gives, and a check of its table once it is done.
    struct Write {
        const char* name;
        // How its statement begins, as the server's process list shows it.
        const char* statement;
        // What another session holds so that the write waits for it, in the server; "{id}"
        // stands for the third record.
        const char* lock;
        // The table the write changes, "r_info" or "login_record" (see TableRows).
        const char* table;
        std::function<void(WritesTest&)> prepare;
        std::function<void(WritesTest&)> write;
        const char* failure;
        const char* success;
        // After a failure the list is refreshed by the company filter (the emptyings); the
        // others leave it as it was.
        bool refreshesAfterFailure;
        // `before` is TableRows(table) before the write.
        std::function<void(WritesTest&, const std::vector<std::string>& before)> checkDone;
    };
    // kChineseRecord added, the third record changed to it, the third record deleted, the record
    // table emptied, the sign-in table emptied; each after "全部" is listed.
    static Write Insert();
    static Write Update();
    static Write Deletion();
    static Write EmptyingRecords();
    static Write EmptyingSignIns();
    // All five, for the tables of the tests.
    static std::vector<Write> EveryWrite();

    // Every stored column of every row of "r_info" (Table()) or "login_record", in id order.
    std::vector<std::string> TableRows(const char* table);
    // The statements of the write's lock, for this test's records.
    std::string LockOf(const Write& write);

    // Tries `write` while something has gone wrong with the server and checks what the user is
    // told: the write's failure message, and nothing else. `recover` runs while that message is
    // up, as the user reads it: it brings the server back (the lock released, the server
    // resumed or started again, the held statement delivered and run) and returns once the
    // server has finished with what the program sent. Then, still while the message is up, the
    // write's table must be as it was (the write was not done, not even late) and another
    // session adds a record. Once the message is closed, a write that refreshes the list after a
    // failure lists the administrator's records as they are now, that record among them; any
    // other leaves the list as it was. The caller has run write.prepare.
    void TryAndRecover(const Write& write, const std::function<void()>& action,
                       const std::function<void()>& recover);
    // Then, after TryAndRecover: another write, the deletion of a row the list showed before the
    // write, deletes that row's record and nothing else (in particular not the record another
    // session added), and leaves the failed write undone (it would commit a transaction that
    // write left open); then the write done again is reported as done and is done once.
    void ExpectDoneOnceWhenTriedAgain(const Write& write);

  protected:
    // On the test server the tests share.
    WritesTest() = default;
    // On another server: the program connects to `port`, the administrator over `socket`.
    WritesTest(int port, const std::string& socket) : RecordsTest(port, socket) {}

    QComboBox* CompanyFilter() { return Find<QComboBox>("组合框_科技公司"); }
    QComboBox* ServerFilter() { return Find<QComboBox>("组合框_服务器"); }
    QStringList FilterItems(QComboBox* combo) { return Items(combo); }

    // The start date set, then the end date changed by the user with the keyboard.
    void ListDateRange(const QDate& start, const QDate& end);
    // The user's other actions on the main window.
    void DeleteRow(int row);
    void ClickOnSettingsPage(const char* button);

    // The window takes input again: a click on a tab turns the page, and back.
    void ExpectWindowAnswers();

    // The accounts listed, sorted (the list statements give no order), and the passwords shown
    // in the same order.
    QStringList SortedAccounts();
    QString PasswordShownFor(const char* account);

    std::int64_t Records() { return admin_.Count("select count(*) from ceshi1.r_info"); }
    // The ids of the records, in order.
    std::vector<std::string> RecordIds() {
        return admin_.Column("select r_id from ceshi1.r_info order by r_id");
    }

    // The record holds, byte for byte, what the editor stores of `typed`: the texts as GBK with
    // line breaks as CR LF, the password and registration info enciphered so that they
    // decipher to theirs.
    void ExpectStoredAsTyped(const std::string& id, const editortest::Typed& typed);
    // The list's row of the record shows `typed`, deciphered.
    void ExpectListedAsTyped(const std::string& id, const editortest::Typed& typed);

  private:
    // What TryAndRecover leaves for ExpectDoneOnceWhenTriedAgain.
    std::vector<std::string> before_;
    std::string addedMeanwhile_;
};

inline void PrintTo(const WritesTest::Write& write, std::ostream* out) { *out << write.name; }
// The test name of a write in a table of writes.
std::string WriteName(const ::testing::TestParamInfo<WritesTest::Write>& info);

// Chinese texts, a quote, a backslash and 昞, whose second GBK byte is the backslash of ASCII:
// what a connection that does not talk GBK would store differently, or not at all.
extern const editortest::Typed kChineseRecord;

// Seconds of wall-clock time the action takes.
double SecondsTaken(const std::function<void()>& action);

}  // namespace writetest
