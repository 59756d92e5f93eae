/*
 * Builds each benchmark record from its index alone, finds a record's index again from its
 * account, and writes all records as one multi-row insert owned by the administrator. Each field
 * cycles with the index, so records share companies, servers and dates while their accounts stay
 * distinct. The insert encodes every text as GBK and enciphers the password and the registration
 * info with their field keys.
 */
#include "bench/records.h"

#include "bench/gbk_bytes.h"
#include "cipher/field_cipher.h"

namespace benchrecords {

namespace {

using benchgbk::Gbk;

const char* const kCompanies[kCompanyCount] = {"腾讯",     "网易", "盛大",    "完美世界",
                                               "巨人网络", "金山", "搜狐畅游"};
const char* const kServers[] = {"电信一区", "网通二区", "双线三区"};
const QString kAccountPrefix = QStringLiteral("玩家");

// None of the texts holds a quote or a backslash, so each goes between quotes as it is.
std::string Literal(const std::string& gbk) { return "'" + gbk + "'"; }

}  // namespace

Record RecordAt(int index) {
    const QString n = QString::number(index);
    Record record;
    record.company = QString::fromUtf8(kCompanies[index % kCompanyCount]);
    record.server = QString::fromUtf8(kServers[index % 3]);
    // The number is padded to three digits: index 7 gives 玩家007 and index 149 gives 玩家149, so the
    // accounts of 0 to 149 all differ.
    record.account = kAccountPrefix + QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'));
    record.password = QStringLiteral("密码") + n + QStringLiteral("-Zx9#");
    record.regInfo = QStringLiteral("手机1380013%1，邮箱player%2@example.com，密保：我的小学")
                         .arg(index, 4, 10, QLatin1Char('0'))
                         .arg(index);
    // The year runs from 2015 to 2023, the month from 1 to 12 and the day from 1 to 28, so every
    // date exists; index 10 gives 2016-11-11.
    record.date = QStringLiteral("20%1-%2-%3")
                      .arg(15 + index % 9)
                      .arg(1 + index % 12, 2, 10, QLatin1Char('0'))
                      .arg(1 + index % 28, 2, 10, QLatin1Char('0'));
    record.remark = index % 2 == 0 ? QStringLiteral("常用账号") : QStringLiteral("备注") + n;
    return record;
}

int IndexOfAccount(const QString& account) {
    if (!account.startsWith(kAccountPrefix)) {
        return -1;
    }
    bool number = false;
    const int index = account.mid(kAccountPrefix.size()).toInt(&number);
    // Other forms of the text after the prefix can parse to a valid index, such as 玩家7 for index
    // 7, whose account is 玩家007. The comparison with RecordAt's account rejects them.
    if (!number || index < 0 || index >= kRecordCount || RecordAt(index).account != account) {
        return -1;
    }
    return index;
}

std::string InsertStatement() {
    std::string insert =
        "insert into ceshi1.r_info(r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar) "
        "values";
    for (int i = 0; i < kRecordCount; ++i) {
        const Record record = RecordAt(i);
        insert += (i == 0 ? "('admin'," : ",('admin',") + Literal(Gbk(record.company)) + "," +
                  Literal(Gbk(record.server)) + "," + Literal(Gbk(record.account)) + "," +
                  Literal(EncryptField(Gbk(record.password), PasswordFieldKey)) + "," +
                  Literal(EncryptField(Gbk(record.regInfo), RegInfoFieldKey)) + "," +
                  Literal(Gbk(record.date)) + "," + Literal(Gbk(record.remark)) + ")";
    }
    return insert;
}

}  // namespace benchrecords
