// How the tool reads the schema and the server's version, and what it says for each outcome.
// Nothing here needs a server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/db_setup.h"
#include "setup/setup_messages.h"
#include "testsupport/test_server.h"

namespace {

// Keeps only each statement's text and drops its line, so the cases below can be compared as plain
// lists of strings.
std::vector<std::string> Texts(const std::vector<ScriptStatement>& statements) {
    std::vector<std::string> texts;
    for (const ScriptStatement& statement : statements) {
        texts.push_back(statement.text);
    }
    return texts;
}

// The mysql command-line client's reading: a ';' ends a statement only outside quotes and
// comments.
TEST(SplitScript, EndsStatementsWhereTheCommandLineClientDoes) {
    // Each case is a script, the statements SplitScript must give for it in order, and a name that
    // SCOPED_TRACE prints when the case fails.
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> statements;
    };
    const Case cases[] = {
        {"plain", "A;B;", {"A", "B"}},
        {"no ';' after the last", "A;\n  B  \n", {"A", "B"}},
        {"blank and empty ones", " ;;\n;A;", {"A"}},
        {"';' in quotes",
         "SET @s = 'a;b';SELECT \"c;d\";SELECT `e;f`;",
         {"SET @s = 'a;b'", "SELECT \"c;d\"", "SELECT `e;f`"}},
        {"escaped and doubled quotes",
         "SELECT 'it\\'s;', 'x'';y';Z",
         {"SELECT 'it\\'s;', 'x'';y'", "Z"}},
        {"comments before a statement are dropped", "-- one; two\n# three;\n/* four; */ A;", {"A"}},
        {"comments inside stay",
         "CREATE TABLE t ( -- a;b\n x INT);",
         {"CREATE TABLE t ( -- a;b\n x INT)"}},
        {"'--' without a blank is no comment", "SELECT 1--1;B", {"SELECT 1--1", "B"}},
        {"executable comments are statement text",
         "SET x = 1 /*M!, y = 2; */;/*!40101 SET z = 3 */;",
         {"SET x = 1 /*M!, y = 2; */", "/*!40101 SET z = 3 */"}},
        {"a comment after the last", "A; -- end\n", {"A"}},
    };
    for (const Case& c : cases) {
        // The trace names the failing case, because one loop checks them all.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Texts(SplitScript(c.script)), c.statements);
    }
}

TEST(SplitScript, GivesTheLineEachStatementStartsOn) {
    const std::vector<ScriptStatement> statements =
        SplitScript("-- a\n\nA;\nB\n'x\ny';\n/*\n*/ C \"\\\n\";D");
    // ASSERT ends the test here, so the indexing below never reads past a shorter result.
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0].line, 3);
    EXPECT_EQ(statements[1].line, 4);
    EXPECT_EQ(statements[2].line, 8);
    EXPECT_EQ(statements[3].line, 9);
}

// The schema built into the tool is the file in the tree, and the tool finds in it the tables it
// makes, each a statement that the file's own comments do not hide.
TEST(BuiltInSchema, IsTheSchemaFileAndNamesTheProgramsTables) {
    const std::string schema = testsupport::ReadSchemaFile();
    // BuiltInSchema is checked against the file as read at test time, so changing only one of the
    // two fails here.
    EXPECT_TRUE(BuiltInSchema() == schema) << "the tool holds another schema than db/schema.sql";
    const std::vector<ScriptStatement> statements = SplitScript(schema);
    // The tables are compared as a vector, so their order counts as well as their names.
    EXPECT_EQ(TablesCreatedBy(statements),
              (std::vector<std::string>{"r_info", "u_name", "login_record"}));
    for (const ScriptStatement& statement : statements) {
        // No statement may begin with '-', which shows that the leading comments in the file were
        // dropped.
        EXPECT_NE(statement.text.front(), '-') << statement.text;
        // The text must appear in the schema byte for byte. find gives its place and compare
        // matches the same length there. A text that is not found makes find return npos, and
        // compare then throws, which fails the test.
        EXPECT_EQ(
            schema.compare(schema.find(statement.text), statement.text.size(), statement.text), 0);
    }
}

