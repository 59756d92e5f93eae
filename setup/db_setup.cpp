#include "setup/db_setup.h"

#include <mysql.h>

#include <QFile>
#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "db/connection_settings.h"
#include "db/db.h"
#include "signin/signin.h"

namespace {

// The client library's and the servers' error numbers the tool tells apart. The servers'
// numbers are the same on MySQL and MariaDB.
constexpr unsigned int kAccessDenied = 1045;            // ER_ACCESS_DENIED_ERROR
constexpr unsigned int kAccessDeniedNoPassword = 1698;  // ER_ACCESS_DENIED_NO_PASSWORD_ERROR
constexpr unsigned int kHostNotPrivileged = 1130;       // ER_HOST_NOT_PRIVILEGED
constexpr unsigned int kNoSuchGrant = 1141;             // ER_NONEXISTING_GRANT
constexpr unsigned int kPasswordPolicy = 1819;          // ER_NOT_VALID_PASSWORD (validate_password)
constexpr unsigned int kSocketConnectError = 2002;      // CR_CONNECTION_ERROR
constexpr unsigned int kHostConnectError = 2003;        // CR_CONN_HOST_ERROR

// Refusals of a privilege the administrator does not hold.
bool IsPrivilegeError(unsigned int error) {
    switch (error) {
        case 1044:  // ER_DBACCESS_DENIED_ERROR
        case 1142:  // ER_TABLEACCESS_DENIED_ERROR
        case 1143:  // ER_COLUMNACCESS_DENIED_ERROR
        case 1227:  // ER_SPECIFIC_ACCESS_DENIED_ERROR (CREATE USER, SUPER, ...)
        case 1370:  // ER_PROCACCESS_DENIED_ERROR
        case 1410:  // ER_CANT_CREATE_USER_WITH_GRANT
            return true;
        default:
            return false;
    }
}

// A connection that never got an answer a database server gives: lost during the handshake, a
// packet out of order or malformed, or no handshake at all within the connect time-out.
bool IsNotADatabaseAnswer(unsigned int error) {
    switch (error) {
        case 2006:  // CR_SERVER_GONE_ERROR
        case 2007:  // CR_VERSION_ERROR
        case 2012:  // CR_SERVER_HANDSHAKE_ERR
        case 2013:  // CR_SERVER_LOST
        case 2027:  // CR_MALFORMED_PACKET
            return true;
        default:
            return false;
    }
}

// A connection is given up after 5 s when nothing answers, as the program's own is. Once
// connected, a statement may take long: the schema adds the record table's indexes to an earlier
// installation, about 10 s for a million records on a small machine; a server that stops
// answering altogether is given up after 5 minutes.
constexpr unsigned int kConnectSeconds = 5;
constexpr unsigned int kStatementSeconds = 300;

using Client = std::unique_ptr<MYSQL, decltype(&mysql_close)>;

Client NewClient() {
    Client client(mysql_init(nullptr), &mysql_close);
    if (client) {
        // Names and error texts come back as UTF-8; the schema itself is ASCII.
        mysql_options(client.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
        mysql_options(client.get(), MYSQL_OPT_CONNECT_TIMEOUT, &kConnectSeconds);
        mysql_options(client.get(), MYSQL_OPT_READ_TIMEOUT, &kStatementSeconds);
        mysql_options(client.get(), MYSQL_OPT_WRITE_TIMEOUT, &kStatementSeconds);
    }
    return client;
}

// A failed step: the error and what was being sent.
struct Failure {
    unsigned int number = 0;
    std::string text;
    int line = 0;
    std::string statement;
};

Failure FailureOf(MYSQL* mysql, int line = 0, const std::string& statement = std::string()) {
    return {mysql_errno(mysql), mysql_error(mysql), line, statement};
}

using Rows = std::vector<std::vector<std::string>>;

// Runs one statement and takes every row of its result (none for a statement without one); a
// NULL reads as "NULL".
std::optional<Rows> Query(MYSQL* mysql, const std::string& statement) {
    if (mysql_real_query(mysql, statement.data(), static_cast<unsigned long>(statement.size())) !=
        0) {
        return std::nullopt;
    }
    Rows rows;
    if (MYSQL_RES* result = mysql_store_result(mysql)) {
        const unsigned int columns = mysql_num_fields(result);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            std::vector<std::string> values;
            for (unsigned int i = 0; i < columns; ++i) {
                values.push_back(row[i] == nullptr ? "NULL" : std::string(row[i], lengths[i]));
            }
            rows.push_back(std::move(values));
        }
        mysql_free_result(result);
    } else if (mysql_field_count(mysql) != 0) {
        return std::nullopt;  // the result was lost on the way
    }
    return rows;
}

// Each row as one line, its values joined by '|'. Joined here rather than by the server: MySQL
// 8's catalogue columns carry different collations, which CONCAT_WS refuses to mix.
std::vector<std::string> Lines(const Rows& rows) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += (i == 0 ? "" : "|") + row[i];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// What the program depends on in the server, as the catalogue describes it: compared before and
// after the schema has run to tell whether it changed anything. Time stamps, row counts and
// AUTO_INCREMENT counters are left out: they change without the schema.
struct ServerState {
    std::vector<std::string> database;  // its character set and collation; empty when missing
    std::vector<std::string> tables;    // name|type|engine|collation
    std::vector<std::string>
        columns;  // table|position|name|type|null|default|charset|collation|extra
    std::vector<std::string> indexes;   // table|index|position|column|prefix|non-unique|type
    std::vector<std::string> routines;  // name|type|security|definer|access|deterministic|body
    std::vector<std::string> grants;    // SHOW GRANTS of the program's account; empty when missing
    std::vector<std::string> administratorRows;  // u_name's admin rows, or the error reading them

