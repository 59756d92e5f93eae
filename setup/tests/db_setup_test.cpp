// The set-up tool against the real test server: what it sends, and what it concludes from each
// answer the server gives.

#include "setup/db_setup.h"

#include <QTcpServer>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "setup/setup_messages.h"
#include "setup/tests/setup_test_support.h"
#include "testsupport/earlier_tables.h"
#include "testsupport/gbk.h"

using setuptest::kRoot;

// Outcomes in failure messages by name.
inline void PrintTo(SetupOutcome outcome, std::ostream* out) {
    static const char* const kNames[] = {"Ready",
                                         "AlreadyReady",
                                         "NoServer",
                                         "NotADatabaseServer",
                                         "AdministratorRefused",
                                         "CannotConnect",
                                         "NoRights",
                                         "ServerTooOld",
                                         "PasswordPolicyRefused",
                                         "SchemaRefused",
                                         "ProgramCannotConnect",
                                         "ProgramCannotSignIn"};
    *out << kNames[static_cast<int>(outcome)];
}

namespace {

std::string Message(const SetupReport& report) { return SetupMessage(report).toStdString(); }

// The statement of the schema file that begins with `start`, as the tool splits it.
ScriptStatement SchemaStatement(const std::string& start) {
    for (const ScriptStatement& statement : SplitScript(testsupport::ReadSchemaFile())) {
        if (statement.text.rfind(start, 0) == 0) {
            return statement;
        }
    }
    ADD_FAILURE() << "schema.sql has no statement beginning " << start;
    return {};
}

// A statement as the server's general log keeps it: MySQL writes a password given in clear as
// <secret>, MariaDB as it came.
std::string AsLogged(const std::string& statement) {
    static const std::string kClear = "IDENTIFIED BY '";
    const std::size_t at = statement.find(kClear);
    const std::size_t end = at == std::string::npos ? at : statement.find('\'', at + kClear.size());
    if (end == std::string::npos) {
        return statement;
    }
    return statement.substr(0, at) + "IDENTIFIED BY <secret>" + statement.substr(end + 1);
}

// True when `sent` is the schema's statements in their order, with nothing in between but
// statements that only read (SELECT, SHOW).
testing::AssertionResult SchemaAndReadsOnly(const std::vector<std::string>& sent) {
    const std::vector<ScriptStatement> schema = SplitScript(testsupport::ReadSchemaFile());
    std::size_t next = 0;
    for (const std::string& statement : sent) {
        if (next < schema.size() && AsLogged(statement) == AsLogged(schema[next].text)) {
            ++next;
            continue;
        }
        std::string start = statement.substr(0, 5);
        std::transform(start.begin(), start.end(), start.begin(), ::toupper);
        if (start != "SELEC" && start != "SHOW ") {
            return testing::AssertionFailure() << "it sent a statement of its own: " << statement;
        }
    }
    if (next != schema.size()) {
        return testing::AssertionFailure() << "the schema's statement " << next + 1 << " of "
                                           << schema.size() << " was not sent as written";
    }
    return testing::AssertionSuccess();
}

class DbSetupTest : public setuptest::SetupServerTest {
  protected:
    // InnoDB's own numbers of every table and index of ceshi1: new ones for anything rebuilt.
    std::string StorageIds() {
        const std::string tables = ServerIsMariaDb() ? "innodb_sys_tables" : "innodb_tables";
        const std::string indexes = ServerIsMariaDb() ? "innodb_sys_indexes" : "innodb_indexes";
        const std::vector<std::string> ids = admin_.Column(
            "select concat(t.name,'#',t.table_id,':',i.name,'=',i.index_id) from "
            "information_schema." +
            tables + " t join information_schema." + indexes +
            " i using (table_id) where t.name like 'ceshi1/%' order by t.name, i.name");
        EXPECT_FALSE(ids.empty());
        std::string joined;
        for (const std::string& id : ids) {
            joined += id + " ";
        }
        return joined;
    }
};

TEST_F(DbSetupTest, AFreshServerIsSetUpByTheSchemaAloneAndTheProgramSignsIn) {
    testsupport::StatementLog log(admin_);
    const SetupReport report = SetUpDatabase(AsRoot());

    EXPECT_EQ(report.outcome, SetupOutcome::Ready) << Message(report);
    EXPECT_EQ(report.serverVersion, ServerProductName(admin_.Scalar("select version()")));
    EXPECT_NE(report.serverVersion.find(ServerIsMariaDb() ? "MariaDB " : "MySQL "),
              std::string::npos);
    EXPECT_TRUE(report.foreignTables.empty());
    EXPECT_FALSE(report.viaSocket);
    EXPECT_TRUE(SchemaAndReadsOnly(StatementsSentBy(kRoot)));
    EXPECT_TRUE(ProgramSignsIn());
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.login_record"), 0)
        << "the tool's check is no sign-in of the program";
    EXPECT_FALSE(report.databaseExisted);
    const std::string message = Message(report);
    EXPECT_EQ(message.rfind("数据库设置完成：已在 " + report.serverVersion + " 中建好", 0), 0u)
        << message;
}

// Once set up, a run changes nothing, rebuilds nothing, says so, and still checks the sign-in.
// Records and sign-ins added in between are the program's work, not a change to what it needs.
TEST_F(DbSetupTest, ASecondRunChangesNothingAndSaysSo) {
    ASSERT_EQ(SetUpDatabase(AsRoot()).outcome, SetupOutcome::Ready);
    ADMIN_RUN(admin_,
              "insert into ceshi1.r_info(r_user,r_type,r_date) values('admin','a','2020-01-01');"
              "insert into ceshi1.login_record(l_user,l_date) values('admin',now())");
    const std::string storage = StorageIds();
    const std::vector<std::string> grants = admin_.Column("show grants for 'kobrit'@'127.0.0.1'");
    const std::vector<std::string> contents = Contents();

    testsupport::StatementLog log(admin_);
    const SetupReport report = SetUpDatabase(AsRoot());
    EXPECT_EQ(report.outcome, SetupOutcome::AlreadyReady) << Message(report);
    EXPECT_NE(Message(report).find("没有做任何改动"), std::string::npos) << Message(report);
    EXPECT_TRUE(SchemaAndReadsOnly(StatementsSentBy(kRoot)));
    EXPECT_EQ(StorageIds(), storage);
    EXPECT_EQ(admin_.Column("show grants for 'kobrit'@'127.0.0.1'"), grants);
    EXPECT_EQ(Contents(), contents);
}

// Whatever of the program's needs went missing since, the next run puts back and reports as a
// change, never as "nothing changed".
TEST_F(DbSetupTest, WhatWentMissingIsPutBackAndCountsAsAChange) {
    const char* const losses[] = {
        "revoke select on ceshi1.u_name from 'kobrit'@'127.0.0.1'",
        "alter table ceshi1.r_info drop key r_info_company_user",
        "delete from ceshi1.u_name",
        "drop user 'kobrit'@'127.0.0.1'",
        "drop table ceshi1.login_record",
    };
    ASSERT_EQ(SetUpDatabase(AsRoot()).outcome, SetupOutcome::Ready);
    for (const char* loss : losses) {
        SCOPED_TRACE(loss);
        ADMIN_RUN(admin_, loss);
        const SetupReport report = SetUpDatabase(AsRoot());
        EXPECT_EQ(report.outcome, SetupOutcome::Ready) << Message(report);
        EXPECT_TRUE(ProgramSignsIn());
        EXPECT_EQ(SetUpDatabase(AsRoot()).outcome, SetupOutcome::AlreadyReady);
    }
}

// A schema that drops and creates a routine on every run: the routine's new time stamps are no
// change, another body or security is.
TEST_F(DbSetupTest, ARoutineCountsAsChangedByItsDefinitionNotItsTimeStamps) {
    const std::string schema = testsupport::ReadSchemaFile();
    const auto withRoutine = [&schema](const std::string& security, const std::string& body) {
        return schema +
               "\nDROP PROCEDURE IF EXISTS ceshi1.restart_ids;\n"
               "CREATE PROCEDURE ceshi1.restart_ids() SQL SECURITY " +
               security + " " + body + ";\n";
    };
    const std::string first =
        withRoutine("DEFINER", "ALTER TABLE ceshi1.r_info AUTO_INCREMENT = 1");
    ASSERT_EQ(SetUpDatabaseWithSchema(AsRoot(), first).outcome, SetupOutcome::Ready);
    const std::string created = admin_.Scalar(
        "select created from information_schema.routines where routine_name='restart_ids'");
    // The routine's time stamps have a resolution of a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));

    SetupReport report = SetUpDatabaseWithSchema(AsRoot(), first);
    EXPECT_EQ(report.outcome, SetupOutcome::AlreadyReady) << Message(report);
    EXPECT_NE(
        admin_.Scalar(
            "select created from information_schema.routines where routine_name='restart_ids'"),
        created)
        << "the routine was not made again: the case proves nothing";

    report = SetUpDatabaseWithSchema(
        AsRoot(), withRoutine("INVOKER", "ALTER TABLE ceshi1.r_info AUTO_INCREMENT = 1"));
    EXPECT_EQ(report.outcome, SetupOutcome::Ready) << Message(report);
    report = SetUpDatabaseWithSchema(
        AsRoot(), withRoutine("INVOKER", "ALTER TABLE ceshi1.login_record AUTO_INCREMENT = 1"));
    EXPECT_EQ(report.outcome, SetupOutcome::Ready) << Message(report);
}

TEST_F(DbSetupTest, TheAdministratorIsRefusedWithTheServersWords) {
    struct Case {
        const char* name;
        std::string password;
    };
    for (const Case& c : {Case{"a wrong password", password_ + "x"}, Case{"no password", ""}}) {
        SCOPED_TRACE(c.name);
        const SetupReport report = SetUpDatabase(OverTcp(kRoot, c.password));
        EXPECT_EQ(report.outcome, SetupOutcome::AdministratorRefused);
        EXPECT_EQ(report.errorNumber, 1045u);
        EXPECT_EQ(report.passwordGiven, !c.password.empty());
        const std::string message = Message(report);
        EXPECT_NE(message.find(std::string("“") + kRoot + "”"), std::string::npos) << message;
        EXPECT_NE(message.find("Access denied"), std::string::npos) << message;
        EXPECT_EQ(message.find("sudo"), std::string::npos) << "no socket was used: " << message;
    }
    EXPECT_EQ(admin_.Count("select count(*) from information_schema.schemata where "
                           "schema_name='ceshi1'"),
              0);
}

// Nothing listens on the port, or something that is no database server: the tool says which
// servers work, and gives up on a silent listener after the connect time-out.
TEST_F(DbSetupTest, NoServerOnThePortIsSaidWithTheServersThatWork) {
    SetupTarget nowhere = AsRoot();
    nowhere.port = setuptest::FreePort();
    const SetupReport none = SetUpDatabase(nowhere);
    EXPECT_EQ(none.outcome, SetupOutcome::NoServer);
    const std::string message = Message(none);
    for (const char* part : {"127.0.0.1:3306", "MySQL 8.0.29", "MariaDB 10.2"}) {
        EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
    }

    // The system accepts connections to a listening socket that nobody reads from.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    nowhere.port = silent.serverPort();
    const SetupReport quiet = SetUpDatabase(nowhere);
    EXPECT_EQ(quiet.outcome, SetupOutcome::NotADatabaseServer) << Message(quiet);
}

// Accounts that lack one right after another: the schema stops at the first statement that
// needs it, and the message names the account, the statement and the server's refusal.
TEST_F(DbSetupTest, AnAdministratorWithoutTheRightsIsToldWhichStatementWasRefused) {
    struct Case {
        const char* name;
        const char* grants;
        std::string refused;  // the statement, its beginning
    };
    const Case cases[] = {
        {"no rights at all", "", "SHOW GRANTS FOR"},
        {"no CREATE USER", "grant select on mysql.* to %1; grant all on ceshi1.* to %1",
         "CREATE USER"},
        {"no GRANT OPTION",
         "grant select on mysql.* to %1; grant all on ceshi1.* to %1; grant create user on *.* "
         "to %1",
         "GRANT SELECT ON ceshi1.u_name"},
    };
    const std::string account = "'setup_weak'@'127.0.0.1'";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateAccount(account, "identified by 'weak-password'");
        std::string grants = c.grants;
        for (std::size_t at; (at = grants.find("%1")) != std::string::npos;) {
            grants.replace(at, 2, account);
        }
        if (!grants.empty()) {
            ADMIN_RUN(admin_, grants);
        }
        const SetupReport report = SetUpDatabase(OverTcp("setup_weak", "weak-password"));
        EXPECT_EQ(report.outcome, SetupOutcome::NoRights) << Message(report);
        EXPECT_EQ(report.statement.rfind(c.refused, 0), 0u) << report.statement;
        if (c.refused != "SHOW GRANTS FOR") {
            EXPECT_EQ(report.statementLine, SchemaStatement(c.refused).line);
        }
        const std::string message = Message(report);
        for (const std::string& part : {std::string("“setup_weak”"), report.statement,
                                        report.errorText, std::string("ALL PRIVILEGES")}) {
            EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
        }
        EXPECT_FALSE(ProgramSignsIn());
        ADMIN_RUN(admin_, "drop database if exists ceshi1; drop user " + account +
                              "; drop user if exists 'kobrit'@'127.0.0.1'");
    }
}

