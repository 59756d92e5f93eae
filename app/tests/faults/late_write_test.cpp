// A write that reaches the server only after the program has given up waiting for its answer
// (held up on the way, as by a server that stopped reading just then): the program reports the
// failure after its 30 s, and when the write does arrive the server finds the program gone and
// rolls it back instead of committing it. Saving again then stores the record once.

#include <chrono>
#include <thread>

#include "app/tests/faults/server_fault_test.h"
#include "testsupport/holding_relay.h"

namespace {

using faulttest::SecondsTaken;
using Write = faulttest::ServerFaultTest::Write;

class LateWriteTest : public faulttest::ServerFaultTest,
                      public ::testing::WithParamInterface<Write> {
  protected:
    // The program reaches the server through the relay.
    LateWriteTest() { serverPort_ = relay_.Port(); }

    testsupport::HoldingRelay relay_{server_.Port()};
};

TEST_P(LateWriteTest, AWriteDeliveredAfterTheProgramGaveUpIsNotDone) {
    const Write& write = GetParam();
    write.prepare(*this);
    const std::vector<std::string> before = Table();

    relay_.HoldFrom(write.statement);
    const double seconds = SecondsTaken([&] { write.write(*this); });
    EXPECT_GE(seconds, 29.0) << "the program did not wait for the answer";
    EXPECT_EQ(messages_.shown, std::vector<QString>{QString::fromUtf8(write.failure)});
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
    ExpectNotDoneThenDoneOnce(write, before);
}

// The insert: a failed save that would be done later leads the user to save again, and the
// record is then there twice.
INSTANTIATE_TEST_SUITE_P(TheInsert, LateWriteTest, ::testing::Values(LateWriteTest::Insert()),
                         [](const ::testing::TestParamInfo<Write>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
