// What the cipher does when the crypto library gives no MD5. These tests are disabled in the
// normal runs; the cipher_without_md5 test runs them under an OpenSSL configuration that
// offers no MD5 (openssl_without_md5.cnf).

#include <gtest/gtest.h>

#include <string>

#include "cipher/byte_string.h"
#include "cipher/field_cipher.h"

namespace {

TEST(WithoutMd5, DISABLED_DigestsAreZerosAndFieldsStillRoundTrip) {
    ASSERT_FALSE(Md5Available()) << "MD5 is available: run this under OPENSSL_CONF="
                                 << "cipher/tests/openssl_without_md5.cnf";

    const std::string zeros(32, '0');
    for (const char* message : {"", "abc", "12345678901234567890"}) {
        SCOPED_TRACE(message);
        EXPECT_EQ(Md5HexUpper(TextToBytes(message)), zeros);
        char out[33];
        out[32] = '#';
        Md5HexUpperInto(message, std::string(message).size(), out);
        EXPECT_EQ(std::string(out, 32), zeros);
        EXPECT_EQ(out[32], '#') << "wrote past 32 characters";
    }

    // Both directions see the same digest text, so what is written can still be read.
    for (const std::string* key : {&PasswordFieldKey, &RegInfoFieldKey}) {
        const std::string stored = EncryptField("hunter2", *key);
        EXPECT_EQ(stored.size(), 2u * (7 + 10));
        EXPECT_EQ(DecryptField(stored, *key), "hunter2");
    }
}

}  // namespace
