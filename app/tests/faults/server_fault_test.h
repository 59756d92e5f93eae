#pragma once
// What the fault tests share: a main window signed in on a MariaDB server of the test's own,
// which the test restarts, freezes or kills under the running program, and the user's actions
// on the main window.

#include <QComboBox>
#include <QDateEdit>
#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

#include "editor/tests/editor_test_support.h"
#include "testsupport/private_server.h"

namespace faulttest {

// Constructed before the fixture's administrator session, which connects to it.
struct OwnServer {
    testsupport::PrivateServer server_;
};

// The administrator's three records of editortest::RecordsTest (腾讯 一区 账号1, 网易 二区 账号2,
// 腾讯 三区 账号3) and a stranger's, on a server of the test's own; the main window signed in
// on it, its company filter listing 腾讯 and 网易.
class ServerFaultTest : protected OwnServer, public editortest::RecordsTest {
  public:
    // One of the user's writes: the steps that lead to it, the write itself (tried again after
    // a failure), the messages it gives, and a check of the table once it is done.
    struct Write {
        const char* name;
        // How its statement begins, as the server's process list shows it.
        const char* statement;
        std::function<void(ServerFaultTest&)> prepare;
        std::function<void(ServerFaultTest&)> write;
        const char* failure;
        const char* success;
        // `before` is the table (Table()) before the write.
        std::function<void(ServerFaultTest&, const std::vector<std::string>& before)> checkDone;
    };
    // kChineseRecord added, the third record changed to it, the third record deleted, the
    // record table emptied; each after "全部" is listed.
    static Write Insert();
    static Write Update();
    static Write Deletion();
    static Write Emptying();

    // After `write` was reported as failed: the table is still `before`, the write never done
    // later; done again, it is reported as done and done once.
    void ExpectNotDoneThenDoneOnce(const Write& write, const std::vector<std::string>& before);

  protected:
    ServerFaultTest() : RecordsTest(server_.Port(), server_.Socket()) {}

    // The server starts without the account database; the schema makes it.
    void SetUp() override;

    // The server shut down and started again on the same data and port; the administrator's
    // session follows it. The program is not told.
    void RestartServer();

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
};

inline void PrintTo(const ServerFaultTest::Write& write, std::ostream* out) { *out << write.name; }

// Chinese texts, a quote, a backslash and 昞, whose second GBK byte is the backslash of ASCII:
// what a connection that does not talk GBK would store differently, or not at all.
extern const editortest::Typed kChineseRecord;

// Seconds of wall-clock time the action takes.
double SecondsTaken(const std::function<void()>& action);

}  // namespace faulttest
