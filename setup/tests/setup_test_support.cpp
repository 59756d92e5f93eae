/*
 * Each test starts on a server that has never seen the program. SetUp makes a fresh administrator
 * with a random password and every privilege over TCP, then drops the program's database and
 * account. TearDown drops every account recorded by CreateAccount, drops the program again, and
 * re-runs the schema file so the tests that follow find their database. In between, helpers read
 * the server's state: whether the program's own lookup finds its administrator row, what a user
 * sent according to the general log, and a byte-exact dump of the three tables with r_info's next
 * id.
 */
#include "setup/tests/setup_test_support.h"

#include <QTcpServer>
#include <random>

#include "db/db.h"
#include "signin/signin.h"

namespace setuptest {

const char* const kRoot = "setup_root";

namespace {

// Twenty characters drawn from letters and digits that leave out l, o, I, O, 0 and 1. The sizeof -
// 1 keeps the terminating NUL from being chosen.
std::string RandomPassword() {
    static const char kLetters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device source;
    std::string password;
    for (int i = 0; i < 20; ++i) {
        password += kLetters[source() % (sizeof kLetters - 1)];
    }
    return password;
}

// No program database and no program account: what a user's server holds before the tool.
void ForgetTheProgram(testsupport::AdminSession& admin) {
    // "if exists" lets both drops succeed on a server that never held them.
    ADMIN_RUN(admin, "drop database if exists ceshi1; drop user if exists 'kobrit'@'127.0.0.1'");
}

}  // namespace

void SetupServerTest::SetUp() {
    password_ = RandomPassword();
    // Creating this account through CreateAccount records it, so TearDown removes it.
    CreateAccount(std::string("'") + kRoot + "'@'127.0.0.1'", "identified by '" + password_ + "'");
    ADMIN_RUN(admin_, std::string("grant all privileges on *.* to '") + kRoot +
                          "'@'127.0.0.1' with grant option");
    // Runs after the administrator exists, so every test starts without the program's database or
    // account.
    ForgetTheProgram(admin_);
}

void SetupServerTest::TearDown() {
    for (const std::string& account : accounts_) {
        // EXPECT reports a failed drop and lets the loop go on to the remaining accounts.
        EXPECT_TRUE(admin_.Run("drop user if exists " + account)) << admin_.Error();
    }
    ForgetTheProgram(admin_);
    // Re-running the schema file rebuilds what ForgetTheProgram just removed.
    ADMIN_RUN(admin_, testsupport::ReadSchemaFile());
}

SetupTarget SetupServerTest::OverTcp(const std::string& user, const std::string& password) const {
    SetupTarget target;
    target.port = testsupport::ServerPort();
    target.viaSocket = false;
    target.user = user;
    target.password = password;
    return target;
}

void SetupServerTest::CreateAccount(const std::string& account, const std::string& rest) {
    ADMIN_RUN(admin_, "drop user if exists " + account + "; create user " + account + " " + rest);
    accounts_.push_back(account);
}

bool SetupServerTest::ProgramSignsIn() {
    // A failed connection reports false, the same as a missing row.
    const DbHandle connection = testsupport::OpenAsProgram();
    if (connection == nullptr) {
        return false;
    }
    // FindAdministratorRow queries through the global DbConnection, so the global is pointed at
    // this connection only for the lookup. It is cleared before closing so it never holds a closed
    // handle.
    DbConnection = connection;
    const bool found = FindAdministratorRow();
    DbConnection = nullptr;
    DbClose(connection);
    return found;
}

std::vector<std::string> SetupServerTest::StatementsSentBy(const std::string& user) {
    // user_host begins with the user name and then '['. The cast to binary returns each
    // statement's bytes unchanged.
    return admin_.Column(
        "select cast(argument as binary) from mysql.general_log where command_type='Query' and "
        "user_host like '" +
        user + "[%'");
}

std::vector<std::string> SetupServerTest::Contents() {
    // hex() shows every byte of the text columns. ifnull writes N because concat_ws skips NULLs,
    // which would shift the later fields.
    std::vector<std::string> lines = admin_.Column(
        "select concat_ws('|',r_id,hex(r_user),ifnull(hex(r_type),'N'),ifnull(hex(r_type1),'N'),"
        "ifnull(hex(r_name),'N'),ifnull(hex(r_pass),'N'),ifnull(hex(r_trat),'N'),"
        "ifnull(r_date,'N'),ifnull(hex(r_remar),'N')) from ceshi1.r_info order by r_id");
    for (const char* query :
         {"select concat_ws('|',u_id,hex(u_user),u_pass,u_sdic) from ceshi1.u_name order by u_id",
          "select concat_ws('|',l_id,hex(l_user),l_date) from ceshi1.login_record order by l_id"}) {
        for (std::string& line : admin_.Column(query)) {
            lines.push_back(std::move(line));
        }
    }
    // From the table's definition: MySQL's catalogue gives a counter it may have cached.
    const std::string create = admin_.Row("show create table ceshi1.r_info").at(1);
    // "AUTO_INCREMENT=" is 15 characters, and the value runs to the next space. For example,
    // "AUTO_INCREMENT=7 DEFAULT" gives "7". A table with no counter yet omits the clause, and "1"
    // is used.
    const std::size_t at = create.find("AUTO_INCREMENT=");
    lines.push_back("next r_id " + (at == std::string::npos
                                        ? std::string("1")
                                        : create.substr(at + 15, create.find(' ', at) - at - 15)));
    return lines;
}

bool SetupServerTest::ServerIsMariaDb() {
    return admin_.Scalar("select version()").find("MariaDB") != std::string::npos;
}

int FreePort() {
    QTcpServer probe;
    // Port 0 lets the system choose a free loopback port. The probe closes when it goes out of
    // scope, so the port is free but unguarded once returned.
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

}  // namespace setuptest
