#pragma once
// The one place where the program's texts cross between GBK bytes (what the database holds and
// every routine passes around) and QString (what a widget shows and edits).

#include <QString>
#include <string>

// The text that GBK bytes stand for. A byte sequence GBK does not define shows as U+FFFD.
QString FromGbk(const std::string& gbk);

// The GBK bytes of a text. False, with `gbk` unchanged, when a character has no GBK form that
// the database stores and gives back as the same character: an emoji, say, or the euro sign,
// whose lone byte 0x80 the server refuses. Nothing is ever replaced by '?'.
bool ToGbk(const QString& text, std::string& gbk);
