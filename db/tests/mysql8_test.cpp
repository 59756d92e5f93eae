// The program's own connection when the server has no password of it in memory. MySQL 8 and
// later authenticate the program's account by caching_sha2_password: after a restart or a
// FLUSH PRIVILEGES its password is not cached, and over plain TCP, without TLS, the client
// library must ask the server for its RSA key and send the password encrypted with it. The
// connection asks for neither TLS nor a key file, so this is the way every first sign-in after
// a server start goes. scripts/test-mysql runs this against MySQL; on MariaDB the account
// authenticates by mysql_native_password and the same connection needs no key.

#include <gtest/gtest.h>

#include <string>

#include "db/connection_settings.h"
#include "db/db.h"
#include "testsupport/test_server.h"

namespace {

TEST(ProgramConnection, SignsInOverPlainTcpOnceTheServerHasForgottenItsPassword) {
    testsupport::AdminSession admin;
    ASSERT_TRUE(admin.Run("flush privileges")) << admin.Error();
    const std::string plugin =
        admin.Scalar("select plugin from mysql.user where user='kobrit' and host='127.0.0.1'");
    SCOPED_TRACE("the program's account authenticates by " + plugin);
    ASSERT_FALSE(plugin.empty());

    const ConnectionSettings program = BuiltInConnection();
    const DbHandle connection = DbOpen(program.host, program.user, program.password,
                                       program.database, testsupport::ServerPort());
    ASSERT_NE(connection, nullptr) << "the program could not connect";

    // Plain TCP: no TLS carried the password.
    ASSERT_TRUE(DbExecute(connection, "show session status like 'Ssl_cipher'"));
    DbResultHandle result = DbStoreResult(connection);
    std::string cipher = "?";
    EXPECT_TRUE(DbReadText(result, "Value", cipher));
    EXPECT_EQ(cipher, "");
    DbFreeResult(result);
    DbClose(connection);
}

}  // namespace