// A ceshi1.r_info of a shape the schema cannot bring to its own: the server's refusal, with
// its version and the statement, and the table as it was.
TEST_F(DbSetupTest, AServerThatRefusesTheSchemaIsNamedWithItsVersionAndError) {
    ADMIN_RUN(admin_,
              "create database ceshi1 character set gbk; create table ceshi1.r_info (r_id int "
              "primary key, body text) engine=InnoDB; insert into ceshi1.r_info values (1,'kept')");
    const std::string shape = admin_.Row("show create table ceshi1.r_info").at(1);

    const SetupReport report = SetUpDatabase(AsRoot());
    EXPECT_EQ(report.outcome, SetupOutcome::SchemaRefused);
    EXPECT_EQ(report.errorNumber, 1072u) << report.errorText;  // ER_KEY_COLUMN_DOES_NOT_EXIST
    const std::string message = Message(report);
    for (const std::string& part :
         {report.serverVersion, std::string("第 ") + std::to_string(report.statementLine) + " 行",
          report.statement, report.errorText, std::string("r_user")}) {
        EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
    }
    EXPECT_EQ(admin_.Row("show create table ceshi1.r_info").at(1), shape);
    EXPECT_EQ(admin_.Scalar("select body from ceshi1.r_info"), "kept");
}

