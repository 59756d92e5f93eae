/*
 * Reads the shared server's port, socket and administrator credentials from the environment and
 * wraps a MariaDB client handle for the tests. AdminSession picks TCP or the socket once, at
 * construction, and keeps those settings so Reconnect can repeat the same Connect. Rows is the one
 * path that reads query results; Column, Row and Scalar only narrow what it returns. StatementLog
 * switches the general log on through an AdminSession it borrows and must not outlive, and
 * ProgramStatements reads that log back as the bytes that were sent.
 */
#include "testsupport/test_server.h"

#include <mysql.h>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace testsupport {

namespace {

// A missing or empty variable is a non-fatal failure that returns "", so the test keeps running
// with an empty value.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        ADD_FAILURE() << name
                      << " is not set: run the tests through scripts/test, which starts the "
                         "private database server they need";
        return {};
    }
    return value;
}

}  // namespace

// An unset variable, and also text atoi cannot read, gives 0, which AdminSession takes to mean
// "use the socket".
int ServerPort() {
    const std::string port = Environment("ACCOUNTS_TEST_DB_PORT");
    return port.empty() ? 0 : std::atoi(port.c_str());
}

std::string ServerSocket() { return Environment("ACCOUNTS_TEST_DB_SOCKET"); }

std::string AdministratorName() {
#ifdef _WIN32
    ADD_FAILURE() << "a Windows test process has no server socket: the test command must give it "
                     "ACCOUNTS_TEST_DB_ADMIN_USER and ACCOUNTS_TEST_DB_ADMIN_PASSWORD";
    return {};
#else
    const passwd* user = getpwuid(geteuid());
    // When the user id has no passwd entry, the name is empty.
    return user != nullptr ? user->pw_name : std::string();
#endif
}

DbHandle OpenAsProgram(const std::string& database) {
    return DbOpen("127.0.0.1", "kobrit", "kobrit", database, ServerPort());
}

AdminSession::AdminSession() {
    // Only a non-empty password selects TCP; the user name is read only in that case.
    const char* password = std::getenv("ACCOUNTS_TEST_DB_ADMIN_PASSWORD");
    if (password != nullptr && *password != '\0') {
        port_ = ServerPort();
        user_ = Environment("ACCOUNTS_TEST_DB_ADMIN_USER");
        password_ = password;
    } else {
        socket_ = ServerSocket();
    }
    Connect();
}

AdminSession::AdminSession(const std::string& socket) : socket_(socket) { Connect(); }

AdminSession::~AdminSession() { mysql_close(mysql_); }

void AdminSession::Connect() {
    // A handle is kept even when the connect fails, so mysql_error and later queries still have
    // one to use. A failed connect does not stop the test.
    mysql_ = mysql_init(nullptr);
    mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "gbk");
    const bool connected =
        port_ != 0
            ? mysql_real_connect(mysql_, "127.0.0.1", user_.c_str(), password_.c_str(), nullptr,
                                 static_cast<unsigned int>(port_), nullptr,
                                 CLIENT_MULTI_STATEMENTS) != nullptr
            : mysql_real_connect(mysql_, "localhost", AdministratorName().c_str(), nullptr, nullptr,
                                 0, socket_.c_str(), CLIENT_MULTI_STATEMENTS) != nullptr;
    if (!connected) {
        ADD_FAILURE() << "cannot reach the test server as its administrator over "
                      << (port_ != 0 ? "TCP as " + user_ : socket_) << ": " << mysql_error(mysql_);
    }
}

void AdminSession::Reconnect() {
    // Closes the old handle first, then connects with the settings chosen at construction.
    mysql_close(mysql_);
    Connect();
}

bool AdminSession::Run(const std::string& statements) {
    if (mysql_real_query(mysql_, statements.data(), statements.size()) != 0) {
        return false;
    }
    int next = 0;
    // Every result must be read before the connection takes another command. mysql_next_result
    // gives 0 while more results follow, -1 after the last one and a positive value on error. For
    // "a; b" where b fails, next turns positive and Run returns false, with b's message in
    // Error().
    do {
        if (MYSQL_RES* result = mysql_store_result(mysql_)) {
            mysql_free_result(result);
        }
    } while ((next = mysql_next_result(mysql_)) == 0);
    return next < 0;
}

