// Where the database's GBK ends: whatever the editor takes from the user is stored and shown
// back exactly, or not written at all. Nothing is ever turned into '?'.

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <functional>
#include <string>

#include "cipher/field_cipher.h"
#include "editor/tests/editor_test_support.h"
#include "list/account_list.h"
#include "ui/gbk_text.h"

namespace {

using editortest::AsShown;
using editortest::Typed;
using testsupport::Gbk;

using GbkBoundaryTest = editortest::RecordsTest;

const QString kUnsavable = QStringLiteral("保存失败：输入的内容含有无法保存的字符！");

struct Boundary {
    const char* name;
    const char* utf8;
    bool storable;
};

const Boundary kBoundaries[] = {
    {"the first two-byte code, 81 40", "丂", true},
    {"a trail byte 5C, the backslash", "昞", true},
    {"a symbol, A1 A4", "·", true},
    {"the first user-defined code, AA A1", "\xEE\x80\x80", true},
    {"the last two-byte code, FE FE, user-defined", "\xEE\x93\x85", true},
    {"the euro sign, the code page's lone 80", "€", false},
    {"a private-use character the code page makes FF", "\xEF\xA3\xB5", false},
    {"the no-break space", "\xC2\xA0", false},
    {"the replacement character, shown for bytes GBK does not define", "\xEF\xBF\xBD", false},
    {"Hangul", "한", false},
    {"an emoji, outside the Basic Multilingual Plane", "😀", false},
};

TEST_F(GbkBoundaryTest, ACharacterIsEitherStoredAsItselfOrNothingIsWritten) {
    ListAll();
    for (const Boundary& b : kBoundaries) {
        SCOPED_TRACE(b.name);
        messages_.shown.clear();
        const std::string text = std::string("a") + b.utf8 + "b";
        const Typed typed{"腾讯", "一区", text, "密码", "注册", "备注" + text, QDate(2020, 4, 9)};
        ClickAdd();
        ASSERT_NE(Editor(), nullptr);
        Type(typed);
        const std::vector<std::string> before = Table();
        testsupport::StatementLog log(admin_);
        Confirm();

        if (b.storable) {
            ASSERT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("添加信息成功！")});
            const std::string id = admin_.Scalar("select max(r_id) from ceshi1.r_info");
            EXPECT_EQ(Stored("r_name", id), Gbk(text));
            EXPECT_EQ(Stored("r_remar", id), Gbk("备注" + text));
            const int row = RowOf(id);
            ASSERT_GE(row, 0);
            EXPECT_EQ(List()->item(row, 3)->text(), QString::fromUtf8(text.c_str()));
        } else {
            EXPECT_EQ(messages_.shown, std::vector<QString>{kUnsavable});
            EXPECT_TRUE(log.ProgramStatements().empty()) << "a statement was sent";
            EXPECT_EQ(Table(), before);
            ASSERT_NE(Editor(), nullptr) << "the editor stays open";
            EXPECT_EQ(ShownInEditor(), AsShown(typed));
            Editor()->close();
        }
    }
}

TEST_F(GbkBoundaryTest, AnEditWithACharacterGbkCannotHoldChangesNothing) {
    ListAll();
    DoubleClickRow(RowOf(first_));
    ASSERT_NE(Editor(), nullptr);
    InEditor<QPlainTextEdit>("编辑框_备注")->moveCursor(QTextCursor::End);
    editortest::TypeKeys(InEditor<QPlainTextEdit>("编辑框_备注"), QStringLiteral("😀"));
    const std::vector<std::string> before = Table();
    Confirm();
    EXPECT_EQ(messages_.shown, std::vector<QString>{kUnsavable});
    EXPECT_EQ(Table(), before);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(InEditor<QPlainTextEdit>("编辑框_备注")->toPlainText(), QStringLiteral("备注1😀"));
}