// The database of an earlier version of the program, its record table without the indexes of
// the lists and no program account: set up, with every record, user and sign-in byte for byte.
TEST_F(DbSetupTest, RecordsOfAnEarlierInstallationAreKeptByteForByte) {
    ADMIN_RUN(admin_, std::string("create database ceshi1 default character set gbk collate "
                                  "gbk_bin; use ceshi1;") +
                          testsupport::kEarlierRecordTable);
    ADMIN_RUN(admin_,
              "use ceshi1; create table u_name (u_id int not null auto_increment, u_user "
              "varchar(64) not null, u_pass char(32) not null, u_sdic int not null default 0, "
              "primary key (u_id)) engine=InnoDB default character set gbk collate gbk_bin;"
              "create table login_record (l_id bigint not null auto_increment, l_user varchar(64) "
              "not null, l_date datetime not null, primary key (l_id)) engine=InnoDB default "
              "character set gbk collate gbk_bin;"
              "insert into u_name(u_user,u_pass,u_sdic) values "
              "('admin','819d6033b3a642cf9226271456e268fe',0),('other','x',1);"
              "insert into login_record(l_user,l_date) values ('admin','2019-05-04 03:02:01');");
    const std::string longText(70000, 'L');
    ADMIN_RUN(admin_,
              "insert into ceshi1.r_info(r_id,r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,"
              "r_remar) values (3,'admin','" +
                  testsupport::Gbk("腾讯") + "','" + testsupport::Gbk("电信一区") +
                  "','a','0A1B','2C3D','2015-03-07','" + testsupport::Gbk("备注\\'\"") +
                  "'),(7,'admin','QQ ',' S','',NULL,NULL,NULL,NULL),"
                  "(8,'other',NULL,NULL,NULL,'','','2000-02-29',''),"
                  "(12,'admin','" +
                  std::string(300, 'C') + "','S','b','E','F','2024-12-31','" + longText + "')");
    const std::vector<std::string> before = Contents();
    ASSERT_EQ(before.size(), 4u + 2u + 1u + 1u);

    const SetupReport report = SetUpDatabase(AsRoot());
    EXPECT_EQ(report.outcome, SetupOutcome::Ready) << Message(report);
    EXPECT_TRUE(report.databaseExisted);
    EXPECT_NE(Message(report).find("原有的记录都已保留"), std::string::npos) << Message(report);
    EXPECT_TRUE(report.foreignTables.empty());
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(admin_.Count("select count(*) from information_schema.statistics where "
                           "table_schema='ceshi1' and table_name='r_info' and index_name in "
                           "('r_info_user_date','r_info_company_user','r_info_server_user')"),
              3 + 2 + 3);
    EXPECT_TRUE(ProgramSignsIn());
}

