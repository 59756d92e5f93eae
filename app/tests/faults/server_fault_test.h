#pragma once
// What the fault tests share: a main window signed in on a MariaDB server of the test's own,
// which the test restarts, freezes or kills under the running program, and the user's writes on
// it (app/tests/write_test_support.h).

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/tests/write_test_support.h"
#include "testsupport/holding_relay.h"
#include "testsupport/private_server.h"

namespace faulttest {

using writetest::kChineseRecord;
using writetest::SecondsTaken;
using writetest::WriteName;

// Constructed before the fixture's administrator session, which connects to it.
struct OwnServer {
    testsupport::PrivateServer server_;
};

// The records of writetest::WritesTest on a server of the test's own.
class ServerFaultTest : protected OwnServer, public writetest::WritesTest {
  protected:
    ServerFaultTest() : WritesTest(server_.Port(), server_.Socket()) {}

    // The server starts without the account database; the schema makes it.
    void SetUp() override;

    // The server shut down and started again on the same data and port; the administrator's
    // session follows it. The program is not told.
    void RestartServer();
};

// The same, with the program reaching the server through a relay that can hold back or rewrite
// what it sends.
class RelayedServerTest : public ServerFaultTest {
  protected:
    RelayedServerTest() { serverPort_ = relay_.Port(); }

    testsupport::HoldingRelay relay_{server_.Port()};
};

// The query that counts the program's statements beginning with `statement` that the server is
// running now.
std::string RunningNow(const std::string& statement);

// Runs `act` on a thread of its own as soon as the program's account has a statement beginning
// with `statement` running in the server behind `socket`; gives up after 20 s. Join() waits for
// the thread (the destructor too); Acted() says whether it ran `act`.
class WhenRunning {
  public:
    WhenRunning(const std::string& socket, const std::string& statement, std::function<void()> act);
    ~WhenRunning() { Join(); }
    WhenRunning(const WhenRunning&) = delete;
    WhenRunning& operator=(const WhenRunning&) = delete;

    void Join();
    bool Acted() const { return acted_; }

  private:
    std::atomic<bool> acted_{false};
    std::thread thread_;
};

}  // namespace faulttest