    bool operator==(const ServerState& other) const {
        return database == other.database && tables == other.tables && columns == other.columns &&
               indexes == other.indexes && routines == other.routines && grants == other.grants &&
               administratorRows == other.administratorRows;
    }
    std::vector<std::string> TableNames() const {
        std::vector<std::string> names;
        for (const std::string& table : tables) {
            names.push_back(table.substr(0, table.find('|')));
        }
        return names;
    }
};

// The statements that read the catalogue. The database is named as the program names it.
std::string InDatabase(const char* column, const std::string& database) {
    return std::string(" WHERE ") + column + " = '" + database + "'";
}

std::optional<ServerState> ReadServerState(MYSQL* mysql, const ConnectionSettings& program,
                                           Failure& failure) {
    const std::string& database = program.database;
    struct Read {
        std::vector<std::string> ServerState::*into;
        std::string statement;
    };
    const Read reads[] = {
        {&ServerState::database,
         "SELECT default_character_set_name, default_collation_name FROM "
         "information_schema.schemata" +
             InDatabase("schema_name", database)},
        {&ServerState::tables,
         "SELECT table_name, table_type, engine, table_collation FROM information_schema.tables" +
             InDatabase("table_schema", database) + " ORDER BY table_name"},
        {&ServerState::columns,
         "SELECT table_name, ordinal_position, column_name, column_type, is_nullable, "
         "column_default, character_set_name, collation_name, extra FROM "
         "information_schema.columns" +
             InDatabase("table_schema", database) + " ORDER BY table_name, ordinal_position"},
        {&ServerState::indexes,
         "SELECT table_name, index_name, seq_in_index, column_name, sub_part, non_unique, "
         "index_type FROM information_schema.statistics" +
             InDatabase("table_schema", database) +
             " ORDER BY table_name, index_name, seq_in_index"},
        {&ServerState::routines,
         "SELECT routine_name, routine_type, security_type, definer, sql_data_access, "
         "is_deterministic, routine_definition FROM information_schema.routines" +
             InDatabase("routine_schema", database) + " ORDER BY routine_name, routine_type"},
    };
    ServerState state;
    for (const Read& read : reads) {
        const std::optional<Rows> rows = Query(mysql, read.statement);
        if (!rows) {
            failure = FailureOf(mysql, 0, read.statement);
            return std::nullopt;
        }
        state.*read.into = Lines(*rows);
    }

    const std::string account = "'" + program.user + "'@'" + program.host + "'";
    const std::string showGrants = "SHOW GRANTS FOR " + account;
    if (const std::optional<Rows> rows = Query(mysql, showGrants)) {
        state.grants = Lines(*rows);
    } else if (mysql_errno(mysql) != kNoSuchGrant) {
        failure = FailureOf(mysql, 0, showGrants);
        return std::nullopt;
    }

    const std::vector<std::string> names = state.TableNames();
    if (std::find(names.begin(), names.end(), "u_name") != names.end()) {
        // A u_name of another shape is described by the server's error, which then belongs to
        // the state like any row.
        const std::optional<Rows> rows =
            Query(mysql, "SELECT u_id, u_user, u_pass, u_sdic FROM " + database +
                             ".u_name WHERE u_user = 'admin' ORDER BY u_id");
        state.administratorRows =
            rows ? Lines(*rows) : std::vector<std::string>{mysql_error(mysql)};
    }
    return state;
}

// A statement as a message can show it: its blanks and line ends folded into single spaces,
// comments left in place, cut after 80 characters.
std::string ShortStatement(const std::string& text) {
    std::string folded;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (!blank) {
            folded += c;
        } else if (!folded.empty() && folded.back() != ' ') {
            folded += ' ';
        }
    }
    constexpr std::size_t kLongest = 80;
    if (folded.size() > kLongest) {
        std::size_t cut = kLongest;
        while (cut > 0 && (static_cast<unsigned char>(folded[cut]) & 0xC0) == 0x80) {
            --cut;  // not inside a UTF-8 character
        }
        folded = folded.substr(0, cut) + "…";
    }
    return folded;
}