TEST_F(DbSetupTest, TablesThatAreNotOursAreNamedAndLeftAlone) {
    ASSERT_EQ(SetUpDatabase(AsRoot()).outcome, SetupOutcome::Ready);
    ADMIN_RUN(admin_,
              "create table ceshi1.notes (id int primary key, body text) engine=InnoDB;"
              "insert into ceshi1.notes values (1,'mine');"
              "create view ceshi1.recent as select id from ceshi1.notes");
    const std::string notes = admin_.Row("show create table ceshi1.notes").at(1);
    const std::string recent = admin_.Row("show create view ceshi1.recent").at(1);

    const SetupReport report = SetUpDatabase(AsRoot());
    EXPECT_EQ(report.outcome, SetupOutcome::AlreadyReady) << Message(report);
    EXPECT_EQ(report.foreignTables, (std::vector<std::string>{"notes", "recent"}));
    EXPECT_NE(Message(report).find("notes、recent"), std::string::npos) << Message(report);
    EXPECT_EQ(admin_.Row("show create table ceshi1.notes").at(1), notes);
    EXPECT_EQ(admin_.Row("show create view ceshi1.recent").at(1), recent);
    EXPECT_EQ(admin_.Scalar("select body from ceshi1.notes"), "mine");
}

// What is set up but still keeps the program out: an account of the program's name with another
// password, which the schema leaves alone; an administrator row someone disabled.
TEST_F(DbSetupTest, WhatStillKeepsTheProgramOutIsSaid) {
    ASSERT_EQ(SetUpDatabase(AsRoot()).outcome, SetupOutcome::Ready);

    ADMIN_RUN(admin_, "alter user 'kobrit'@'127.0.0.1' identified by 'changed'");
    SetupReport report = SetUpDatabase(AsRoot());
    EXPECT_EQ(report.outcome, SetupOutcome::ProgramCannotConnect);
    EXPECT_EQ(report.errorNumber, 1045u);
    EXPECT_NE(Message(report).find("ALTER USER 'kobrit'@'127.0.0.1' IDENTIFIED BY 'kobrit'"),
              std::string::npos)
        << Message(report);

    ADMIN_RUN(admin_,
              "alter user 'kobrit'@'127.0.0.1' identified by 'kobrit';"
              "update ceshi1.u_name set u_sdic=1");
    report = SetUpDatabase(AsRoot());
    EXPECT_EQ(report.outcome, SetupOutcome::ProgramCannotSignIn);
    EXPECT_NE(Message(report).find("u_user='admin'"), std::string::npos) << Message(report);
}

