#include "app/tests/faults/server_fault_test.h"

namespace faulttest {

void ServerFaultTest::SetUp() {
    ADMIN_RUN(admin_, testsupport::ReadSchemaFile());
    RecordsTest::SetUp();
}

void ServerFaultTest::RestartServer() {
    ASSERT_TRUE(server_.Restart());
    admin_.Reconnect();
}

}  // namespace faulttest