void Record(SetupReport& report, SetupOutcome outcome, const Failure& failure) {
    report.outcome = outcome;
    report.errorNumber = failure.number;
    report.errorText = failure.text;
    report.statementLine = failure.line;
    report.statement = ShortStatement(failure.statement);
}

// What a refused connection means.
SetupOutcome ConnectOutcome(unsigned int error) {
    if (error == kSocketConnectError || error == kHostConnectError) {
        return SetupOutcome::NoServer;
    }
    if (IsNotADatabaseAnswer(error)) {
        return SetupOutcome::NotADatabaseServer;
    }
    if (error == kAccessDenied || error == kAccessDeniedNoPassword || error == kHostNotPrivileged) {
        return SetupOutcome::AdministratorRefused;
    }
    return SetupOutcome::CannotConnect;
}

const char* OrAbsent(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The administrator's connection. Over the local socket first where asked, as long as the
// server behind it is the one on the program's port; else over TCP to 127.0.0.1, which the
// server may know the administrator by (an account of host 127.0.0.1). On failure the report
// says why and no client is returned: where the socket's server refused the administrator and
// TCP did not let them in either, the socket's refusal, which says most about the local server.
Client ConnectAdministrator(const SetupTarget& target, SetupReport& report) {
    std::optional<Failure> socketRefusal;
    if (target.viaSocket) {
        Client client = NewClient();
        if (client && mysql_real_connect(client.get(), "localhost", target.user.c_str(),
                                         target.password.c_str(), nullptr, 0,
                                         OrAbsent(target.socket), 0) != nullptr) {
            const std::optional<Rows> port = Query(client.get(), "SELECT @@port");
            if (port && !port->empty() && port->front().front() == std::to_string(target.port)) {
                report.viaSocket = true;
                return client;
            }
            // Another server of this machine: not the one the program will reach.
        } else if (client && mysql_errno(client.get()) != kSocketConnectError) {
            socketRefusal = FailureOf(client.get());
        }
    }
    Client client = NewClient();
    if (client && mysql_real_connect(
                      client.get(), "127.0.0.1", target.user.c_str(), target.password.c_str(),
                      nullptr, static_cast<unsigned int>(target.port), nullptr, 0) != nullptr) {
        return client;
    }
    if (socketRefusal) {
        report.viaSocket = true;
        Record(report, ConnectOutcome(socketRefusal->number), *socketRefusal);
    } else if (client) {
        Record(report, ConnectOutcome(mysql_errno(client.get())), FailureOf(client.get()));
    } else {
        Record(report, SetupOutcome::CannotConnect, Failure{0, "mysql_init failed", 0, {}});
    }
    return Client(nullptr, &mysql_close);
}

// Runs the statements in order and stops at the first the server refuses.
bool RunStatements(MYSQL* mysql, const std::vector<ScriptStatement>& statements, Failure& failure) {
    for (const ScriptStatement& statement : statements) {
        if (!Query(mysql, statement.text)) {
            failure = FailureOf(mysql, statement.line, statement.text);
            return false;
        }
    }
    return true;
}

// The program's way in, tried as the program makes it: its own DbOpen with its built-in
// settings (the port aside, which tests move), then its sign-in lookup. Writes nothing: the
// sign-in row is the program's to write.
void CheckAsProgram(const ConnectionSettings& program, SetupReport& report) {
    const DbHandle connection =
        DbOpen(program.host, program.user, program.password, program.database, program.port);
    if (connection == nullptr) {
        // DbOpen says nothing of why; the same connect without its settings gives the server's
        // answer.
        Client client = NewClient();
        if (client &&
            mysql_real_connect(client.get(), program.host.c_str(), program.user.c_str(),
                               program.password.c_str(), program.database.c_str(),
                               static_cast<unsigned int>(program.port), nullptr, 0) == nullptr) {
            Record(report, SetupOutcome::ProgramCannotConnect, FailureOf(client.get()));
        } else {
            Record(report, SetupOutcome::ProgramCannotConnect,
                   Failure{0, "DbOpen failed where a plain connect succeeded", 0, {}});
        }
        return;
    }
    const DbHandle saved = DbConnection;
    DbConnection = connection;
    const bool found = FindAdministratorRow();
    ReleaseSignInTexts();
    DbConnection = saved;
    DbClose(connection);
    if (!found) {
        report.outcome = SetupOutcome::ProgramCannotSignIn;
    }
}

// Is `word` next in `text` at `at`, as a whole word, case aside? Moves `at` past it and the
// blanks after it when it is.
bool TakeWord(const std::string& text, std::size_t& at, const char* word) {
    std::size_t i = at;
    for (const char* w = word; *w != '\0'; ++w, ++i) {
        if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != *w) {
            return false;
        }
    }
    if (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) {
        return false;
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    at = i;
    return true;
}

}  // namespace