// Every character GBK holds, in one remark: the blank to DEL, then every two-byte code.
TEST_F(GbkBoundaryTest, EveryCharacterGbkHoldsIsStoredAndShownAsItself) {
    QString all;
    std::string allGbk;
    int twoByteCodes = 0;
    for (char16_t unit = 0x20; unit != 0; ++unit) {
        if (QChar::isSurrogate(unit)) {
            continue;
        }
        std::string gbk;
        if (ToGbk(QString(QChar(unit)), gbk)) {
            all += QChar(unit);
            allGbk += gbk;
            twoByteCodes += gbk.size() == 2 ? 1 : 0;
        }
    }
    ASSERT_EQ(twoByteCodes, 23940) << "GBK has 126 lead bytes times 190 trail bytes";

    ListAll();
    ClickAdd();
    ASSERT_NE(Editor(), nullptr);
    InEditor<QPlainTextEdit>("编辑框_备注")->setPlainText(all);
    Confirm();
    ASSERT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("添加信息成功！")});
    const std::string id = admin_.Scalar("select max(r_id) from ceshi1.r_info");
    EXPECT_TRUE(Stored("r_remar", id) == allGbk) << "the stored bytes differ";
    const int row = RowOf(id);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(List()->item(row, 7)->text() == all) << "the listed text differs";
}

// Control characters, pasted into each box: each is kept whole, or, where it could not come back
// as it was, the save is refused as for a character GBK cannot hold. Kept, the record is stored
// with it, listed with it, taken into the editor with it and saved again unchanged. In the two
// multi-line boxes a line break (LF, CR, and Unicode's line and paragraph separators alike) is
// stored as CR LF, as always. A NUL cannot be in the password or the registration info: the
// field cipher's text ends at its first 0 byte, so it would come back cut.
TEST_F(GbkBoundaryTest, AControlCharacterIsKeptWholeOrRefusedInEachBox) {
    enum Kind { kLine, kEncipheredLine, kLines, kEncipheredLines };
    struct Box {
        const char* name;
        Kind kind;
        const char* column;
        int listColumn;
        const char* control;
        QString editortest::Shown::*shown;
    };
    const Box boxes[] = {
        {"company", kLine, "r_type", kCompanyColumn, "组合框_科技公司",
         &editortest::Shown::company},
        {"server", kLine, "r_type1", kServerColumn, "组合框_服务器", &editortest::Shown::server},
        {"account", kLine, "r_name", kAccountColumn, "编辑框_账号", &editortest::Shown::account},
        {"password", kEncipheredLine, "r_pass", kPasswordColumn, "编辑框_密码",
         &editortest::Shown::password},
        {"registration info", kEncipheredLines, "r_trat", kRegInfoColumn, "编辑框_注册信息",
         &editortest::Shown::regInfo},
        {"remark", kLines, "r_remar", kRemarkColumn, "编辑框_备注", &editortest::Shown::remark},
    };
    const struct {
        const char* name;
        char16_t unit;
    } characters[] = {
        {"NUL", 0x0000},
        {"SOH", 0x0001},
        {"TAB", 0x0009},
        {"LF", 0x000A},
        {"CR", 0x000D},
        {"ESC", 0x001B},
        {"US", 0x001F},
        {"DEL", 0x007F},
        {"line separator U+2028", 0x2028},
        {"paragraph separator U+2029", 0x2029},
    };
    const Typed others{"腾讯", "一区", "账号", "密码", "注册", "备注", QDate(2020, 4, 9)};

    ListAll();
    for (const Box& box : boxes) {
        const bool multiLine = box.kind == kLines || box.kind == kEncipheredLines;
        const bool enciphered = box.kind == kEncipheredLine || box.kind == kEncipheredLines;
        for (const auto& character : characters) {
            SCOPED_TRACE(std::string(box.name) + ", " + character.name);
            const QChar c(character.unit);
            const QString pasted = QStringLiteral("前") + c + QStringLiteral("后");
            const bool lineBreak = c == QChar('\n') || c == QChar('\r') ||
                                   c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
            const bool refused =
                (enciphered && c.unicode() == 0) ||
                (!multiLine && (c == QChar::LineSeparator || c == QChar::ParagraphSeparator));
            // What is stored, listed and shown again in the editor.
            std::string stored =
                Gbk("前") + std::string(1, static_cast<char>(c.unicode())) + Gbk("后");
            QString listed = pasted;
            QString shown = pasted;
            if (multiLine && lineBreak) {
                stored = Gbk("前\r\n后");
                listed = QStringLiteral("前\r\n后");
                shown = QStringLiteral("前\n后");
            }
            const auto storedText = [&](const std::string& id) {
                const std::string text = Stored(box.column, id);
                if (!enciphered) {
                    return text;
                }
                return DecryptField(
                    text, box.kind == kEncipheredLine ? PasswordFieldKey : RegInfoFieldKey);
            };

            messages_.shown.clear();
            ClickAdd();
            ASSERT_NE(Editor(), nullptr);
            Type(others);
            QWidget* target = InEditor<QWidget>(box.control);
            if (auto* combo = qobject_cast<QComboBox*>(target)) {
                target = combo->lineEdit();
            }
            if (auto* line = qobject_cast<QLineEdit*>(target)) {
                line->clear();
            } else {
                qobject_cast<QPlainTextEdit*>(target)->clear();
            }
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            const std::vector<std::string> before = Table();
            Confirm();

            if (refused) {
                EXPECT_EQ(messages_.shown, std::vector<QString>{kUnsavable});
                EXPECT_EQ(Table(), before);
                ASSERT_NE(Editor(), nullptr) << "the editor stays open";
                EXPECT_TRUE((ShownInEditor().*box.shown).contains(c)) << "what was pasted is gone";
                Editor()->close();
                continue;
            }
            ASSERT_EQ(messages_.shown, std::vector<QString>{QStringLiteral("添加信息成功！")});
            const std::string id = admin_.Scalar("select max(r_id) from ceshi1.r_info");
            EXPECT_TRUE(storedText(id) == stored) << "stored otherwise than pasted";
            const int row = RowOf(id);
            ASSERT_GE(row, 0);
            EXPECT_TRUE(List()->item(row, box.listColumn)->text() == listed)
                << "listed otherwise than stored";

            DoubleClickRow(row);
            ASSERT_NE(Editor(), nullptr);
            EXPECT_TRUE(ShownInEditor().*box.shown == shown) << "the editor shows another text";
            Confirm();
            EXPECT_EQ(messages_.shown.back(), QStringLiteral("修改信息成功！"));
            EXPECT_TRUE(storedText(id) == stored) << "saved again, it changed";
        }
    }
}