// A password policy that refuses the program's fixed password: MariaDB's simple_password_check
// answers as MySQL's validate_password does (ER_NOT_VALID_PASSWORD).
TEST_F(DbSetupTest, APasswordPolicyThatRefusesTheProgramsPasswordIsSaid) {
    const std::string policy = ServerIsMariaDb() ? "soname 'simple_password_check'"
                                                 : "component 'file://component_validate_password'";
    ADMIN_RUN(admin_, "install " + policy);
    const SetupReport report = SetUpDatabase(AsRoot());
    admin_.Run("uninstall " + policy);
    EXPECT_EQ(report.outcome, SetupOutcome::PasswordPolicyRefused) << Message(report);
    EXPECT_EQ(report.errorNumber, 1819u);
    EXPECT_NE(Message(report).find("validate_password"), std::string::npos);
}

#ifndef _WIN32
// On Linux the tool tries the server's local socket first, where the system's administrator
// needs no password.
TEST_F(DbSetupTest, OverTheSocketTheSystemsAdministratorNeedsNoPassword) {
    SetupTarget target = OverTcp(testsupport::AdministratorName(), "");
    target.viaSocket = true;
    target.socket = testsupport::ServerSocket();
    const SetupReport report = SetUpDatabase(target);
    EXPECT_EQ(report.outcome, SetupOutcome::Ready) << Message(report);
    EXPECT_TRUE(report.viaSocket);
    EXPECT_TRUE(ProgramSignsIn());
}

