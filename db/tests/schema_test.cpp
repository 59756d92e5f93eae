// The schema file and the program's account on the real server.

#include <string>
#include <vector>

#include "db/db.h"
#include "db/statements.h"
#include "testsupport/earlier_tables.h"
#include "testsupport/test_server.h"

using testsupport::AdminSession;

namespace {

using testsupport::kEarlierRecordTable;

// Every attribute of every column of a table, one line a column, in column order.
std::vector<std::string> ColumnsOf(AdminSession& admin, const std::string& database) {
    return admin.Column(
        "select concat_ws('|',column_name,column_type,is_nullable,ifnull(column_default,'-'),"
        "ifnull(character_set_name,'-'),ifnull(collation_name,'-'),extra) from "
        "information_schema.columns where table_schema='" +
        database + "' and table_name='r_info' order by ordinal_position");
}

// The table's engine, character set and collation, row format.
std::string TableOptionsOf(AdminSession& admin, const std::string& database) {
    return admin.Scalar(
        "select concat_ws('|',engine,table_collation,row_format) from information_schema.tables "
        "where table_schema='" +
        database + "' and table_name='r_info'");
}

// The table's indexes, one line a column of an index.
std::vector<std::string> IndexesOf(AdminSession& admin, const std::string& database) {
    return admin.Column(
        "select concat_ws('|',index_name,seq_in_index,column_name,ifnull(sub_part,'-'),"
        "non_unique) from information_schema.statistics where table_schema='" +
        database + "' and table_name='r_info' order by index_name,seq_in_index");
}

// Every byte of every row of ceshi1.r_info, and the id the next row gets.
std::string RecordsOf(AdminSession& admin) {
    return admin.Scalar(
               "select group_concat(concat_ws('|',r_id,hex(r_user),ifnull(hex(r_type),'N'),"
               "ifnull(hex(r_type1),'N'),ifnull(hex(r_name),'N'),ifnull(hex(r_pass),'N'),"
               "ifnull(hex(r_trat),'N'),ifnull(r_date,'N'),ifnull(hex(r_remar),'N')) order by "
               "r_id separator '/') from ceshi1.r_info") +
           " next " +
           admin.Scalar(
               "select auto_increment from information_schema.tables where "
               "table_schema='ceshi1' and table_name='r_info'");
}

class SchemaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::ResetAccountDatabase(admin_);
        program_ = testsupport::OpenAsProgram();
        ASSERT_NE(program_, nullptr);
    }
    void TearDown() override { DbClose(program_); }

    AdminSession admin_;
    DbHandle program_ = nullptr;
};

TEST_F(SchemaTest, TheProgramsAccountReadsButNeverWritesTheUsers) {
    EXPECT_TRUE(DbExecute(program_, "select count(*) from u_name"));
    DbFreeResult(DbStoreResult(program_));
    for (const char* write : {
             "insert into u_name(u_user,u_pass,u_sdic) values('x','0',0)",
             "update u_name set u_sdic=0",
             "delete from u_name",
             "truncate table u_name",
             "drop table u_name",
             "alter table u_name add column x int",
             "create table u_copy (x int)",
             "select * from mysql.user",
         }) {
        EXPECT_FALSE(DbExecute(program_, write)) << write;
    }
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.u_name"), 1);
}

TEST_F(SchemaTest, TheProgramsAccountWorksTheRecordsAndEmptiesBothTables) {
    ASSERT_TRUE(DbExecute(program_, "insert into r_info(r_user,r_type) values('admin','a')"));
    ASSERT_TRUE(DbExecute(program_, "update r_info set r_type='b'"));
    ASSERT_TRUE(DbExecute(program_, "select r_type from r_info"));
    DbFreeResult(DbStoreResult(program_));
    ASSERT_TRUE(DbExecute(program_, "delete from r_info"));
    ASSERT_TRUE(DbExecute(program_, "insert into login_record(l_user,l_date) values('a',now())"));
    EXPECT_FALSE(DbExecute(program_, "delete from login_record"));
    EXPECT_FALSE(DbExecute(program_, "select * from login_record"));

    ASSERT_TRUE(DbExecute(program_, "insert into r_info(r_user) values('admin')"));
    EXPECT_TRUE(DbExecute(program_, StmtTruncateRecords()));
    EXPECT_TRUE(DbExecute(program_, StmtTruncateLogins()));
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.r_info"), 0);
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.login_record"), 0);
}

