#pragma once
// The records the window benchmarks and the memory run work on: 150 of the administrator's in
// seven companies, with Chinese texts as real ones have, of which a list page shows 100.

#include <QString>
#include <string>

namespace benchrecords {

constexpr int kRecordCount = 150;
constexpr int kCompanyCount = 7;

// One record's texts as the user reads them.
struct Record {
    QString company;
    QString server;
    QString account;
    QString password;
    QString regInfo;
    QString date;
    QString remark;
};

// Record `index` (0 .. kRecordCount - 1). Every record has an account of its own.
Record RecordAt(int index);

// The index of the record with this account, or -1 when no record has it.
int IndexOfAccount(const QString& account);

// One GBK statement that inserts every record into ceshi1.r_info, the password and the
// registration info enciphered as the program stores them.
std::string InsertStatement();

}  // namespace benchrecords
