// The servers the fault tests start for themselves let nobody else in either: no administrator
// over TCP, and no file of the machine read or written through the server.

#include "testsupport/private_server.h"

#include <cstdio>
#include <filesystem>

#include "db/db.h"
#include "testsupport/test_server.h"

namespace {

TEST(PrivateServerTest, NoAdministratorOverTcpAndNoFileOutsideItsFolder) {
    testsupport::PrivateServer server;
    for (const char* password : {"", "root"}) {
        const DbHandle root = DbOpen("127.0.0.1", "root", password, "", server.Port());
        EXPECT_EQ(root, nullptr) << "root gets in over TCP with the password \"" << password
                                 << "\"";
        DbClose(root);
    }

    testsupport::AdminSession admin(server.Socket());
    EXPECT_EQ(admin.Scalar("select load_file('/etc/hostname') is null"), "1");
    const std::string written =
        std::filesystem::temp_directory_path().string() + "/written-by-the-server";
    std::remove(written.c_str());
    EXPECT_FALSE(admin.Run("select 'x' into outfile '" + written + "'"));
    EXPECT_FALSE(std::filesystem::exists(written));
}

}  // namespace
