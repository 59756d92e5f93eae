// Prints SQL that adds a few account records of the administrator to ceshi1.r_info, GBK-encoded,
// with the password and registration info enciphered as the program stores them. The program
// test loads it so that the real window has something to list.
//
//   sample_records | mariadb --default-character-set=gbk ceshi1

#include <QString>
#include <cstdio>
#include <string>

#include "cipher/field_cipher.h"
#include "ui/gbk_text.h"

namespace {

struct Sample {
    const char* company;
    const char* server;
    const char* account;
    const char* password;
    const char* regInfo;
    const char* date;
    const char* remark;
};

const Sample kSamples[] = {
    {"腾讯", "一区", "zhangsan", "密码123", "手机13800000000", "2015-03-07", "常用"},
    {"腾讯", "二区", "李四", "abc!@#", "邮箱lisi@example.com", "2016-11-20", ""},
    {"网易", "三区", "wangwu", "网易密码", "注册于网吧，绑定了密保卡", "2020-04-09", "备注文字"},
    {"网易", "", "赵六", "zl2020", "", "2021-01-31", "无服务器"},
};

// A GBK string literal; the sample texts hold no quote or backslash.
std::string Literal(const std::string& gbk) { return "'" + gbk + "'"; }

std::string Gbk(const char* utf8) {
    std::string gbk;
    if (!ToGbk(QString::fromUtf8(utf8), gbk)) {
        std::fprintf(stderr, "no GBK form: %s\n", utf8);
        std::exit(1);
    }
    return gbk;
}

}  // namespace

int main() {
    std::string sql;
    for (const Sample& sample : kSamples) {
        sql +=
            "INSERT INTO r_info(r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar) "
            "VALUES('admin'," +
            Literal(Gbk(sample.company)) + "," + Literal(Gbk(sample.server)) + "," +
            Literal(Gbk(sample.account)) + "," +
            Literal(EncryptField(Gbk(sample.password), PasswordFieldKey)) + "," +
            Literal(EncryptField(Gbk(sample.regInfo), RegInfoFieldKey)) + "," +
            Literal(sample.date) + "," + Literal(Gbk(sample.remark)) + ");\n";
    }
    std::fwrite(sql.data(), 1, sql.size(), stdout);
    return 0;
}
