#pragma once
// What the tests need of the private MariaDB server that scripts/test starts: its port and
// socket (from the environment, which only test code reads) and an administrator session for
// setting up and inspecting the database.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/db.h"
#include "testsupport/gbk.h"

struct st_mysql;

namespace testsupport {

// The server's TCP port and socket; a test fails (never skips) when they are missing.
int ServerPort();
std::string ServerSocket();

// The server's administrator over its socket: the OS user who runs the tests, who installed the
// server (unix_socket authentication; no administrator answers over TCP).
std::string AdministratorName();

// The program's own connection settings aimed at the private server.
DbHandle OpenAsProgram(const std::string& database = "ceshi1");

// The server's administrator, GBK, several statements per call allowed.
class AdminSession {
  public:
    // On the shared test server: over its socket, or, where the test command made an
    // administrator of the run's own for programs that cannot use the socket
    // (ACCOUNTS_TEST_DB_ADMIN_USER and ACCOUNTS_TEST_DB_ADMIN_PASSWORD), over TCP as that one.
    AdminSession();
    // On the server behind `socket`.
    explicit AdminSession(const std::string& socket);
    ~AdminSession();
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;

    // Runs the statements and discards their results; false with Error() set on failure.
    bool Run(const std::string& statements);
    // The first column of every row of one query; NULL reads as "NULL".
    std::vector<std::string> Column(const std::string& query);
    // The first column of the first row, or "" when there is none.
    std::string Scalar(const std::string& query);
    // Every column of the first row (SHOW CREATE TABLE's definition is the second), or none.
    std::vector<std::string> Row(const std::string& query);
    std::int64_t Count(const std::string& query) { return std::stoll("0" + Scalar(query)); }
    std::string Error() const;
    // Escapes `text` into `out` (room for 2 * size + 1 bytes) as the body of a GBK string
    // literal; returns the escaped length.
    std::size_t Escape(const std::string& text, char* out);
    // A new session on the same socket, for after the server has been restarted.
    void Reconnect();

  private:
    void Connect();
    // Every column of every row of one query (of the first row alone when firstRowOnly); NULL
    // reads as "NULL". A failed query is a test failure and gives no row.
    std::vector<std::vector<std::string>> Rows(const std::string& query, bool firstRowOnly);

    std::string socket_;
    // Over TCP to 127.0.0.1 instead, when port_ is not 0.
    int port_ = 0;
    std::string user_;
    std::string password_;
    st_mysql* mysql_ = nullptr;
};

// The server's general log, switched on for as long as the object lives: what the program's
// own account sent, statement by statement, byte for byte.
class StatementLog {
  public:
    explicit StatementLog(AdminSession& admin);
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // Forgets what was logged so far.
    void Clear();
    // The statements the program's account sent since the last Clear, in order.
    std::vector<std::string> ProgramStatements();

  private:
    AdminSession& admin_;
};

// Empties r_info and login_record, leaves u_name with the provisioned administrator alone, and
// gives the program's account back its grants and the right to connect.
void ResetAccountDatabase(AdminSession& admin);

// The schema file of the source tree.
std::string ReadSchemaFile();

}  // namespace testsupport

// Fails the test with the server's error text when a setup statement does not run.
#define ADMIN_RUN(admin, statements)     \
    ASSERT_TRUE((admin).Run(statements)) \
        << "setup statement failed: " << (statements) << "\n  server said: " << (admin).Error()
