// A write that another session's lock holds up: the server gives it up first, well within the
// program's 30 s wait for an answer, and says so on the connection, so the program reports the
// failure of a write that was not done and will not be done once the lock is released. Done
// again then, it is done once.

#include <thread>

#include "app/tests/faults/server_fault_test.h"
#include "list/account_list.h"

namespace {

using faulttest::SecondsTaken;
using Write = faulttest::ServerFaultTest::Write;

// The server's own lock wait is 10 s; the program would give up after 30 s.
constexpr double kServerGivesUpAfter = 9.5;
constexpr double kBeforeTheProgramWould = 25.0;

struct HeldWrite {
    Write write;
    // What another session holds while the write is tried; "{id}" stands for the third record.
    const char* lock;
};

void PrintTo(const HeldWrite& held, std::ostream* out) { *out << held.write.name; }

class ServerLockTest : public faulttest::ServerFaultTest,
                       public ::testing::WithParamInterface<HeldWrite> {};

TEST_P(ServerLockTest, AWriteALockHoldsUpFailsAndIsNotDoneWhenTheLockGoes) {
    const Write& write = GetParam().write;
    write.prepare(*this);
    const std::vector<std::string> before = Table();
    const QStringList listed = testsupport::ColumnTexts(List(), kIdColumn);

    testsupport::AdminSession locker(server_.Socket());
    std::string lock = GetParam().lock;
    if (const std::size_t id = lock.find("{id}"); id != std::string::npos) {
        lock.replace(id, 4, third_);
    }
    ADMIN_RUN(locker, lock);
    const double seconds = SecondsTaken([&] { write.write(*this); });
    EXPECT_GE(seconds, kServerGivesUpAfter) << "the write did not wait for the lock";
    EXPECT_LT(seconds, kBeforeTheProgramWould) << "the program, not the server, gave up";
    EXPECT_EQ(messages_.shown, std::vector<QString>{QString::fromUtf8(write.failure)});
    EXPECT_EQ(testsupport::ColumnTexts(List(), kIdColumn), listed) << "the list changed";

    // The lock goes; the server has nothing of the write left to do.
    ADMIN_RUN(locker, "rollback");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ExpectNotDoneThenDoneOnce(write, before);
}

// Every row and the gap after the last: no row can be added. A row lock comes with the table's
// metadata lock, for which emptying waits.
INSTANTIATE_TEST_SUITE_P(
    EveryWrite, ServerLockTest,
    ::testing::Values(HeldWrite{ServerLockTest::Insert(),
                                "begin; select * from ceshi1.r_info for update"},
                      HeldWrite{ServerLockTest::Update(),
                                "begin; select * from ceshi1.r_info where r_id={id} for update"},
                      HeldWrite{ServerLockTest::Deletion(),
                                "begin; select * from ceshi1.r_info where r_id={id} for update"},
                      HeldWrite{ServerLockTest::Emptying(),
                                "begin; select * from ceshi1.r_info where r_id={id} for update"}),
    [](const ::testing::TestParamInfo<HeldWrite>& info) {
        return std::string(info.param.write.name);
    });

}  // namespace
