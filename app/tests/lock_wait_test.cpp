// A write that another session's lock holds up: the server gives it up first, well within the
// program's 30 s wait for an answer, and says so on the connection, so the program reports the
// failure of a write that was not done and will not be done once the lock is released. Done
// again then, it is done once. On the test server the tests share, so that the Windows build,
// under Wine, is held to the same: no process of the server's is signalled.

#include <chrono>

#include "app/tests/write_test_support.h"
#include "list/account_list.h"

namespace {

using writetest::SecondsTaken;
using Write = writetest::WritesTest::Write;

// The server's own lock wait is 10 s; the program would give up after 30 s.
constexpr double kServerGivesUpAfter = 9.5;
constexpr double kBeforeTheProgramWould = 25.0;

class LockWaitTest : public writetest::WritesTest, public ::testing::WithParamInterface<Write> {};

TEST_P(LockWaitTest, AWriteALockHoldsUpFailsAndIsNotDoneWhenTheLockGoes) {
    const Write& write = GetParam();
    write.prepare(*this);

    testsupport::AdminSession locker;
    ADMIN_RUN(locker, LockOf(write));
    double seconds = 0;
    const auto start = std::chrono::steady_clock::now();
    TryAndRecover(
        write, [&] { write.write(*this); },
        [&] {
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The lock goes; the server has nothing of the write left to do.
            ADMIN_RUN(locker, "rollback");
        });
    EXPECT_GE(seconds, kServerGivesUpAfter) << "the write did not wait for the lock";
    EXPECT_LT(seconds, kBeforeTheProgramWould) << "the program, not the server, gave up";
    ExpectDoneOnceWhenTriedAgain(write);
}

// Insert: every row and the gap after the last, so no row can be added. Emptying the records:
// one row, which the deletion of every row must wait for. Emptying the sign-ins: all of them.
INSTANTIATE_TEST_SUITE_P(EveryWrite, LockWaitTest, ::testing::ValuesIn(LockWaitTest::EveryWrite()),
                         writetest::WriteName);

}  // namespace
