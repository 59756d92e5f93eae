// The program's own connection to MySQL 8.0 and 8.4, whose accounts authenticate by
// caching_sha2_password: run by db/tests/mysql8_handshake.py, which answers as such a server
// whose cache does not hold the password yet, and checks what the client sent.

#include <gtest/gtest.h>

#include <cstdlib>

#include "db/connection_settings.h"
#include "db/db.h"

namespace {

TEST(ProgramConnection, DISABLED_SignsInToMySql8ByCachingSha2OverPlainTcp) {
    const char* port = std::getenv("ACCOUNTS_TEST_MYSQL8_PORT");
    ASSERT_NE(port, nullptr) << "run through db/tests/mysql8_handshake.py";
    const ConnectionSettings program = BuiltInConnection();
    const DbHandle connection = DbOpen(program.host, program.user, program.password,
                                       program.database, std::atoi(port));
    ASSERT_NE(connection, nullptr) << "DbOpen failed";
    DbClose(connection);
}

}  // namespace
