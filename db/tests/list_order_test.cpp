// The lists and the combo boxes come in the order of r_id, the order of a scan of the table,
// whatever index the server reads them by: the same 100 rows in the same order as before the
// table had its indexes. On a table large enough that the server does read the indexes, each
// statement the program sends, built by the program's own builders and sent on its own
// connection, is compared with the same statement ordered by r_id.

#include <map>
#include <string>
#include <vector>

#include "db/db.h"
#include "db/statements.h"
#include "testsupport/test_server.h"

using testsupport::AdminSession;
using testsupport::Gbk;

namespace {

// A database of the test's own, with a table of the schema's shape.
const char* const kDatabase = "list_order";
constexpr int kRows = 30000;

// 255 characters, the length of the indexed beginning of a company or server text.
std::string IndexedLength() {
    std::string text;
    for (int i = 0; i < 255; ++i) {
        text += Gbk("长");
    }
    return text;
}

struct Texts {
    std::string tencent = Gbk("腾讯");
    std::string tencentSpace = Gbk("腾讯") + " ";     // equal to 腾讯 for gbk_bin, stored apart
    std::string longA = IndexedLength() + Gbk("甲");  // the same indexed beginning ...
    std::string longB = IndexedLength() + Gbk("乙");  // ... and different texts
    std::string rare = Gbk("光宇");                   // fewer records than a list holds
    std::string netease = Gbk("网易");
    std::string telecom = Gbk("电信一区");
    std::string telecomSpace = Gbk("电信一区") + " ";
    std::string all = Gbk("全部");
};

std::string Quoted(AdminSession& admin, const std::string& text) {
    std::string escaped(text.size() * 2 + 1, '\0');
    escaped.resize(admin.Escape(text, escaped.data()));
    return "'" + escaped + "'";
}

// The numbers 1 to 100,000 as the column seq, from the digits of each place: a table of numbers
// that MySQL makes as MariaDB does (MariaDB's sequence tables are its own).
std::string RowNumbers() {
    const std::string digits =
        "(select 0 d union all select 1 union all select 2 union all select 3 union all select 4 "
        "union all select 5 union all select 6 union all select 7 union all select 8 union all "
        "select 9)";
    return "select 1 + p0.d + 10 * p1.d + 100 * p2.d + 1000 * p3.d + 10000 * p4.d seq from " +
           digits + " p0 cross join " + digits + " p1 cross join " + digits + " p2 cross join " +
           digits + " p3 cross join " + digits + " p4";
}

// Spreads the rows over two owners, companies, servers and dates by hashes of the row number,
// so that an order by any of them differs from the order of r_id.
std::string ProvisionStatement(AdminSession& admin, const Texts& t) {
    const auto q = [&admin](const std::string& text) { return Quoted(admin, text); };
    std::string others;
    for (const char* name :
         {"盛大", "完美世界", "巨人网络", "金山", "搜狐畅游", "米哈游", "西山居", "久游", "九城"}) {
        others += "," + q(Gbk(name));
    }
    std::string servers;
    for (const char* name :
         {"网通二区", "双线三区", "移动四区", "电信五区", "网通六区", "双线七区", "移动八区"}) {
        servers += "," + q(Gbk(name));
    }
    return "insert into r_info(r_id,r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar) "
           "select seq, if(crc32(concat('u',seq)) % 2, 'admin', 'other'), "
           "case when c < 300 then " +
           q(t.tencent) + " when c < 330 then " + q(t.tencentSpace) + " when c < 360 then " +
           q(t.longA) + " when c < 390 then " + q(t.longB) + " when c < 392 then " + q(t.rare) +
           " when c < 420 then " + q(t.netease) +
           " when c < 425 then '' when c < 430 then null"
           " else elt(1 + c % 9" +
           others +
           ") end, "
           "case when s < 40 then " +
           q(t.telecom) + " when s < 43 then " + q(t.telecomSpace) +
           " when s < 45 then '' when s < 47 then null"
           " else elt(1 + s % 7" +
           servers +
           ") end, "
           "concat('n',seq), 'P', 'T', "
           "if(crc32(concat('d',seq)) % 50 = 0, null, "
           "date '2000-01-01' + interval crc32(concat('e',seq)) % 9131 day), 'r' "
           "from (select seq, crc32(concat('c',seq)) % 1000 c, crc32(concat('s',seq)) % 100 s "
           "from (" +
           RowNumbers() + ") numbers where seq <= " + std::to_string(kRows) + ") numbered";
}

class ListOrderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        admin_ = new AdminSession;
        const std::string database = kDatabase;
        ASSERT_TRUE(admin_->Run("drop database if exists " + database + "; create database " +
                                database + "; create table " + database +
                                ".r_info like ceshi1.r_info; use " + database + ";"))
            << admin_->Error();
        // MySQL 8.3 and later describe plans in a second JSON layout by default; Plan reads the
        // first, which MariaDB and every MySQL give. (Older MySQL has no such setting.)
        if (admin_->Scalar("select version() like '%MariaDB%'") != "1") {
            admin_->Run("set session explain_json_format_version = 1");
        }
        ASSERT_TRUE(admin_->Run(ProvisionStatement(*admin_, Texts())))
            << "cannot provision the rows: " << admin_->Error();
        ASSERT_TRUE(admin_->Run("grant select on " + database +
                                ".r_info to 'kobrit'@'127.0.0.1'; analyze table r_info;"))
            << admin_->Error();
    }
    static void TearDownTestSuite() {
        admin_->Run(std::string("revoke all privileges on ") + kDatabase +
                    ".r_info from 'kobrit'@'127.0.0.1'; drop database if exists " + kDatabase);
        delete admin_;
        admin_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(admin_->Count("select count(*) from r_info"), kRows);
        DbConnection = testsupport::OpenAsProgram(kDatabase);
        ASSERT_NE(DbConnection, nullptr);
    }
    void TearDown() override {
        DbClose(DbConnection);
        DbConnection = nullptr;
    }

    // One column of every row of a statement the program sends, in the order the server
    // returns them, read as the program reads it (NULL as the empty text).
    static std::vector<std::string> ProgramReads(const std::string& statement,
                                                 const std::string& column) {
        DbExecute(DbConnection, StmtSetNames());
        EXPECT_TRUE(DbExecute(DbConnection, statement));
        std::vector<std::string> values;
        DbReadResult(nullptr, [&] {
            std::string value;
            DbReadText(RecordSet, column, value);
            values.push_back(value);
        });
        return values;
    }

    // How the server reads the table for `statement`: access type and index, e.g. "ref
    // r_info_company_user", or "ALL" for a scan of the table.
    static std::string Plan(const std::string& statement) {
        const std::string plan = admin_->Scalar("explain format=json " + statement);
        const auto field = [&plan](const std::string& name) {
            const std::string key = "\"" + name + "\": \"";
            const std::size_t start = plan.find(key);
            if (start == std::string::npos) {
                return std::string();
            }
            const std::size_t from = start + key.size();
            return plan.substr(from, plan.find('"', from) - from);
        };
        const std::string index = field("key");
        return field("access_type") + (index.empty() ? "" : " " + index);
    }

    // The companies or servers of a DISTINCT statement as they came before: each value the
    // first time it appears in the order of r_id, where texts that differ only by trailing
    // blanks count as one (gbk_bin pads with blanks) and NULL reads as the empty text.
    static std::vector<std::string> FirstAppearances(const std::string& column,
                                                     const std::string& condition) {
        const std::vector<std::string> marked =
            admin_->Column("select concat(if(" + column + " is null,'N','V'),ifnull(" + column +
                           ",'')) from r_info where " + condition + " order by r_id");
        std::map<std::string, bool> seen;
        std::vector<std::string> values;
        for (const std::string& m : marked) {
            const std::string value = m.substr(1);
            std::string key = m[0] + value;
            key.erase(key.find_last_not_of(' ') + 1);
            if (!seen[key]) {
                seen[key] = true;
                values.push_back(value);
            }
        }
        return values;
    }

    void ExpectTheOrderOfRecordIds(bool indexed);

    static AdminSession* admin_;
    const Texts t_;
};

