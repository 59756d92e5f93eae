#pragma once
// A MariaDB server of one test's own, for tests that restart, stop or kill the server under a
// running program without disturbing the server the other tests share. It starts from a copy of
// the pristine data folder that scripts/test prepares (ACCOUNTS_TEST_DB_TEMPLATE), listens on
// 127.0.0.1 on a port of its own and on a socket in its own folder beside that copy, and goes
// with the object, or with the test process if that dies first.

#include <string>

namespace testsupport {

class PrivateServer {
  public:
    // Copies the data folder and starts the server; fails the test (never skips) when it cannot.
    PrivateServer();
    // Kills the server, wherever it stands, and removes its folder.
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    int Port() const { return port_; }
    std::string Socket() const { return folder_ + "/sock"; }

    // A clean shutdown (SIGTERM), waited for; then the same data on the same port again, ready.
    // True when the server answers again.
    bool Restart();
    // The process frozen (SIGSTOP): connections and statements reach its sockets, and nothing
    // answers them, until Resume (SIGCONT).
    void Pause();
    void Resume();
    // Gone for good (SIGKILL), waited for: nothing listens on the port any more.
    void Kill();

  private:
    // Starts mariadbd on port_ and waits until it answers over its socket.
    bool Start();
    void Signal(int signal);
    void WaitForExit();

    std::string folder_;
    int port_ = 0;
    int pid_ = 0;
    bool paused_ = false;
};

}  // namespace testsupport
