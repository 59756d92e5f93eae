/*
 * Gives the fault tests a server of their own with the schema loaded, a way to restart it under
 * the program, and a watcher thread that acts the moment a given statement of the program runs in
 * the server.
 */
#include "app/tests/faults/server_fault_test.h"

#include <chrono>

#include "testsupport/test_server.h"

namespace faulttest {

void ServerFaultTest::SetUp() {
    // The schema goes in before RecordsTest::SetUp, whose records need the tables it makes.
    ADMIN_RUN(admin_, testsupport::ReadSchemaFile());
    RecordsTest::SetUp();
}

void ServerFaultTest::RestartServer() {
    ASSERT_TRUE(server_.Restart());
    admin_.Reconnect();
}

std::string RunningNow(const std::string& statement) {
    return "select count(*) from information_schema.processlist where user='kobrit' and info "
           "like '" +
           statement + "%'";
}

WhenRunning::WhenRunning(const std::string& socket, const std::string& statement,
                         std::function<void()> act)
    : thread_([this, socket, query = RunningNow(statement), act = std::move(act)] {
          testsupport::AdminSession watcher(socket);
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (std::chrono::steady_clock::now() < deadline) {
              // It acts only when exactly one such statement is running, polling every 10 ms until
              // the 20 s deadline.
              if (watcher.Count(query) == 1) {
                  act();
                  acted_ = true;
                  return;
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
      }) {}

void WhenRunning::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace faulttest