std::vector<std::vector<std::string>> AdminSession::Rows(const std::string& query,
                                                         bool firstRowOnly) {
    std::vector<std::vector<std::string>> rows;
    if (mysql_real_query(mysql_, query.data(), query.size()) != 0) {
        ADD_FAILURE() << "query failed: " << query << "\n  server said: " << Error();
        return rows;
    }
    MYSQL_RES* result = mysql_store_result(mysql_);
    if (result == nullptr) {
        ADD_FAILURE() << "query gave no result: " << query;
        return rows;
    }
    const unsigned int columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // Using explicit lengths keeps values that contain zero bytes whole.
        const unsigned long* lengths = mysql_fetch_lengths(result);
        std::vector<std::string>& values = rows.emplace_back();
        for (unsigned int i = 0; i < columns; ++i) {
            values.push_back(row[i] == nullptr ? "NULL" : std::string(row[i], lengths[i]));
        }
        // The rows are already stored on the client, so stopping early only skips copying them.
        if (firstRowOnly) {
            break;
        }
    }
    mysql_free_result(result);
    // Drains any further result sets, so the next query is not refused.
    while (mysql_next_result(mysql_) == 0) {
    }
    return rows;
}

std::vector<std::string> AdminSession::Column(const std::string& query) {
    std::vector<std::string> values;
    for (std::vector<std::string>& row : Rows(query, false)) {
        values.push_back(std::move(row.front()));
    }
    return values;
}

std::vector<std::string> AdminSession::Row(const std::string& query) {
    std::vector<std::vector<std::string>> rows = Rows(query, true);
    return rows.empty() ? std::vector<std::string>() : std::move(rows.front());
}

std::string AdminSession::Scalar(const std::string& query) {
    // Scalar goes through Column, so every row is read and only the first is kept.
    const std::vector<std::string> values = Column(query);
    return values.empty() ? std::string() : values.front();
}

std::string AdminSession::Error() const { return mysql_error(mysql_); }

std::size_t AdminSession::Escape(const std::string& text, char* out) {
    return mysql_real_escape_string(mysql_, out, text.data(),
                                    static_cast<unsigned long>(text.size()));
}

StatementLog::StatementLog(AdminSession& admin) : admin_(admin) {
    // TABLE output puts the entries in mysql.general_log, which Clear truncates and
    // ProgramStatements reads. Clearing here means only statements sent after construction count.
    EXPECT_TRUE(admin_.Run("set global log_output='TABLE'; set global general_log=1"))
        << admin_.Error();
    Clear();
}

StatementLog::~StatementLog() { admin_.Run("set global general_log=0"); }

void StatementLog::Clear() {
    EXPECT_TRUE(admin_.Run("truncate table mysql.general_log")) << admin_.Error();
}

namespace {

// The log's table keeps a statement as UTF-8: it stores each byte that is not part of a valid
// UTF-8 sequence, as most bytes of GBK text are, as the four characters \xHH, and the rest as
// they came. Undone here; a statement that itself holds a backslash, 'x' and two hexadecimal
// digits from 80 up would read back wrong, so tests do not send such text.
std::string UndoLogEscapes(const std::string& logged) {
    // Only uppercase hexadecimal digits are accepted, so a lowercase sequence stays as text.
    const auto hexValue = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < logged.size(); ++i) {
        // The four-character check needs i + 3 to be in range. A first digit of 8 or more limits
        // this to bytes 0x80 through 0xFF: "\xB2" becomes 11 * 16 + 2 = 178, the byte 0xB2.
        if (logged[i] == '\\' && i + 3 < logged.size() && logged[i + 1] == 'x' &&
            hexValue(logged[i + 2]) >= 8 && hexValue(logged[i + 3]) >= 0) {
            bytes += static_cast<char>(hexValue(logged[i + 2]) * 16 + hexValue(logged[i + 3]));
            // Together with the loop's ++i, this skips all four characters of the escape.
            i += 3;
        } else {
            bytes += logged[i];
        }
    }
    return bytes;
}

}  // namespace

std::vector<std::string> StatementLog::ProgramStatements() {
    // Read as bytes: through the session's GBK the log's UTF-8 would be converted once more.
    std::vector<std::string> statements = admin_.Column(
        "select cast(argument as binary) from mysql.general_log where command_type='Query' and "
        "user_host like 'kobrit[kobrit]%'");
    for (std::string& statement : statements) {
        statement = UndoLogEscapes(statement);
    }
    return statements;
}

std::string ReadSchemaFile() {
    // Binary mode keeps the file's GBK bytes and line endings as they are.
    std::ifstream file(ACCOUNTS_SOURCE_DIR "/db/schema.sql", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << "db/schema.sql not found";
    return text.str();
}

void ResetAccountDatabase(AdminSession& admin) {
    // ADMIN_RUN asserts, so if the clearing step fails the function returns before the schema is
    // replayed.
    ADMIN_RUN(admin,
              "truncate table ceshi1.r_info; truncate table ceshi1.login_record;"
              "delete from ceshi1.u_name;"
              "alter user if exists 'kobrit'@'127.0.0.1' account unlock;");
    ADMIN_RUN(admin, ReadSchemaFile());
}

}  // namespace testsupport