// A socket whose server is not the one on the program's port is not used: the tool would set up
// a server the program never reaches.
TEST_F(DbSetupTest, ASocketOfAnotherServerIsNotUsed) {
    SetupTarget target = OverTcp(testsupport::AdministratorName(), "");
    target.viaSocket = true;
    target.socket = testsupport::ServerSocket();
    target.port = setuptest::FreePort();
    EXPECT_EQ(SetUpDatabase(target).outcome, SetupOutcome::NoServer);
    EXPECT_EQ(admin_.Count("select count(*) from information_schema.schemata where "
                           "schema_name='ceshi1'"),
              0);
}

// An administrator the server knows only by host 127.0.0.1 (as Windows servers make root, and
// as an administrator of one's own often is): refused on the socket, let in over TCP.
TEST_F(DbSetupTest, AnAdministratorKnownOnlyOverTcpGetsInOverTcp) {
    SetupTarget target = AsRoot();
    target.viaSocket = true;
    target.socket = testsupport::ServerSocket();
    const SetupReport report = SetUpDatabase(target);
    EXPECT_EQ(report.outcome, SetupOutcome::Ready) << Message(report);
    EXPECT_FALSE(report.viaSocket);
}

// The server refuses an account without a password over the socket (unix_socket for another
// OS user): the message says how Debian's root gets in.
TEST_F(DbSetupTest, ASocketRefusalWithoutPasswordSaysHowToUseSudo) {
    CreateAccount("'setup_nobody'@'localhost'",
                  ServerIsMariaDb() ? "identified via unix_socket" : "identified with auth_socket");
    SetupTarget target = OverTcp("setup_nobody", "");
    target.viaSocket = true;
    target.socket = testsupport::ServerSocket();
    const SetupReport report = SetUpDatabase(target);
    EXPECT_EQ(report.outcome, SetupOutcome::AdministratorRefused);
    EXPECT_TRUE(report.viaSocket);
    EXPECT_NE(Message(report).find("sudo account-db-setup --batch"), std::string::npos)
        << Message(report);
}
#endif

}  // namespace
