/*
 * Converts a text to GBK with ToGbk, and ends the process with status 1 when the text has no GBK
 * form.
 */
#include "bench/gbk_bytes.h"

#include <cstdio>
#include <cstdlib>

#include "ui/gbk_text.h"

namespace benchgbk {

std::string Gbk(const QString& text) {
    std::string gbk;
    if (!ToGbk(text, gbk)) {
        std::fprintf(stderr, "no GBK form: %s\n", text.toUtf8().constData());
        std::exit(1);
    }
    return gbk;
}

}  // namespace benchgbk
