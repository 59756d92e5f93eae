/*
 * Runs a loopback TCP relay on its own thread: it accepts the program's connections, opens a
 * matching connection to the server for each, and copies bytes both ways. On request it holds back
 * everything the program sends, starting with the first read that contains a marker, until the
 * program has disconnected; DeliverHeld then sends the held bytes to the server. The test thread
 * and the relay thread share marker_, rewrite strings, deliver_ and heldAndGone_ under mutex_. A
 * pipe wakes the relay's poll when the test changes them or ends the relay.
 */
#include "testsupport/holding_relay.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace testsupport {

namespace {

// One relayed connection: the program's side, the server's side, and what is held back.
struct Link {
    // A value of -1 marks a closed side; poll ignores negative descriptors, so closed sides report
    // no events.
    int program = -1;
    int server = -1;
    // Once holding is set, every later byte from the program is appended to held instead of being
    // forwarded.
    bool holding = false;
    bool programGone = false;
    std::string held;
};

int ConnectToServer(int port) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // A failed connect returns -1, which the accept path treats as a server that is not there.
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(server);
        return -1;
    }
    return server;
}

bool SendAll(int to, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in
        // the test binary. The loop covers partial sends.
        const ssize_t sent = send(to, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void CloseLink(Link& link) {
    for (int* end : {&link.program, &link.server}) {
        if (*end >= 0) {
            close(*end);
            *end = -1;
        }
    }
}

}  // namespace

HoldingRelay::HoldingRelay(int serverPort) : serverPort_(serverPort) {
    // The address is zeroed, so bind takes any free loopback port, and getsockname reads that port
    // back into port_.
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe(wake_) != 0) {
        // When any step fails, no thread is started.
        ADD_FAILURE() << "the relay cannot listen on the loopback";
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
}

HoldingRelay::~HoldingRelay() {
    // Writing to the pipe wakes poll, so stop_ is seen without waiting for the timeout. The join
    // happens before the descriptors that the thread polls are closed.
    stop_ = true;
    if (wake_[1] >= 0) {
        (void)!write(wake_[1], "x", 1);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    for (const int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void HoldingRelay::HoldFrom(const std::string& marker) {
    std::lock_guard<std::mutex> lock(mutex_);
    marker_ = marker;
}

bool HoldingRelay::HeldAndProgramGone() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heldAndGone_;
}

void HoldingRelay::DeliverHeld() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Delivery happens only in a relay round where a link is holding and its program side is
        // gone. deliver_ may therefore be set before the program has left.
        deliver_ = true;
    }
    (void)!write(wake_[1], "x", 1);
}

void HoldingRelay::RewriteFrom(const std::string& from, const std::string& to) {
    // Rewrites apply only to bytes that are forwarded, one read at a time, so a string split
    // across two reads is left as it is.
    ASSERT_EQ(from.size(), to.size()) << "a rewrite must keep the packet's length";
    std::lock_guard<std::mutex> lock(mutex_);
    rewriteFrom_ = from;
    rewriteTo_ = to;
}

void HoldingRelay::Run() {
    std::vector<Link> links;
    char buffer[65536];
    while (!stop_) {
        // The list is rebuilt every round: slot 0 is the pipe, slot 1 the listener, then two slots
        // per link in the order of links.
        std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Link& link : links) {
            watched.push_back(
                {link.program, static_cast<short>(link.program >= 0 ? POLLIN : 0), 0});
            watched.push_back({link.server, static_cast<short>(link.server >= 0 ? POLLIN : 0), 0});
        }
        // The one-second timeout bounds how long stop_ goes unchecked; a poll error simply starts
        // a new round.
        if (poll(watched.data(), watched.size(), 1000) < 0) {
            continue;
        }
        if (watched[0].revents & POLLIN) {
            (void)!read(wake_[0], buffer, sizeof buffer);
        }
        if (watched[1].revents & POLLIN) {
            const int program = accept(listener_, nullptr, nullptr);
            const int server = program >= 0 ? ConnectToServer(serverPort_) : -1;
            if (server >= 0) {
                links.push_back(Link{program, server, false, false, {}});
            } else if (program >= 0) {
                close(program);  // as a server that is not there: the connection ends at once
            }
        }
        // The lock is held for the rest of the round, so calls from the test thread wait until the
        // round ends.
        std::lock_guard<std::mutex> lock(mutex_);
        // The links that were watched; one accepted just now is watched from the next round.
        const std::size_t watchedLinks = (watched.size() - 2) / 2;
        for (std::size_t i = 0; i < watchedLinks; ++i) {
            Link& link = links[i];
            const pollfd& program = watched[2 + 2 * i];
            const pollfd& server = watched[3 + 2 * i];
            // POLLHUP and POLLERR are included so that a closed program side is read, and recv
            // then reports the end.
            if (link.program >= 0 && (program.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t got = recv(link.program, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    link.programGone = true;
                    close(link.program);
                    link.program = -1;
                    // A holding link keeps its server side open so that the held bytes can still
                    // be delivered.
                    if (!link.holding) {
                        CloseLink(link);
                    }
                } else if (link.holding) {
                    link.held.append(buffer, static_cast<std::size_t>(got));
                } else if (!marker_.empty() &&
                           std::string(buffer, static_cast<std::size_t>(got)).find(marker_) !=
                               std::string::npos) {
                    // The whole read is held, including any bytes before the marker. Clearing
                    // marker_ means only one link starts holding per HoldFrom.
                    link.holding = true;
                    link.held.assign(buffer, static_cast<std::size_t>(got));
                    marker_.clear();
                } else {
                    std::string bytes(buffer, static_cast<std::size_t>(got));
                    // The search resumes after each replacement, so text that a replacement
                    // inserts is not matched again.
                    for (std::size_t at = 0;
                         !rewriteFrom_.empty() &&
                         (at = bytes.find(rewriteFrom_, at)) != std::string::npos;
                         at += rewriteTo_.size()) {
                        bytes.replace(at, rewriteFrom_.size(), rewriteTo_);
                    }
                    if (!SendAll(link.server, bytes.data(), bytes.size())) {
                        CloseLink(link);
                    }
                }
            }
            if (link.server >= 0 && (server.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t got = recv(link.server, buffer, sizeof buffer, 0);
                // Bytes from the server are dropped once the program side is gone; an end of the
                // server side or a failed forward closes both sides.
                if (got <= 0 || (link.program >= 0 &&
                                 !SendAll(link.program, buffer, static_cast<std::size_t>(got)))) {
                    CloseLink(link);
                }
            }
            if (link.holding && link.programGone) {
                heldAndGone_ = true;
                // After delivery the flags are reset, so the link is never delivered twice and a
                // later hold starts afresh.
                if (deliver_) {
                    SendAll(link.server, link.held.data(), link.held.size());
                    CloseLink(link);
                    link.holding = false;
                    deliver_ = false;
                    heldAndGone_ = false;
                }
            }
        }
    }
    // Links are never removed from the vector; closed ones stay in it with both sides at -1.
    for (Link& link : links) {
        CloseLink(link);
    }
}

}  // namespace testsupport