SetupTarget DefaultSetupTarget(const std::string& user, const std::string& password) {
    SetupTarget target;
    target.port = BuiltInConnection().port;
#ifndef _WIN32
    target.viaSocket = true;
#endif
    target.user = user;
    target.password = password;
    return target;
}

std::string BuiltInSchema() {
    QFile file(QStringLiteral(":/setup/schema.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::string();
    }
    return file.readAll().toStdString();
}

SetupReport SetUpDatabase(const SetupTarget& target) {
    return SetUpDatabaseWithSchema(target, BuiltInSchema());
}

SetupReport SetUpDatabaseWithSchema(const SetupTarget& target, const std::string& schema) {
    SetupReport report;
    report.user = target.user;
    report.passwordGiven = !target.password.empty();
    ConnectionSettings program = BuiltInConnection();
    program.port = target.port;

    Client client = ConnectAdministrator(target, report);
    if (!client) {
        return report;
    }
    MYSQL* mysql = client.get();
    const std::optional<Rows> version = Query(mysql, "SELECT VERSION()");
    const std::string versionText =
        version && !version->empty() ? version->front().front() : mysql_get_server_info(mysql);
    report.serverVersion = ServerProductName(versionText);
    if (!ServerVersionSupported(versionText)) {
        report.outcome = SetupOutcome::ServerTooOld;
        return report;
    }

    Failure failure;
    const std::optional<ServerState> before = ReadServerState(mysql, program, failure);
    if (!before) {
        Record(
            report,
            IsPrivilegeError(failure.number) ? SetupOutcome::NoRights : SetupOutcome::SchemaRefused,
            failure);
        return report;
    }
    report.databaseExisted = !before->database.empty();
    const std::vector<ScriptStatement> statements = SplitScript(schema);
    if (statements.empty()) {
        Record(report, SetupOutcome::SchemaRefused, Failure{0, "the tool holds no schema", 0, {}});
        return report;
    }
    if (!RunStatements(mysql, statements, failure)) {
        Record(report,
               failure.number == kPasswordPolicy  ? SetupOutcome::PasswordPolicyRefused
               : IsPrivilegeError(failure.number) ? SetupOutcome::NoRights
                                                  : SetupOutcome::SchemaRefused,
               failure);
        return report;
    }
    const std::optional<ServerState> after = ReadServerState(mysql, program, failure);
    if (!after) {
        Record(report, SetupOutcome::SchemaRefused, failure);
        return report;
    }
    const std::vector<std::string> ours = TablesCreatedBy(statements);
    for (const std::string& table : after->TableNames()) {
        if (std::find(ours.begin(), ours.end(), table) == ours.end()) {
            report.foreignTables.push_back(table);
        }
    }
    client.reset();

    report.outcome = *before == *after ? SetupOutcome::AlreadyReady : SetupOutcome::Ready;
    CheckAsProgram(program, report);
    return report;
}

std::vector<ScriptStatement> SplitScript(const std::string& script) {
    std::vector<ScriptStatement> statements;
    ScriptStatement current;
    bool started = false;  // a character of the statement itself has been seen
    int line = 1;
    std::size_t begin = 0;
    const auto finish = [&](std::size_t end) {
        if (started) {
            std::string text = script.substr(begin, end - begin);
            while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
                text.pop_back();
            }
            current.text = std::move(text);
            statements.push_back(current);
        }
        started = false;
    };
    const auto start = [&](std::size_t at) {
        if (!started) {
            started = true;
            begin = at;
            current.line = line;
        }
    };
    const std::size_t size = script.size();
    std::size_t i = 0;
    while (i < size) {
        const char c = script[i];
        const char next = i + 1 < size ? script[i + 1] : '\0';
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ';') {
            finish(i);
            ++i;
        } else if (c == '#' ||
                   (c == '-' && next == '-' &&
                    (i + 2 >= size || std::isspace(static_cast<unsigned char>(script[i + 2])) ||
                     std::iscntrl(static_cast<unsigned char>(script[i + 2]))))) {
            // A comment to the end of the line, which stays part of a statement it is inside.
            while (i < size && script[i] != '\n') {
                ++i;
            }
        } else if (c == '/' && next == '*') {
            // /*! … */ and /*M! … */ are statements' text for the server, and stay where they are;
            // any comment of this kind may hold a ';' that ends nothing.
            const bool executable =
                i + 2 < size && (script[i + 2] == '!' ||
                                 (script[i + 2] == 'M' && i + 3 < size && script[i + 3] == '!'));
            if (executable) {
                start(i);
            }
            i += 2;
            while (i < size && !(script[i] == '*' && i + 1 < size && script[i + 1] == '/')) {
                line += script[i] == '\n' ? 1 : 0;
                ++i;
            }
            i = std::min(size, i + 2);
        } else if (c == '\'' || c == '"' || c == '`') {
            start(i);
            ++i;
            while (i < size && script[i] != c) {
                if (script[i] == '\\' && c != '`' && i + 1 < size) {
                    ++i;  // the escaped character, whatever it is
                }
                line += script[i] == '\n' ? 1 : 0;
                ++i;
            }
            ++i;  // the closing quote; a doubled quote opens the next quoted part at once
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else {
            start(i);
            ++i;
        }
    }
    finish(size);
    return statements;
}

