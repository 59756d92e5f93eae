// The key texts are part of the stored data: a field enciphered with one can only be read
// with exactly the same bytes. These checks pin both keys so that any edit fails here first.

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cipher/byte_string.h"
#include "cipher/field_cipher.h"
#include "ui/gbk_text.h"

namespace {

struct KeyCase {
    const char* name;
    const std::string* key;
    std::size_t gbkBytes;
    qsizetype characters;
    int lines;
    std::uint32_t crc;
};

// Lines joined by CR LF: the number of CR LF pairs plus one, or 0 when a CR or LF stands alone.
int CrLfLines(const std::string& text) {
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++lines;
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            return 0;
        }
    }
    return lines;
}

TEST(FieldKeys, AreThePinnedGbkTexts) {
    const KeyCase cases[] = {
        {"PasswordFieldKey", &PasswordFieldKey, 179, 97, 5, 0x0A89EE23u},
        {"RegInfoFieldKey", &RegInfoFieldKey, 118, 61, 2, 0x617F854Eu},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& key = *c.key;
        EXPECT_EQ(key.size(), c.gbkBytes);
        EXPECT_EQ(CrLfLines(key), c.lines);
        EXPECT_EQ(Crc32OfBytes(TextToBytes(key)), c.crc);

        const QString text = FromGbk(key);
        EXPECT_EQ(text.size(), c.characters);
        std::string back;
        EXPECT_TRUE(ToGbk(text, back)) << "every byte of the key is a GBK character";
        EXPECT_EQ(back, key);
    }
}

// The readable text written above `const char DECLARED[] =` in field_keys.cpp: the comment
// lines directly above the declaration that are indented by three blanks after "//", without
// that prefix, joined by CR LF as the key's lines are. Empty when the declaration or its text
// is missing.
std::string ReadableTextAbove(const std::string& declared) {
    std::ifstream source(CIPHER_SOURCE_DIR "/field_keys.cpp", std::ios::binary);
    std::vector<std::string> comment;
    std::string line;
    const std::string declaration = "const char " + declared + "[] =";
    while (std::getline(source, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a CR LF checkout
        if (line == declaration) {
            std::string text;
            for (const std::string& commentLine : comment) {
                if (commentLine.rfind("//   ", 0) != 0) continue;
                if (!text.empty()) text += "\r\n";
                text += commentLine.substr(5);
            }
            return text;
        }
        if (line.rfind("//", 0) == 0) {
            comment.push_back(line);
        } else {
            comment.clear();
        }
    }
    return {};
}

// The bytes are what the stored data depends on; the comment is what a reader checks them
// against. Decoding the bytes must give exactly the text the comment shows, line for line.
TEST(FieldKeys, AreTheReadableTextsWrittenAboveThem) {
    const struct {
        const char* declared;
        const std::string* key;
    } cases[] = {
        {"kPasswordKeyBytes", &PasswordFieldKey},
        {"kRegInfoKeyBytes", &RegInfoFieldKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        const std::string readable = ReadableTextAbove(c.declared);
        ASSERT_FALSE(readable.empty())
            << "no readable text above the declaration in " << CIPHER_SOURCE_DIR "/field_keys.cpp";

        EXPECT_EQ(FromGbk(*c.key).toStdString(), readable);
    }
}

}  // namespace
