/*
 * Builds the SQL that loads the scale benchmark's records in bulk. SetUpStatements makes
 * scale_values with tables of company names, server names and enciphered password and registration
 * texts. InsertStatement fills ceshi1.r_info from a sequence of ids by joining those tables,
 * picking each record's rows by hashes of its id. SetUpStatements must run first, since the insert
 * reads its tables.
 */
#include "bench/scale_records.h"

#include "bench/gbk_bytes.h"
#include "cipher/field_cipher.h"

namespace scalerecords {

namespace {

using benchgbk::Gbk;

// Ten first parts times five last parts give the 50 company names: CompanyName takes index % 10
// and index / 10, so index 23 is kCompanyFirst[3] with kCompanyLast[2]; indexes past 49 run off
// kCompanyLast.
const char* const kCompanyFirst[] = {"腾讯", "网易", "盛大", "完美", "巨人",
                                     "金山", "搜狐", "畅游", "米哈", "西山居"};
const char* const kCompanyLast[] = {"科技", "网络", "游戏", "互娱", "世界"};
// Four times five parts give the 20 server names the same way, e.g. index 6 is kServerFirst[2]
// with kServerLast[1].
const char* const kServerFirst[] = {"电信", "网通", "双线", "移动"};
const char* const kServerLast[] = {"一区", "二区", "三区", "四区", "五区"};

// None of the texts holds a quote or a backslash byte, so each goes between quotes as it is.
std::string Literal(const QString& text) { return "'" + Gbk(text) + "'"; }

// Rows of one table, as "(a,b,...),(...)".
template <typename Row>
std::string Values(int count, Row row) {
    std::string values;
    for (int i = 0; i < count; ++i) {
        // Only the first row goes without a leading comma, so two rows give "(r0),(r1)".
        values += (i == 0 ? "(" : ",(") + row(i) + ")";
    }
    return values;
}

}  // namespace

QString CompanyName(int index) {
    return QString::fromUtf8(kCompanyFirst[index % 10]) +
           QString::fromUtf8(kCompanyLast[index / 10]);
}

QString ServerName(int index) {
    return QString::fromUtf8(kServerFirst[index % 4]) + QString::fromUtf8(kServerLast[index / 4]);
}

QString MainCompany() { return CompanyName(0); }
QString MainServer() { return ServerName(0); }

QString PasswordOf(int recordId) {
    // Values repeat every kFieldValueCount records, so record 1234 has the password of 234.
    return QStringLiteral("密码%1-Zx9#").arg(recordId % kFieldValueCount);
}

QString RegInfoOf(int recordId) {
    const int k = recordId % kFieldValueCount;
    // The first argument is padded to four digits, so k = 7 gives the phone digits 13800130007.
    return QStringLiteral("手机1380013%1，邮箱player%2@example.com，密保：我的小学")
        .arg(k, 4, 10, QLatin1Char('0'))
        .arg(k);
}

std::string SetUpStatements() {
    return "drop database if exists scale_values; create database scale_values character set "
           "gbk collate gbk_bin; use scale_values;"
           "create table companies (id int primary key, name text);"
           "create table servers (id int primary key, name text);"
           "create table fields (k int primary key, pass text, trat text);"
           "insert into companies values" +
           Values(kCompanyCount,
                  [](int i) { return std::to_string(i) + "," + Literal(CompanyName(i)); }) +
           ";insert into servers values" +
           Values(kServerCount,
                  [](int i) { return std::to_string(i) + "," + Literal(ServerName(i)); }) +
           ";insert into fields values" +
           Values(kFieldValueCount,
                  [](int k) {
                      // Both texts are enciphered with their own keys here, once per k, so the
                      // insert copies ciphertext by joining on n % kFieldValueCount.
                      return std::to_string(k) + ",'" +
                             EncryptField(Gbk(PasswordOf(k)), PasswordFieldKey) + "','" +
                             EncryptField(Gbk(RegInfoOf(k)), RegInfoFieldKey) + "'";
                  }) +
           ";";
}

std::string InsertStatement(int firstId, int lastId) {
    // Each property of record n by its own hash of n: the first eight hexadecimal digits of the
    // MD5 of a letter and n. One record in four is of the main company and server.
    const auto hash = [](const char* letter, int modulus) {
        // conv turns the eight hexadecimal digits into a decimal from 0 to 4294967295 before the
        // modulus.
        return std::string("conv(left(md5(concat('") + letter + "',n)),8),16,10) % " +
               std::to_string(modulus);
    };
    // The company and the server share the "m" hash, so a main-company record always has the main
    // server. The ids come from a seq_<first>_to_<last> table, as MariaDB's Sequence engine
    // provides; the date adds 0 to 9130 days to 2000-01-01.
    return "insert into ceshi1.r_info(r_id,r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,"
           "r_remar) select n, if(" +
           hash("u", 2) +
           ", 'admin', 'other'), c.name, s.name, "
           "concat(" +
           Literal(QStringLiteral("玩家")) +
           ",n), f.pass, f.trat, "
           "date '2000-01-01' + interval " +
           hash("d", 9131) +
           " day, "
           "if(n % 3 = 0, " +
           Literal(QStringLiteral("常用账号")) + ", concat(" + Literal(QStringLiteral("备注")) +
           ",n)) "
           "from (select seq n from seq_" +
           std::to_string(firstId) + "_to_" + std::to_string(lastId) +
           ") records "
           "join scale_values.companies c on c.id = if(" +
           hash("m", 4) + " = 0, 0, " + hash("c", kCompanyCount) +
           ") "
           "join scale_values.servers s on s.id = if(" +
           hash("m", 4) + " = 0, 0, " + hash("s", kServerCount) +
           ") "
           "join scale_values.fields f on f.k = n % " +
           std::to_string(kFieldValueCount);
}

}  // namespace scalerecords
