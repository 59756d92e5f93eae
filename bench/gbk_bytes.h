#pragma once
// The GBK bytes of a text the benchmarks store. Their texts are chosen to have them, so a text
// without ends the run with a line on standard error rather than storing something else.

#include <QString>
#include <string>

namespace benchgbk {

std::string Gbk(const QString& text);

}  // namespace benchgbk