std::vector<std::string> TablesCreatedBy(const std::vector<ScriptStatement>& statements) {
    std::vector<std::string> tables;
    for (const ScriptStatement& statement : statements) {
        std::size_t at = 0;
        if (!TakeWord(statement.text, at, "CREATE") || !TakeWord(statement.text, at, "TABLE")) {
            continue;
        }
        if (TakeWord(statement.text, at, "IF")) {
            TakeWord(statement.text, at, "NOT");
            TakeWord(statement.text, at, "EXISTS");
        }
        std::size_t end = at;
        while (end < statement.text.size() &&
               (std::isalnum(static_cast<unsigned char>(statement.text[end])) ||
                statement.text[end] == '_')) {
            ++end;
        }
        if (end > at) {
            tables.push_back(statement.text.substr(at, end - at));
        }
    }
    return tables;
}

namespace {

struct Release {
    bool mariadb = false;
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool read = false;
};

Release ReadRelease(const std::string& version) {
    Release release;
    std::string lower = version;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    release.mariadb = lower.find("mariadb") != std::string::npos;
    // MariaDB's own replication handshake once put "5.5.5-" before its version.
    std::size_t at = lower.rfind("5.5.5-", 0) == 0 && release.mariadb ? 6 : 0;
    int* parts[] = {&release.major, &release.minor, &release.patch};
    int count = 0;
    for (int* part : parts) {
        std::size_t digits = at;
        while (digits < lower.size() && std::isdigit(static_cast<unsigned char>(lower[digits]))) {
            ++digits;
        }
        if (digits == at) {
            break;
        }
        *part = std::stoi(lower.substr(at, digits - at));
        ++count;
        at = digits;
        if (at >= lower.size() || lower[at] != '.') {
            break;
        }
        ++at;
    }
    release.read = count >= 2;
    return release;
}

}  // namespace

std::string ServerProductName(const std::string& version) {
    const Release release = ReadRelease(version);
    if (!release.read) {
        return version;
    }
    return std::string(release.mariadb ? "MariaDB " : "MySQL ") + std::to_string(release.major) +
           "." + std::to_string(release.minor) + "." + std::to_string(release.patch);
}

bool ServerVersionSupported(const std::string& version) {
    const Release release = ReadRelease(version);
    if (!release.read) {
        return true;
    }
    // MariaDB numbered 5.5 and then 10.0 on: 10.2 is the first with all the schema uses (CREATE
    // USER IF NOT EXISTS came with 10.1.3). MySQL takes CREATE PROCEDURE IF NOT EXISTS, which
    // the schema's last statement uses, from 8.0.29 on.
    if (release.mariadb) {
        return release.major > 10 || (release.major == 10 && release.minor >= 2);
    }
    return release.major > 8 || (release.major == 8 && (release.minor > 0 || release.patch >= 29));
}