AdminSession* ListOrderTest::admin_ = nullptr;

struct ListCase {
    const char* name;
    std::string statement;
};

// Every list statement of the program, with owners, companies, servers and dates that find
// more than a list holds, fewer, and none.
std::vector<ListCase> ListCases(const Texts& t) {
    return {
        {"all of admin", StmtListAll("admin")},
        {"all of the other owner", StmtListAll("other")},
        {"all of an owner without records", StmtListAll("nobody")},
        {"a company of many records", StmtListByCompany("admin", t.tencent)},
        {"a company that ends in a blank", StmtListByCompany("admin", t.tencentSpace)},
        {"a long company", StmtListByCompany("admin", t.longA)},
        {"another long company, same beginning", StmtListByCompany("admin", t.longB)},
        {"only the common beginning", StmtListByCompany("admin", IndexedLength())},
        {"a company of few records", StmtListByCompany("admin", t.rare)},
        {"the empty company", StmtListByCompany("admin", "")},
        {"a company of the other owner", StmtListByCompany("other", t.netease)},
        {"a company nobody has", StmtListByCompany("admin", Gbk("不存在"))},
        {"a company and server of many", StmtListByCompanyServer("admin", t.tencent, t.telecom)},
        {"a server that ends in a blank",
         StmtListByCompanyServer("admin", t.tencent, t.telecomSpace)},
        {"a long company and server", StmtListByCompanyServer("admin", t.longA, t.telecom)},
        {"a company and server of few", StmtListByCompanyServer("admin", t.rare, t.telecom)},
        {"the empty server", StmtListByCompanyServer("admin", t.tencent, "")},
        {"全部 and a server", StmtListByCompanyServer("admin", t.all, t.telecom)},
        {"25 years", StmtListByDateRange("admin", "2000-01-01", "2024-12-31")},
        {"5 years", StmtListByDateRange("admin", "2005-01-01", "2009-12-31")},
        {"a month", StmtListByDateRange("admin", "2010-03-01", "2010-03-31")},
        {"a day", StmtListByDateRange("admin", "2012-06-15", "2012-06-15")},
        {"a range before every record", StmtListByDateRange("admin", "1990-01-01", "1990-12-31")},
        {"an inverted range", StmtListByDateRange("admin", "2020-01-01", "2019-01-01")},
    };
}

