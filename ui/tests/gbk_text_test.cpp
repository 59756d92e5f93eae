// The GBK text helper: what crosses between the widgets and the database's GBK.

#include "ui/gbk_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Holdable {
    const char* utf8;
    std::string gbk;
};

TEST(GbkText, TextsGbkHoldsGoBothWaysByteForByte) {
    const Holdable cases[] = {
        {"", ""},
        {"abc 123 '\\\"%_", "abc 123 '\\\"%_"},
        {"样本908172", "\xd1\xf9\xb1\xbe" "908172"},
        // 昞 ends in the byte 0x5C, the backslash of ASCII.
        {"昞", "\x95\x5c"},
        {"一行\r\n两行\n", "\xd2\xbb\xd0\xd0\r\n\xc1\xbd\xd0\xd0\n"},
        // The first two-byte code of GBK.
        {"丂", "\x81\x40"},
    };
    for (const Holdable& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string gbk = "unchanged";
        ASSERT_TRUE(ToGbk(QString::fromUtf8(c.utf8), gbk));
        EXPECT_EQ(gbk, c.gbk);
        EXPECT_EQ(FromGbk(gbk), QString::fromUtf8(c.utf8));
    }
}

TEST(GbkText, ANulCharacterIsKeptAsTheByte0) {
    std::string gbk;
    ASSERT_TRUE(ToGbk(QString(QStringLiteral("a%1b")).arg(QChar(0)), gbk));
    EXPECT_EQ(gbk, std::string("a\0b", 3));
    EXPECT_EQ(FromGbk(gbk).size(), 3);
}

TEST(GbkText, CharactersTheDatabaseCannotHoldAreRefusedNotReplaced) {
    const char* const refused[] = {
        "😀",         // outside the Basic Multilingual Plane
        "€",          // the code page's lone byte 0x80, which the server refuses
        "abc€",       // wherever it stands
        "한국어",     // Hangul has no GBK form
        "\xE2\x82\xAC\xE5\x90\x8D",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        std::string gbk = "unchanged";
        EXPECT_FALSE(ToGbk(QString::fromUtf8(text), gbk));
        EXPECT_EQ(gbk, "unchanged");
    }
}

TEST(GbkText, BytesGbkDoesNotDefineAreShownButNeverWrittenBack) {
    EXPECT_EQ(FromGbk("a\x81"), QStringLiteral("a\uFFFD")) << "a lead byte without its trail";
    for (const char* bytes : {"a\x81", "a\xffz", "\x80"}) {
        SCOPED_TRACE(bytes);
        const QString shown = FromGbk(bytes);
        EXPECT_EQ(shown.size(), static_cast<qsizetype>(std::string(bytes).size())) << "one character a byte";
        std::string back;
        EXPECT_FALSE(ToGbk(shown, back));
    }
}

}  // namespace
