#pragma once
// A TCP relay on 127.0.0.1 between the program and a server, which can hold back what the
// program sends: the network delaying a statement until the program has given up waiting for
// its answer, and delivering it afterwards. Transparent until told to hold.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class HoldingRelay {
  public:
    // Relays every connection made to Port() to the server on `serverPort`.
    explicit HoldingRelay(int serverPort);
    ~HoldingRelay();
    HoldingRelay(const HoldingRelay&) = delete;
    HoldingRelay& operator=(const HoldingRelay&) = delete;

    int Port() const { return port_; }

    // The next bytes the program sends that contain `marker`, and all it sends after them on
    // that connection, are held instead of passed on.
    void HoldFrom(const std::string& marker);
    // Something is held, and the program has closed its side of that connection.
    bool HeldAndProgramGone();
    // Passes what was held on to the server and then closes that connection to the server.
    void DeliverHeld();
    // From now on, every piece of what the program sends that holds `from` reaches the server
    // with `to` in its place: a statement changed on the way, its packet's length kept, so `to`
    // must be as long as `from`. An empty `from` stops it.
    void RewriteFrom(const std::string& from, const std::string& to);

  private:
    void Run();

    int port_ = 0;
    int serverPort_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // a pipe that interrupts the relay's wait for traffic
    std::atomic<bool> stop_{false};

    std::mutex mutex_;  // guards what the test and the relay's thread share below
    std::string marker_;
    std::string rewriteFrom_;
    std::string rewriteTo_;
    bool heldAndGone_ = false;
    bool deliver_ = false;

    std::thread thread_;
};

}  // namespace testsupport
