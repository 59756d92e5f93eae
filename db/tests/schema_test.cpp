// The schema file and the program's account on the real server.

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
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

// The id the next row of a table of ceshi1 gets, from the table's definition (MySQL's catalogue
// may give a figure it keeps for a day).
std::string NextIdOf(AdminSession& admin, const std::string& table) {
    const std::vector<std::string> row = admin.Row("show create table ceshi1." + table);
    const std::string shape = row.size() > 1 ? row[1] : std::string();
    const std::size_t at = shape.find("AUTO_INCREMENT=");
    if (at == std::string::npos) {
        return "1";
    }
    const std::size_t from = at + std::string("AUTO_INCREMENT=").size();
    return shape.substr(from, shape.find_first_not_of("0123456789", from) - from);
}

// Every byte of every row of ceshi1.r_info, and the id the next row gets.
std::string RecordsOf(AdminSession& admin) {
    return admin.Scalar(
               "select group_concat(concat_ws('|',r_id,hex(r_user),ifnull(hex(r_type),'N'),"
               "ifnull(hex(r_type1),'N'),ifnull(hex(r_name),'N'),ifnull(hex(r_pass),'N'),"
               "ifnull(hex(r_trat),'N'),ifnull(r_date,'N'),ifnull(hex(r_remar),'N')) order by "
               "r_id separator '/') from ceshi1.r_info") +
           " next " + NextIdOf(admin, "r_info");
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
    EXPECT_FALSE(DbExecute(program_, "select * from login_record"));
    EXPECT_FALSE(DbExecute(program_, "update login_record set l_user='b'"));

    ASSERT_TRUE(DbExecute(program_, "insert into r_info(r_user) values('admin')"));
    EXPECT_TRUE(
        DbDeleteAllInBatches(program_, StmtTruncateRecords, StmtFirstRecordId, kEmptyingBatchRows));
    EXPECT_TRUE(DbExecute(program_, StmtRestartRecordIds())) << "the account cannot call it";
    EXPECT_TRUE(DbExecuteWrite(program_, StmtTruncateLogins()));
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.r_info"), 0);
    EXPECT_EQ(admin_.Count("select count(*) from ceshi1.login_record"), 0);
    ASSERT_TRUE(DbExecute(program_, "insert into r_info(r_user) values('admin')"));
    EXPECT_EQ(admin_.Scalar("select r_id from ceshi1.r_info"), "1");
}

