// The GBK text helper: what crosses between the widgets and the database's GBK.

#include "ui/gbk_text.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>
#include <string>

namespace {

// A text the helper refuses, a lone high surrogate included, to convert before another text.
const QString kRefusedBefore[] = {
    QString::fromUtf8("😀"),
    QString::fromUtf8("€"),
    QString(QChar(0xD83D)),  // a high surrogate that waits for its partner
    QString::fromUtf8("한"),
};
// Bytes GBK does not define, to read before other bytes.
const std::string kReadBefore[] = {"a\x81", "\x81\x7f", "\xff", "\x81\x30\x81\x30", "\x80"};

// Every byte, and every pair of a lead byte and any byte.
std::vector<std::string> EveryByteAndBytePair() {
    std::vector<std::string> inputs;
    for (int first = 0; first < 256; ++first) {
        inputs.emplace_back(1, static_cast<char>(first));
        if (first > 0x80 && first < 0xFF) {
            for (int second = 0; second < 256; ++second) {
                inputs.push_back({static_cast<char>(first), static_cast<char>(second)});
            }
        }
    }
    return inputs;
}

QByteArray Hex(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex();
}

// The helper's whole table, both ways, as one digest each: Linux builds convert through ICU's
// GBK, Windows builds through code page 936, and a record written on one must read the same on
// the other. Each character of the Basic Multilingual Plane is converted after a text the helper
// refuses, and each byte and byte pair is read after bytes GBK does not define, so that nothing
// one conversion leaves behind changes the next. The digests are of the table as ICU has it; a
// platform that differs fails here (the counts beside them say how far off it is).
TEST(GbkText, EveryPlatformConvertsTheWholeTableAlike) {
    QCryptographicHash written(QCryptographicHash::Sha256);
    int accepted = 0;
    int twoByte = 0;
    for (char32_t code = 0; code <= 0xFFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) {
            continue;
        }
        std::string ignored;
        ToGbk(kRefusedBefore[code % std::size(kRefusedBefore)], ignored);
        std::string gbk;
        const bool holds = ToGbk(QString(QChar(static_cast<char16_t>(code))), gbk);
        written.addData(QByteArray::number(static_cast<uint>(code), 16) + ':' +
                        (holds ? Hex(gbk) : QByteArray("-")) + '\n');
        accepted += holds ? 1 : 0;
        twoByte += holds && gbk.size() == 2 ? 1 : 0;
    }
    EXPECT_EQ(accepted, 0x80 + 23940) << "ASCII and GBK's 126 lead bytes times 190 trail bytes";
    EXPECT_EQ(twoByte, 23940);
    EXPECT_EQ(written.result().toHex().toStdString(), "3a89ce296ec23afe0134e69ae3902ab60ce70dc72bf520f4fc29ac4e8549b5aa");

    QCryptographicHash read(QCryptographicHash::Sha256);
    std::size_t i = 0;
    int replaced = 0;
    for (const std::string& bytes : EveryByteAndBytePair()) {
        FromGbk(kReadBefore[i++ % std::size(kReadBefore)]);
        const QString text = FromGbk(bytes);
        read.addData(Hex(bytes) + ':' +
                     QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2).toHex() +
                     '\n');
        replaced += text.contains(QChar(QChar::ReplacementCharacter)) ? 1 : 0;
    }
    EXPECT_EQ(replaced, 126 * (1 + 256 - 190))
        << "a lead byte alone, or followed by a byte that cannot trail it";
    EXPECT_EQ(read.result().toHex().toStdString(), "e4388a28831352493d229cd383667d82e53087fb497f34fcf916a456a9dd9b04");
}

struct Holdable {
    const char* utf8;
    std::string gbk;
};

TEST(GbkText, TextsGbkHoldsGoBothWaysByteForByte) {
    const Holdable cases[] = {
        {"", ""},
        {"abc 123 '\\\"%_", "abc 123 '\\\"%_"},
        {"样本908172",
         "\xd1\xf9\xb1\xbe"
         "908172"},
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
        "😀",       // outside the Basic Multilingual Plane
        "€",       // the code page's lone byte 0x80, which the server refuses
        "abc€",    // wherever it stands
        "한국어",  // Hangul has no GBK form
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
        EXPECT_EQ(shown.size(), static_cast<qsizetype>(std::string(bytes).size()))
            << "one character a byte";
        std::string back;
        EXPECT_FALSE(ToGbk(shown, back));
    }
}

#ifndef _WIN32
// On Linux the helper keeps one ICU converter per thread (Windows converts without state). A
// converter opened for these bytes alone is what it must behave like.

// What a decoder opened for these bytes alone makes of them, by the helper's rule for a lead byte
// at the very end.
QString DecodedAlone(const std::string& gbk) {
    std::size_t whole = 0;
    while (whole < gbk.size()) {
        const auto byte = static_cast<unsigned char>(gbk[whole]);
        const bool lead = byte > 0x80 && byte < 0xFF;
        if (lead && whole + 1 == gbk.size()) {
            break;
        }
        whole += lead ? 2 : 1;
    }
    QStringDecoder decoder("GBK");
    QString text = decoder.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(whole)));
    if (whole < gbk.size()) {
        text += QChar(QChar::ReplacementCharacter);
    }
    return text;
}

// The GBK bytes an encoder opened for this text alone gives, when they are bytes the database
// stores and that read back as the same text; nothing otherwise.
std::optional<std::string> EncodedAlone(const QString& text) {
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        return std::nullopt;
    }
    const std::string gbk(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            continue;
        }
        if (lead == 0x80 || lead == 0xFF || i + 1 == gbk.size()) {
            return std::nullopt;
        }
        const auto trail = static_cast<unsigned char>(gbk[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) {
            return std::nullopt;
        }
    }
    if (DecodedAlone(gbk) != text) {
        return std::nullopt;
    }
    return gbk;
}

// The helper keeps its converters from one text to the next: what it made of a text before, a
// refused one or bytes GBK does not define included, must never change what it makes of the
// next. Every one-character text is compared with a converter opened for it alone.
TEST(GbkText, EveryCharacterConvertsAsByAConverterOfItsOwn) {
    int compared = 0;
    for (char32_t code = 0; code <= 0xFFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) {
            continue;
        }
        std::string ignored;
        ToGbk(kRefusedBefore[code % std::size(kRefusedBefore)], ignored);
        const QString text(QChar(static_cast<char16_t>(code)));
        const std::optional<std::string> expected = EncodedAlone(text);
        std::string gbk = "unchanged";
        ASSERT_EQ(ToGbk(text, gbk), expected.has_value()) << "U+" << std::hex << code;
        ASSERT_EQ(gbk, expected.value_or("unchanged")) << "U+" << std::hex << code;
        ++compared;
    }
    EXPECT_EQ(compared, 0x10000 - 0x800);
}

TEST(GbkText, EveryByteAndBytePairReadsAsByAConverterOfItsOwn) {
    const std::vector<std::string> inputs = EveryByteAndBytePair();
    std::size_t i = 0;
    for (const std::string& bytes : inputs) {
        FromGbk(kReadBefore[i++ % std::size(kReadBefore)]);
        ASSERT_EQ(FromGbk(bytes), DecodedAlone(bytes))
            << "bytes " << std::hex << static_cast<int>(static_cast<unsigned char>(bytes[0])) << " "
            << (bytes.size() > 1 ? static_cast<int>(static_cast<unsigned char>(bytes[1])) : -1);
    }
    EXPECT_EQ(inputs.size(), 256u + 126u * 256u);
}

#endif

}  // namespace
