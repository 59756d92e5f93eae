// accounts-digest PASSWORD: prints the u_name digest of a password, for provisioning or
// checking a user row by hand.

#include <QCoreApplication>
#include <cstdio>

#include "cipher/byte_string.h"
#include "signin/signin.h"
#include "ui/gbk_text.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: accounts-digest PASSWORD\n");
        return 2;
    }
    if (!Md5Available()) {
        std::fprintf(stderr,
                     "accounts-digest: MD5 is not available from OpenSSL; no digest can be "
                     "computed\n");
        return 1;
    }
    std::string password;
    if (!ToGbk(arguments.at(1), password)) {
        std::fprintf(stderr, "accounts-digest: the password holds characters GBK cannot store\n");
        return 1;
    }
    std::printf("%s\n", DigestPassword(password, "", "").c_str());
    return 0;
}