TEST_F(SchemaTest, RunningTheSchemaAgainLosesNoRow) {
    ADMIN_RUN(admin_,
              "insert into ceshi1.r_info(r_user,r_type,r_date) values('admin','a','2020-01-01'),"
              "('admin','b','2020-01-02');"
              "insert into ceshi1.login_record(l_user,l_date) values('admin',now());"
              "insert into ceshi1.u_name(u_user,u_pass,u_sdic) values('other','x',1);");
    const std::string snapshot =
        "select concat((select group_concat(concat_ws(',',r_id,r_type,r_date)) from "
        "ceshi1.r_info),'|',(select group_concat(concat_ws(',',l_id,l_user,l_date)) from "
        "ceshi1.login_record),'|',(select group_concat(concat_ws(',',u_id,u_user,u_pass,u_sdic))"
        " from ceshi1.u_name))";
    const std::string before = admin_.Scalar(snapshot);

    ADMIN_RUN(admin_, testsupport::ReadSchemaFile());
    ADMIN_RUN(admin_, testsupport::ReadSchemaFile());
    EXPECT_EQ(admin_.Scalar(snapshot), before);
    EXPECT_TRUE(DbExecute(program_, "insert into r_info(r_user) values('admin')"))
        << "the account keeps its password and grants";
}

TEST_F(SchemaTest, TheRecordColumnsStoreWhatTheEarlierTableStored) {
    ADMIN_RUN(admin_, std::string("drop database if exists schema_earlier; create database "
                                  "schema_earlier; use schema_earlier;") +
                          kEarlierRecordTable);
    const std::vector<std::string> earlier = ColumnsOf(admin_, "schema_earlier");
    EXPECT_EQ(earlier.size(), 9u);
    EXPECT_EQ(ColumnsOf(admin_, "ceshi1"), earlier);
    EXPECT_EQ(TableOptionsOf(admin_, "ceshi1"), TableOptionsOf(admin_, "schema_earlier"));
    EXPECT_EQ(TableOptionsOf(admin_, "ceshi1"), "InnoDB|gbk_bin|Dynamic");
    ADMIN_RUN(admin_, "drop database schema_earlier");
}

// A user's table of the earlier shape, with rows of every kind, is brought to the shape of a
// new table by the schema file, and the rows stay byte for byte as they were; once there,
// running the file again changes nothing at all.
TEST_F(SchemaTest, AnEarlierTableGetsTheIndexesAndKeepsEveryRow) {
    const std::vector<std::string> newIndexes = IndexesOf(admin_, "ceshi1");
    const std::vector<std::string> newColumns = ColumnsOf(admin_, "ceshi1");
    ASSERT_FALSE(newIndexes.empty());

    const std::string longText(70000, 'L');
    ADMIN_RUN(admin_, std::string("use ceshi1; drop table r_info;") + kEarlierRecordTable);
    ADMIN_RUN(admin_,
              "insert into r_info(r_id,r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar)"
              " values (3,'admin','" +
                  testsupport::Gbk("腾讯") + "','" + testsupport::Gbk("电信一区") +
                  "','a','0A1B','2C3D','2015-03-07','" + testsupport::Gbk("备注") +
                  "'),"
                  "(7,'admin','QQ ',' S','',NULL,NULL,NULL,NULL),"
                  "(8,'other',NULL,NULL,NULL,'','','2000-02-29',''),"
                  "(12,'admin','" +
                  std::string(300, 'C') + "','" + std::string(300, 'S') +
                  "','b','E','F','2024-12-31','" + longText + "')");
    ADMIN_RUN(admin_,
              "delete from r_info where r_id=12; insert into r_info(r_user,r_type) "
              "values('admin','" +
                  std::string(300, 'C') + "x')");
    const std::string rows = RecordsOf(admin_);
    ASSERT_NE(rows.find("next 14"), std::string::npos) << rows;

    ADMIN_RUN(admin_, testsupport::ReadSchemaFile());
    EXPECT_EQ(IndexesOf(admin_, "ceshi1"), newIndexes);
    EXPECT_EQ(ColumnsOf(admin_, "ceshi1"), newColumns);
    EXPECT_EQ(RecordsOf(admin_), rows);

    // InnoDB's own numbers of the table and of each index: new ones for anything rebuilt.
    const std::string storage =
        "select concat(t.table_id,':',group_concat(i.name,'=',i.index_id order by i.name)) from "
        "information_schema.innodb_sys_tables t join information_schema.innodb_sys_indexes i "
        "using (table_id) where t.name='ceshi1/r_info' group by t.table_id";
    const std::string stored = admin_.Scalar(storage);
    const std::string shape = admin_.Column("show create table ceshi1.r_info").at(0);
    ADMIN_RUN(admin_, testsupport::ReadSchemaFile());
    EXPECT_EQ(admin_.Scalar(storage), stored) << "the second run rebuilt the table or an index";
    EXPECT_EQ(admin_.Column("show create table ceshi1.r_info").at(0), shape);
    EXPECT_EQ(RecordsOf(admin_), rows);

    DbConnection = program_;
    ASSERT_TRUE(DbExecute(program_, StmtSetNames()));
    EXPECT_TRUE(
        DbExecute(program_, StmtInsertRecord("admin", "C", "S", "a", "P", "T", "2020-01-01", "r")));
    EXPECT_EQ(DbAffectedRows(program_), 1) << "the account keeps its grants on the table";
    DbConnection = nullptr;
}