// The account's name and password are in the program: whoever runs it may do what it can. It
// cannot remove, reshape or empty a table other than row by row, nor make routines of its own.
TEST_F(SchemaTest, TheProgramsAccountChangesNoTableAndMakesNoRoutine) {
    const std::pair<std::string, std::string> tables[] = {
        {"r_info", "r_user"}, {"login_record", "l_user"}, {"u_name", "u_user"}};
    for (const auto& [table, column] : tables) {
        SCOPED_TRACE(table);
        for (const std::string& statement : {
                 "drop table " + table,
                 "truncate table " + table,
                 "alter table " + table + " add column x int",
                 "alter table " + table + " auto_increment = 1",
                 "rename table " + table + " to " + table + "_old",
                 "create index x on " + table + " (" + column + ")",
             }) {
            EXPECT_FALSE(DbExecute(program_, statement)) << statement;
        }
    }
    for (const char* statement : {
             "create table r_copy (x int)",
             "create procedure p() select 1",
             "create function f() returns int return 1",
             "drop procedure restart_record_ids",
             "alter procedure restart_record_ids comment 'x'",
             "create trigger t before insert on r_info for each row set new.r_type = 'x'",
             "create view v as select 1",
             "drop database ceshi1",
         }) {
        EXPECT_FALSE(DbExecute(program_, statement)) << statement;
    }
    EXPECT_EQ(admin_.Count("select count(*) from information_schema.tables where "
                           "table_schema='ceshi1'"),
              3);
    EXPECT_EQ(admin_.Count("select count(*) from information_schema.routines where "
                           "routine_schema='ceshi1'"),
              1);
    EXPECT_EQ(admin_.Count("select count(*) from information_schema.columns where "
                           "table_schema='ceshi1' and column_name='x'"),
              0);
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

// What the account may do in the account database, one line a grant. (Other tests give it
// databases of their own.)
std::vector<std::string> GrantsOf(AdminSession& admin) {
    std::vector<std::string> grants = admin.Column("show grants for 'kobrit'@'127.0.0.1'");
    grants.erase(std::remove_if(grants.begin(), grants.end(),
                                [](const std::string& grant) {
                                    return grant.find(" `ceshi1`.") == std::string::npos;
                                }),
                 grants.end());
    std::sort(grants.begin(), grants.end());
    return grants;
}

// Every definition the file makes: the tables, their indexes, the routine (with the times it
// was made and changed) and the account's grants.
std::vector<std::string> DefinitionsOf(AdminSession& admin) {
    std::vector<std::string> definitions = admin.Column(
        "select concat_ws('|',table_name,engine,table_collation,row_format) from "
        "information_schema.tables where table_schema='ceshi1' order by table_name");
    for (const std::string& line :
         admin.Column("select concat_ws('|',table_name,column_name,column_type,is_nullable,"
                      "ifnull(column_default,'-'),ifnull(collation_name,'-'),extra) from "
                      "information_schema.columns where table_schema='ceshi1' order by table_name,"
                      "ordinal_position")) {
        definitions.push_back(line);
    }
    for (const std::string& line :
         admin.Column("select concat_ws('|',table_name,index_name,seq_in_index,column_name,"
                      "ifnull(sub_part,'-')) from information_schema.statistics where "
                      "table_schema='ceshi1' order by table_name,index_name,seq_in_index")) {
        definitions.push_back(line);
    }
    for (const std::string& line : admin.Column(
             "select concat_ws('|',routine_name,routine_type,definer,security_type,"
             "routine_definition,created,last_altered) from information_schema.routines where "
             "routine_schema='ceshi1'")) {
        definitions.push_back(line);
    }
    for (const std::string& grant : GrantsOf(admin)) {
        definitions.push_back(grant);
    }
    return definitions;
}

const std::vector<std::string> kLeastGrants = {
    "GRANT EXECUTE ON PROCEDURE `ceshi1`.`restart_record_ids` TO `kobrit`@`127.0.0.1`",
    "GRANT INSERT, DELETE ON `ceshi1`.`login_record` TO `kobrit`@`127.0.0.1`",
    "GRANT SELECT ON `ceshi1`.`u_name` TO `kobrit`@`127.0.0.1`",
    "GRANT SELECT, INSERT, UPDATE, DELETE ON `ceshi1`.`r_info` TO `kobrit`@`127.0.0.1`",
};

// Run again, the file changes no definition at all: no table or index rebuilt, the routine
// neither dropped nor made again, no grant added or taken.
TEST_F(SchemaTest, RunningTheSchemaAgainChangesNoDefinition) {
    EXPECT_EQ(GrantsOf(admin_), kLeastGrants);
    for (const std::string& grant : admin_.Column("show grants for 'kobrit'@'127.0.0.1'")) {
        if (grant.find(" ON *.* ") != std::string::npos) {
            EXPECT_EQ(grant.rfind("GRANT USAGE ON *.* ", 0), 0u) << "a global privilege: " << grant;
        }
    }
    const std::vector<std::string> before = DefinitionsOf(admin_);
    ASSERT_EQ(std::count_if(before.begin(), before.end(),
                            [](const std::string& line) {
                                return line.rfind("restart_record_ids|PROCEDURE|", 0) == 0;
                            }),
              1)
        << "no routine";
    // The routine's times are in whole seconds: a routine made again would show a later one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ADMIN_RUN(admin_, testsupport::ReadSchemaFile());
    EXPECT_EQ(DefinitionsOf(admin_), before);
}

// An installation made by the earlier file: the account may drop both tables (for TRUNCATE),
// may not delete sign-ins and has no routine to call. The file takes DROP back, gives what the
// program needs now, and leaves every record and sign-in, and the next ids, as they were.
TEST_F(SchemaTest, AnEarlierInstallationLosesDropAndKeepsEveryRecord) {
    ADMIN_RUN(admin_,
              "revoke execute on procedure ceshi1.restart_record_ids from 'kobrit'@'127.0.0.1';"
              "drop procedure ceshi1.restart_record_ids;"
              "revoke delete on ceshi1.login_record from 'kobrit'@'127.0.0.1';"
              "grant select, insert, update, delete, drop on ceshi1.r_info to "
              "'kobrit'@'127.0.0.1';"
              "grant insert, drop on ceshi1.login_record to 'kobrit'@'127.0.0.1';");
    ASSERT_EQ(GrantsOf(admin_),
              (std::vector<std::string>{
                  "GRANT INSERT, DROP ON `ceshi1`.`login_record` TO `kobrit`@`127.0.0.1`",
                  "GRANT SELECT ON `ceshi1`.`u_name` TO `kobrit`@`127.0.0.1`",
                  "GRANT SELECT, INSERT, UPDATE, DELETE, DROP ON `ceshi1`.`r_info` TO "
                  "`kobrit`@`127.0.0.1`",
              }));
    ADMIN_RUN(admin_,
              "insert into ceshi1.r_info(r_id,r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,"
              "r_remar) values (5,'admin','" +
                  testsupport::Gbk("腾讯") + "','" + testsupport::Gbk("一区") +
                  "','a\\0b','0A1B','2C3D','2015-03-07','" + testsupport::Gbk("备注") +
                  "'),(9,'other',NULL,NULL,NULL,'','','2000-02-29','');"
                  "delete from ceshi1.r_info where r_id=9;"
                  "insert into ceshi1.login_record(l_user,l_date) values('admin',now()),"
                  "('admin','2001-02-03 04:05:06')");
    const auto logins = [this] {
        return admin_.Scalar(
                   "select group_concat(concat_ws('|',l_id,l_user,l_date) order by l_id "
                   "separator '/') from ceshi1.login_record") +
               " next " + NextIdOf(admin_, "login_record");
    };
    const std::string records = RecordsOf(admin_);
    const std::string signIns = logins();
    ASSERT_NE(records.find("next 10"), std::string::npos) << records;

    ADMIN_RUN(admin_, testsupport::ReadSchemaFile());
    EXPECT_EQ(GrantsOf(admin_), kLeastGrants);
    EXPECT_EQ(RecordsOf(admin_), records);
    EXPECT_EQ(logins(), signIns);
    EXPECT_FALSE(DbExecute(program_, "drop table r_info"));
    EXPECT_FALSE(DbExecute(program_, "truncate table login_record"));
    EXPECT_TRUE(DbExecute(program_, StmtRestartRecordIds()));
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
    // MariaDB and MySQL show them in catalogue tables of their own names.
    const bool mariadb = admin_.Scalar("select version() like '%MariaDB%'") == "1";
    const std::string storage =
        std::string("select concat(t.table_id,':',group_concat(i.name,'=',i.index_id order by "
                    "i.name)) from information_schema.") +
        (mariadb ? "innodb_sys_tables" : "innodb_tables") + " t join information_schema." +
        (mariadb ? "innodb_sys_indexes" : "innodb_indexes") +
        " i using (table_id) where t.name='ceshi1/r_info' group by t.table_id";
    const std::string stored = admin_.Scalar(storage);
    ASSERT_FALSE(stored.empty()) << "InnoDB's numbers of the table";
    const std::string shape = admin_.Row("show create table ceshi1.r_info").at(1);
    ADMIN_RUN(admin_, testsupport::ReadSchemaFile());
    EXPECT_EQ(admin_.Scalar(storage), stored) << "the second run rebuilt the table or an index";
    EXPECT_EQ(admin_.Row("show create table ceshi1.r_info").at(1), shape);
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
