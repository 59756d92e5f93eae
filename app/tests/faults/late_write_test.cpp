// Writes whose statements the network changes on their way to the server, through a relay
// between the program and the server.
//
// A write that reaches the server only after the program has given up waiting for its answer
// (held up on the way, as by a server that stopped reading just then): the program reports the
// failure after its 30 s, and when the write does arrive the server finds the program gone and
// rolls it back instead of committing it. Done again then, it is done once.
//
// A commit the server refuses: the write stays undone, also once the next write has started a
// transaction of its own (which would commit a transaction left open).

#include <chrono>
#include <thread>

#include "app/tests/faults/server_fault_test.h"

namespace {

using faulttest::SecondsTaken;
using Write = faulttest::ServerFaultTest::Write;

class LateWriteTest : public faulttest::RelayedServerTest,
                      public ::testing::WithParamInterface<Write> {};

TEST_P(LateWriteTest, AWriteDeliveredAfterTheProgramGaveUpIsNotDone) {
    const Write& write = GetParam();
    write.prepare(*this);

    relay_.HoldFrom(write.statement);
    const double seconds = SecondsTaken([&] {
        TryAndRecover(
            write, [&] { write.write(*this); },
            [&] {
                for (int i = 0; i < 40 && !relay_.HeldAndProgramGone(); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                ASSERT_TRUE(relay_.HeldAndProgramGone())
                    << "the write was not held, or the program still waits";
                relay_.DeliverHeld();
                const std::string running =
                    "select count(*) from information_schema.processlist where "
                    "user='kobrit' and command <> 'Sleep'";
                for (int i = 0; i < 40 && (i < 10 || admin_.Count(running) > 0); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
    });
    EXPECT_GE(seconds, 29.0) << "the program did not wait for the answer";
    ExpectDoneOnceWhenTriedAgain(write);
}

// The commit turned into a statement of the same length that the server refuses.
TEST_P(LateWriteTest, AWriteWhoseCommitTheServerRefusesIsNotDone) {
    const Write& write = GetParam();
    write.prepare(*this);

    relay_.RewriteFrom("COMMIT", "COMMIX");
    TryAndRecover(
        write, [&] { write.write(*this); }, [&] { relay_.RewriteFrom("", ""); });
    ExpectDoneOnceWhenTriedAgain(write);
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, LateWriteTest,
                         ::testing::ValuesIn(LateWriteTest::EveryWrite()), faulttest::WriteName);

}  // namespace