// The longest company and server a TEXT column holds, 65535 bytes, are stored whole and found
// again by the filters and the server list, although their index holds 255 characters; so is
// the longest enciphered password the one-line box can give (32767 two-byte characters).
TEST_F(SchemaTest, TheLongestValuesAreStoredAndFound) {
    std::string company;
    for (int i = 0; i < 32767; ++i) {
        company += testsupport::Gbk("长");
    }
    // Another company with the same indexed beginning.
    const std::string sameBeginning = company.substr(0, company.size() - 2) + "xy";
    company += "x";
    const std::string server = std::string(65534, 'S') + "y";
    const std::string password(2 * (65534 + 10), 'A');
    ASSERT_EQ(company.size(), 65535u);

    DbConnection = program_;
    for (const std::string& c : {company, sameBeginning}) {
        ASSERT_TRUE(DbExecute(program_, StmtSetNames()));
        ASSERT_TRUE(DbExecute(
            program_, StmtInsertRecord("admin", c, server, "a", password, "T", "2020-01-01", "r")))
            << "a value as long as the column holds";
    }
    EXPECT_EQ(admin_.Column("select concat_ws('|',length(r_type),length(r_type1),length(r_pass))"
                            " from ceshi1.r_info order by r_id"),
              (std::vector<std::string>{"65535|65535|131088", "65534|65535|131088"}));

    struct Case {
        const char* name;
        std::string statement;
        const char* column;
        std::string expected;
    };
    const Case cases[] = {
        {"list by company", StmtListByCompany("admin", company), "r_type", company},
        {"list by server", StmtListByCompanyServer("admin", company, server), "r_type", company},
        {"servers", StmtDistinctServers("admin", company), "r_type1", server},
        {"companies", StmtDistinctCompanies("admin"), "r_type", company},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DbExecute(program_, c.statement));
        std::vector<std::string> read;
        DbReadResult(nullptr, [&] {
            std::string value;
            DbReadText(RecordSet, c.column, value);
            read.push_back(value);
        });
        ASSERT_FALSE(read.empty());
        EXPECT_TRUE(read.front() == c.expected) << "the first row holds another text";
        EXPECT_EQ(read.size(), c.statement == cases[3].statement ? 2u : 1u);
    }
    DbConnection = nullptr;
}

// All two-byte GBK codes in the company, the server and the remark: each stored byte for byte,
// and the record found by the company and server filters through their indexes.
TEST_F(SchemaTest, EveryGbkCharacterIsStoredExactly) {
    // All two-byte GBK codes: lead 81..FE, trail 40..7E and 80..FE.
    std::string all;
    for (int lead = 0x81; lead <= 0xfe; ++lead) {
        for (int trail = 0x40; trail <= 0xfe; ++trail) {
            if (trail != 0x7f) {
                all += static_cast<char>(lead);
                all += static_cast<char>(trail);
            }
        }
    }
    DbConnection = program_;
    ASSERT_TRUE(DbExecute(program_, StmtSetNames()));
    ASSERT_TRUE(
        DbExecute(program_, StmtInsertRecord("admin", all, all, "a", "P", "T", "2020-01-01", all)));
    for (const char* column : {"r_type", "r_type1", "r_remar"}) {
        EXPECT_TRUE(admin_.Scalar(std::string("select ") + column + " from ceshi1.r_info") == all)
            << column << " does not hold the text as written";
    }
    ASSERT_TRUE(DbExecute(program_, StmtListByCompanyServer("admin", all, all)));
    DbResultHandle found = DbStoreResult(program_);
    EXPECT_EQ(DbRowCount(found), 1u);
    DbFreeResult(found);
    DbConnection = nullptr;
}

}  // namespace