TEST(ServerVersion, NamesTheProductAndKnowsWhatTheSchemaIsWrittenFor) {
    struct Case {
        const char* version;
        const char* product;
        bool supported;
    };
    // The cases set the limits: MariaDB is supported from 10.2 and MySQL from 8.0.29, since 8.0.28
    // is refused. In "5.5.5-10.6.18-MariaDB" the product is read after the 5.5.5- prefix. An empty
    // or unrecognised version passes through unchanged and counts as supported.
    const Case cases[] = {
        {"10.11.19-MariaDB-0+deb12u1", "MariaDB 10.11.19", true},
        {"11.4.2-MariaDB", "MariaDB 11.4.2", true},
        {"10.2.44-MariaDB-log", "MariaDB 10.2.44", true},
        {"10.1.48-MariaDB", "MariaDB 10.1.48", false},
        {"5.5.68-MariaDB", "MariaDB 5.5.68", false},
        {"5.5.5-10.6.18-MariaDB", "MariaDB 10.6.18", true},
        {"8.0.36", "MySQL 8.0.36", true},
        {"8.0.29", "MySQL 8.0.29", true},
        {"8.0.28", "MySQL 8.0.28", false},
        {"8.4.0-commercial", "MySQL 8.4.0", true},
        {"9.1.0", "MySQL 9.1.0", true},
        {"5.7.44-log", "MySQL 5.7.44", false},
        {"", "", true},
        {"unknown", "unknown", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(ServerProductName(c.version), c.product);
        EXPECT_EQ(ServerVersionSupported(c.version), c.supported);
    }
}

// Every outcome gets one sentence that names what the user needs to act on.
TEST(SetupMessage, SaysWhatToDoForEveryOutcome) {
    // One report fills every field, and each case changes only the outcome. So each message must
    // pick the fields its outcome needs and may carry the others.
    SetupReport report;
    report.serverVersion = "MySQL 5.7.44";
    report.user = "dba";
    report.errorNumber = 1234;
    report.errorText = "the server's words";
    report.statementLine = 42;
    report.statement = "GRANT SELECT ON ceshi1.u_name TO 'kobrit'@'127.0.0.1'";
    struct Case {
        SetupOutcome outcome;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {SetupOutcome::Ready, {"数据库设置完成", "MySQL 5.7.44"}},
        {SetupOutcome::AlreadyReady, {"没有做任何改动"}},
        {SetupOutcome::NoServer, {"127.0.0.1:3306", "MySQL 8.0.29 及以上或 MariaDB 10.2 及以上"}},
        {SetupOutcome::NotADatabaseServer, {"3306", "the server's words"}},
        {SetupOutcome::AdministratorRefused, {"“dba”", "the server's words"}},
        {SetupOutcome::CannotConnect, {"the server's words", "1234"}},
        {SetupOutcome::NoRights, {"“dba”", "第 42 行", "GRANT SELECT", "the server's words"}},
        {SetupOutcome::ServerTooOld, {"MySQL 5.7.44", "升级"}},
        {SetupOutcome::PasswordPolicyRefused, {"validate_password.policy = LOW"}},
        {SetupOutcome::SchemaRefused, {"MySQL 5.7.44", "第 42 行", "the server's words", "1234"}},
        {SetupOutcome::ProgramCannotConnect, {"kobrit", "the server's words"}},
        {SetupOutcome::ProgramCannotSignIn, {"u_user='admin'"}},
    };
    for (const Case& c : cases) {
        report.outcome = c.outcome;
        const std::string message = SetupMessage(report).toStdString();
        SCOPED_TRACE(message);
        for (const std::string& part : c.parts) {
            EXPECT_NE(message.find(part), std::string::npos) << part;
        }
        // "。" takes three bytes in UTF-8, so the message's last three bytes must be that full
        // stop.
        EXPECT_EQ(message.substr(message.size() - 3), "。");
        // The first "。" must also be the last one, so the message holds exactly one sentence.
        EXPECT_EQ(message.find("。"), message.size() - 3) << "more than one sentence";
    }
}

}  // namespace