struct DistinctCase {
    const char* name;
    std::string statement;
    const char* column;
    std::string condition;  // the statement's own, for the expected order
};

std::vector<DistinctCase> DistinctCases(AdminSession& admin, const Texts& t) {
    const auto ofCompany = [&](const std::string& company) {
        return "r_user='admin' and r_type=" + Quoted(admin, company);
    };
    return {
        {"companies of admin", StmtDistinctCompanies("admin"), "r_type", "r_user='admin'"},
        {"companies of the other owner", StmtDistinctCompanies("other"), "r_type",
         "r_user='other'"},
        {"servers of a company of many", StmtDistinctServers("admin", t.tencent), "r_type1",
         ofCompany(t.tencent)},
        {"servers of a long company", StmtDistinctServers("admin", t.longA), "r_type1",
         ofCompany(t.longA)},
        {"servers of a company of few", StmtDistinctServers("admin", t.rare), "r_type1",
         ofCompany(t.rare)},
    };
}

// Each list statement gives exactly the rows, in the order, that it gives when the server is
// told to order them by r_id; each combo box statement gives each text where it first appears
// in the order of r_id. `indexed` asks in addition that every list statement be read through
// an index by equality, the reading that could have changed the order.
void ListOrderTest::ExpectTheOrderOfRecordIds(bool indexed) {
    for (const ListCase& c : ListCases(t_)) {
        SCOPED_TRACE(c.name);
        const std::string plan = Plan(c.statement);
        if (indexed && !plan.empty()) {  // empty: the server saw there is nothing to read
            EXPECT_EQ(plan.substr(0, 4), "ref ") << "read by " << plan;
        }
        // The same statement, selecting r_id and ordered by it.
        std::string ordered = c.statement;
        const std::size_t columns = ordered.find("r_type,");
        const std::size_t from = ordered.find(" from r_info");
        const std::size_t limit = ordered.rfind(" limit 0,100");
        ASSERT_TRUE(columns != std::string::npos && from != std::string::npos &&
                    limit != std::string::npos);
        ordered.insert(limit, " order by r_id");
        ordered.replace(columns, from - columns, "r_id");
        EXPECT_EQ(ProgramReads(c.statement, "r_id"), admin_->Column(ordered)) << "read by " << plan;
    }
    for (const DistinctCase& c : DistinctCases(*admin_, t_)) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProgramReads(c.statement, c.column), FirstAppearances(c.column, c.condition))
            << "read by " << Plan(c.statement);
    }
}

TEST_F(ListOrderTest, ListsAndComboBoxesComeInTheOrderOfRecordIds) {
    // The fixture must hold what the cases are about.
    EXPECT_GT(ProgramReads(StmtListByCompany("admin", t_.tencent), "r_id").size(), 99u);
    EXPECT_LT(ProgramReads(StmtListByCompany("admin", t_.rare), "r_id").size(), 100u);
    EXPECT_GT(ProgramReads(StmtListByCompany("admin", t_.longB), "r_id").size(), 99u);
    ExpectTheOrderOfRecordIds(true);
}

// A database administrator may have the server gather its full statistics (histograms of the
// values), which the server then plans by. MariaDB and MySQL each ask for them in words of their
// own.
TEST_F(ListOrderTest, TheOrderHoldsWhenTheServerPlansByFullStatistics) {
    if (admin_->Scalar("select version() like '%MariaDB%'") == "1") {
        ADMIN_RUN(*admin_, "analyze table r_info persistent for all");
    } else {
        ADMIN_RUN(*admin_,
                  "analyze table r_info update histogram on r_user, r_type, r_type1, r_date");
    }
    ExpectTheOrderOfRecordIds(false);
}

}  // namespace
