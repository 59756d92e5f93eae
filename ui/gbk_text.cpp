#include "ui/gbk_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>
#endif

namespace {

// GBK's single bytes below 0x80 are ASCII (in code page 936 and in ICU's table alike), so a
// text of them alone needs no converter either way: most fields of the list are such texts.
bool IsAscii(const std::string& bytes) {
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool IsAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

// A byte that can follow a lead byte (0x81..0xFE) in a two-byte character of GBK.
bool IsTrailByte(unsigned char byte) { return byte >= 0x40 && byte != 0x7F && byte != 0xFF; }

// Code page 936 on Windows; the same table through ICU elsewhere.
#ifdef _WIN32
constexpr UINT kGbkCodePage = 936;

void AppendDecoded(const char* bytes, std::size_t size, QString& text) {
    if (size == 0) {
        return;
    }
    const int length = static_cast<int>(size);
    const int wide = MultiByteToWideChar(kGbkCodePage, 0, bytes, length, nullptr, 0);
    std::wstring decoded(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(kGbkCodePage, 0, bytes, length, decoded.data(), wide);
    text += QString::fromStdWString(decoded);
}

// The code page makes a '?' of a lead byte that no trail byte follows, and swallows the byte
// after it: a character the user could save back in place of the bytes. So only whole
// characters reach the code page; a broken lead byte shows as U+FFFD, which GBK cannot hold,
// and the byte after it is read on its own, as ICU reads it.
QString Decode(const std::string& gbk) {
    QString text;
    std::size_t whole = 0;  // gbk[whole, i) are whole characters not yet decoded
    std::size_t i = 0;
    while (i < gbk.size()) {
        const auto byte = static_cast<unsigned char>(gbk[i]);
        if (byte <= 0x80 || byte == 0xFF) {
            ++i;
        } else if (i + 1 < gbk.size() && IsTrailByte(static_cast<unsigned char>(gbk[i + 1]))) {
            i += 2;
        } else {
            AppendDecoded(gbk.data() + whole, i - whole, text);
            text += QChar(QChar::ReplacementCharacter);
            whole = ++i;
        }
    }
    AppendDecoded(gbk.data() + whole, gbk.size() - whole, text);
    return text;
}

bool Encode(const QString& text, std::string& gbk) {
    if (text.isEmpty()) {
        gbk.clear();
        return true;
    }
    const std::wstring wide = text.toStdWString();
    const int size = static_cast<int>(wide.size());
    BOOL substituted = FALSE;
    const int bytes = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                          nullptr, 0, nullptr, &substituted);
    if (bytes <= 0 || substituted) {
        return false;
    }
    gbk.assign(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, gbk.data(), bytes,
                        nullptr, &substituted);
    return !substituted;
}
#else
// Opening an ICU converter costs several times what converting one field of the list does, and
// a list fill converts hundreds of fields: each thread keeps one decoder and one encoder. Each
// is built in place and never moved (ICU keeps a pointer into it), and one that has met an
// error is dropped, so that neither its error count nor any input it held back reaches the
// next text.
QString Decode(const std::string& gbk) {
    // A lead byte at the very end would be kept back for a trail byte that never comes, and
    // silently lost: it shows as a replacement character instead.
    std::size_t whole = 0;
    while (whole < gbk.size()) {
        const bool lead = static_cast<unsigned char>(gbk[whole]) > 0x80 &&
                          static_cast<unsigned char>(gbk[whole]) < 0xFF;
        if (lead && whole + 1 == gbk.size()) {
            break;
        }
        whole += lead ? 2 : 1;
    }
    thread_local std::optional<QStringDecoder> decoder;
    if (!decoder) {
        decoder.emplace("GBK");
    }
    QString text = decoder->decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(whole)));
    if (decoder->hasError()) {
        decoder.reset();
    }
    if (whole < gbk.size()) {
        text += QChar(QChar::ReplacementCharacter);
    }
    return text;
}

bool Encode(const QString& text, std::string& gbk) {
    // Nothing outside the Basic Multilingual Plane has a GBK form. Refused here, a high
    // surrogate at the end of a text is never held back in the encoder for the next text.
    for (const QChar c : text) {
        if (c.isSurrogate()) {
            return false;
        }
    }
    thread_local std::optional<QStringEncoder> encoder;
    if (!encoder) {
        encoder.emplace("GBK");
    }
    const QByteArray bytes = encoder->encode(text);
    if (!encoder->isValid() || encoder->hasError()) {
        encoder.reset();
        return false;
    }
    gbk.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}
#endif

// Every byte above 0x7F must lead a two-byte character the database's gbk knows: a lead byte
// 0x81..0xFE followed by a trail byte 0x40..0xFE other than 0x7F. The code page's lone 0x80
// (the euro sign) is not one of them.
bool IsStorableGbk(const std::string& gbk) {
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            continue;
        }
        if (lead == 0x80 || lead == 0xFF || i + 1 == gbk.size()) {
            return false;
        }
        if (!IsTrailByte(static_cast<unsigned char>(gbk[++i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString FromGbk(const std::string& gbk) {
    if (IsAscii(gbk)) {
        return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
    }
    return Decode(gbk);
}

bool ToGbk(const QString& text, std::string& gbk) {
    if (IsAscii(text)) {
        gbk.resize(static_cast<std::size_t>(text.size()));
        for (qsizetype i = 0; i < text.size(); ++i) {
            gbk[static_cast<std::size_t>(i)] = static_cast<char>(text[i].unicode());
        }
        return true;
    }
    std::string bytes;
    // The round trip catches one-way mappings, where the bytes would read back as another
    // character than the one typed.
    if (!Encode(text, bytes) || !IsStorableGbk(bytes) || Decode(bytes) != text) {
        return false;
    }
    gbk = std::move(bytes);
    return true;
}
