#pragma once
// What the set-up tool's tests share: the shared test server turned into one that has never seen
// the program (no ceshi1, no kobrit), an administrator of the test's own over TCP with a
// password, as a user's root is, and the server put back as scripts/test made it afterwards, so
// that the tests that follow find the database they expect.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/db_setup.h"
#include "testsupport/test_server.h"

namespace setuptest {

// The administrator the tests give the tool: 'setup_root'@'127.0.0.1', every privilege.
extern const char* const kRoot;

class SetupServerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The tool aimed at the test server over TCP.
    SetupTarget OverTcp(const std::string& user, const std::string& password) const;
    SetupTarget AsRoot() const { return OverTcp(kRoot, password_); }

    // An account of the test's own, dropped at the end: `account` as 'name'@'host', `rest` what
    // CREATE USER takes after it.
    void CreateAccount(const std::string& account, const std::string& rest);

    // The program's own connection and sign-in lookup, made by the test.
    bool ProgramSignsIn();
    // What the account sent since the statement log was cleared, statement by statement.
    std::vector<std::string> StatementsSentBy(const std::string& user);
    // Every byte of every row of the three tables, one line a row, and r_info's next id.
    std::vector<std::string> Contents();
    // The test server is MariaDB (scripts/test), not MySQL (scripts/test-mysql).
    bool ServerIsMariaDb();

    testsupport::AdminSession admin_;
    std::string password_;

  private:
    std::vector<std::string> accounts_;
};

// A loopback port that nothing listens on now.
int FreePort();

}  // namespace setuptest