// The other side of the boundary: of the characters the GBK helper refuses, the server's own
// conversion into its gbk has not one either.
TEST(GbkBoundary, TheServerHasNoGbkCodeForAnyCharacterRefused) {
    testsupport::AdminSession admin;
    std::string utf8;
    std::size_t refused = 0;
    for (char32_t code = 1; code <= 0x10FFFF; code += code < 0x10000 ? 1 : 0x3FF) {
        if (code >= 0xD800 && code <= 0xDFFF) {
            continue;
        }
        const QString text = QString::fromUcs4(&code, 1);
        std::string gbk;
        if (text.isEmpty() || ToGbk(text, gbk)) {
            continue;  // fromUcs4 drops a byte order mark
        }
        utf8 += text.toUtf8().toHex().toStdString();
        ++refused;
    }
    ASSERT_GT(refused, 39000u);
    const std::string converted =
        admin.Scalar("select hex(convert(_utf8mb4 X'" + utf8 + "' using gbk))");
    const std::size_t firstCode = converted.find_first_not_of("3F");
    EXPECT_EQ(converted.size(), 2 * refused);
    EXPECT_EQ(firstCode, std::string::npos)
        << "the server converts a refused character, at byte " << firstCode / 2;
}

// GBK's user-defined areas: the GBK helper, as code page 936, gives their 2,149 codes the
// private-use characters U+E000 to U+E864; the server's gbk knows no character for them, yet
// stores and gives back their bytes as they are (EveryCharacterGbkHoldsIsStoredAndShownAsItself).
constexpr int kUserDefinedCodes = 2149;

bool IsPrivateUse(char16_t unit) { return unit >= 0xE000 && unit <= 0xF8FF; }

