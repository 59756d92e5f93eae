#pragma once
// GBK texts for tests, written in the source as UTF-8 and converted through the program's own
// GBK helper, so the expected bytes do not depend on the compiler's execution character set.

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "ui/gbk_text.h"

namespace testsupport {

// The GBK bytes of a UTF-8 text; fails the current test when a character has no GBK form.
inline std::string Gbk(const std::string& utf8) {
    std::string gbk;
    EXPECT_TRUE(ToGbk(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), gbk))
        << "not representable in GBK: " << utf8;
    return gbk;
}

}  // namespace testsupport
