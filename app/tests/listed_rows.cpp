// Turns rows of r_info into the rows the program's account list shows for them: numbered from 1,
// the password and the registration info deciphered with the program's own cipher, as UTF-8.
// A test compares them with what it reads from the real window, or with what the user typed.
//
//   mariadb -N -e "select hex(r_type),hex(r_type1),hex(r_name),hex(r_pass),hex(r_trat),
//                  hex(r_date),hex(r_remar),hex(r_id) from ..." | listed_rows
//
// Each input line holds the eight list columns of one row, each as hex() gives its stored
// bytes (GBK), separated by tabs; hexadecimal input keeps bytes such as a GBK character's
// trailing 0x5C away from any escaping. Each output line holds the nine cells of one row,
// separated by tabs, with backslash, tab, line feed and carriage return written \\, \t, \n and
// \r. A line that is not eight hexadecimal fields ends the run with exit status 1.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "cipher/field_cipher.h"
#include "ui/gbk_text.h"

namespace {

constexpr int kPasswordColumn = 3;
constexpr int kRegInfoColumn = 4;
constexpr size_t kColumnCount = 8;

bool FromHex(const std::string& hex, std::string& bytes) {
    const bool isHex = hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](char c) {
                           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                       });
    if (isHex) {
        bytes = QByteArray::fromHex(QByteArray::fromStdString(hex)).toStdString();
    }
    return isHex;
}

std::string Escaped(QString text) {
    // The backslash first, so that those written for the others stay single.
    const std::pair<const char*, const char*> escapes[] = {
        {"\\", "\\\\"}, {"\t", "\\t"}, {"\n", "\\n"}, {"\r", "\\r"}};
    for (const auto& [plain, written] : escapes) {
        text.replace(QLatin1String(plain), QLatin1String(written));
    }
    return text.toStdString();
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace

int main() {
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        const std::vector<std::string> hexFields = Split(line);
        if (hexFields.size() != kColumnCount) {
            std::fprintf(stderr, "row %d: %zu columns, not %zu\n", number, hexFields.size(),
                         kColumnCount);
            return 1;
        }
        std::string cells = std::to_string(number);
        for (size_t column = 0; column < kColumnCount; ++column) {
            std::string value;
            if (!FromHex(hexFields[column], value)) {
                std::fprintf(stderr, "row %d: column %zu is not hexadecimal\n", number, column);
                return 1;
            }
            if (column == kPasswordColumn) {
                value = DecryptField(value, PasswordFieldKey);
            } else if (column == kRegInfoColumn) {
                value = DecryptField(value, RegInfoFieldKey);
            }
            cells += '\t' + Escaped(FromGbk(value));
        }
        std::cout << cells << '\n';
    }
    return 0;
}