std::string HexOf(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex(' ').toStdString();
}

// Every character of the Basic Multilingual Plane, written by the GBK helper and by the server's
// own conversion into gbk: the same bytes, or refused by both, but for the user-defined codes.
TEST(GbkBoundary, TheHelperWritesEveryCharacterAsTheServersGbkDoes) {
    testsupport::AdminSession admin;
    std::vector<char16_t> units;
    QByteArray ucs2;
    for (char32_t code = 1; code <= 0xFFFF; ++code) {
        if (code < 0xD800 || code > 0xDFFF) {
            units.push_back(static_cast<char16_t>(code));
            ucs2 += static_cast<char>(code >> 8);
            ucs2 += static_cast<char>(code & 0xFF);
        }
    }
    const QByteArray converted = QByteArray::fromHex(QByteArray::fromStdString(admin.Scalar(
        "select hex(convert(_ucs2 X'" + ucs2.toHex().toStdString() + "' using gbk))")));
    // The server writes '?' for a character its gbk has no code for.
    qsizetype at = 0;
    int userDefined = 0;
    std::vector<std::string> disagreements;
    for (const char16_t unit : units) {
        ASSERT_LT(at, converted.size()) << "the server's conversion ends early";
        const qsizetype size = static_cast<unsigned char>(converted[at]) < 0x80 ? 1 : 2;
        const std::string server = converted.mid(at, size).toStdString();
        at += size;
        std::string helper;
        const bool holds = ToGbk(QString(QChar(unit)), helper);
        if ((holds && helper == server) || (!holds && server == "?")) {
            continue;
        }
        if (holds && server == "?" && IsPrivateUse(unit)) {
            ++userDefined;
            continue;
        }
        disagreements.push_back(QString::asprintf("U+%04X: helper ", unit).toStdString() +
                                (holds ? HexOf(helper) : "refuses") + ", server " + HexOf(server));
    }
    EXPECT_EQ(at, converted.size());
    EXPECT_EQ(userDefined, kUserDefinedCodes);
    EXPECT_EQ(disagreements.size(), 0u)
        << disagreements.size() << " disagreements, the first: " << disagreements.front();
}

// Every two-byte code of GBK, read by the GBK helper and by the server's own conversion from
// gbk: the same character, but for the user-defined codes.
TEST(GbkBoundary, TheHelperReadsEveryTwoByteCodeAsTheServersGbkDoes) {
    testsupport::AdminSession admin;
    std::vector<std::string> codes;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F) {
                codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
            }
        }
    }
    ASSERT_EQ(codes.size(), 23940u);
    QByteArray all;
    for (const std::string& code : codes) {
        all += QByteArray::fromStdString(code);
    }
    // Two bytes a character, and '?' where the server's gbk knows none.
    const QByteArray ucs2 = QByteArray::fromHex(QByteArray::fromStdString(
        admin.Scalar("select hex(convert(_gbk X'" + all.toHex().toStdString() + "' using ucs2))")));
    ASSERT_EQ(ucs2.size(), static_cast<qsizetype>(2 * codes.size()));
    int userDefined = 0;
    std::vector<std::string> disagreements;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const auto server = static_cast<char16_t>(static_cast<unsigned char>(ucs2[2 * i]) << 8 |
                                                  static_cast<unsigned char>(ucs2[2 * i + 1]));
        const QString helper = FromGbk(codes[i]);
        if (helper == QString(QChar(server))) {
            continue;
        }
        std::string back;
        if (server == u'?' && helper.size() == 1 && IsPrivateUse(helper[0].unicode()) &&
            ToGbk(helper, back) && back == codes[i]) {
            ++userDefined;
            continue;
        }
        disagreements.push_back(HexOf(codes[i]) + ": helper " + helper.toStdString() +
                                QString::asprintf(", server U+%04X", server).toStdString());
    }
    EXPECT_EQ(userDefined, kUserDefinedCodes);
    EXPECT_EQ(disagreements.size(), 0u)
        << disagreements.size() << " disagreements, the first: " << disagreements.front();
}

}  // namespace
