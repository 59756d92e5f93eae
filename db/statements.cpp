/*
 * Builds the SQL text of each statement the program runs on the user, record and login tables.
 * Each text value is spliced in as the body of a quoted literal, escaped by DbAppendLiteralBody
 * for DbConnection's character set, so building needs an open connection. A record id is spliced
 * unquoted and is taken only as plain decimal digits. When any value cannot be placed, the builder
 * returns the empty text, which DbExecute refuses without reaching the server. StmtTruncateRecords
 * and StmtFirstRecordId follow the empty-fromId convention DbDeleteAllInBatches describes.
 */
#include "db/statements.h"

#include "db/db.h"

// The same columns, in the same order, that kListBeginning selects, with r_id last; the two must
// change together.
const char* const ListColumns = "r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar,r_id";

namespace {

// Ends inside an open quote: the owner's value follows, and the next Piece must close it with a
// quote.
const char* const kListBeginning =
    "select r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar,r_id from r_info where r_user='";

// Joins fixed pieces and values; once a value cannot be placed, the whole text is empty.
class StatementText {
  public:
    explicit StatementText(const char* beginning) : text_(beginning) {}

    StatementText& Piece(const char* fixed) {
        text_ += fixed;
        return *this;
    }
    // Once placed_ is false, later values are not escaped or appended, though pieces still are;
    // Text discards the whole text anyway. With no open connection, the first Value already fails
    // and the builder yields "".
    StatementText& Value(const std::string& value) {
        placed_ = placed_ && DbAppendLiteralBody(DbConnection, value, text_);
        return *this;
    }
    // The id is appended even when it fails the check, since Text then returns nothing. It stands
    // outside quotes, so only digits may pass: "3" does, while "", "-3" and "3 or 1=1" do not.
    StatementText& RecordId(const std::string& id) {
        placed_ = placed_ && IsPlainDecimal(id);
        text_ += id;
        return *this;
    }
    // The empty result is the failure signal, so no builder may legitimately produce empty text.
    std::string Text() const { return placed_ ? text_ : std::string(); }

  private:
    // Accepts leading zeros and any length; signs, spaces and other characters make it false.
    static bool IsPlainDecimal(const std::string& id) {
        if (id.empty()) {
            return false;
        }
        for (const char c : id) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        return true;
    }

    std::string text_;
    bool placed_ = true;
};

}  // namespace

// Takes no values, so it can never come out empty.
std::string StmtSetNames() { return "set names gbk"; }

// The count is named ceshi because that is the column QueryCount reads.
std::string StmtCountUser(const std::string& userName, const std::string& passwordDigest) {
    return StatementText("select count(u_id) as ceshi from u_name where u_user='")
        .Value(userName)
        .Piece("' and u_pass='")
        .Value(passwordDigest)
        .Piece("' and u_sdic=0")
        .Text();
}

std::string StmtInsertLogin(const std::string& userName) {
    return StatementText("INSERT INTO login_record(l_user,l_date)VALUE('")
        .Value(userName)
        .Piece("',now())")
        .Text();
}

std::string StmtDistinctCompanies(const std::string& owner) {
    return StatementText("select distinct r_type from r_info where r_user='")
        .Value(owner)
        .Piece("'")
        .Text();
}

std::string StmtDistinctServers(const std::string& owner, const std::string& company) {
    return StatementText("select distinct r_type1 from r_info where r_user='")
        .Value(owner)
        .Piece("' and r_type='")
        .Value(company)
        .Piece("'")
        .Text();
}

std::string StmtListAll(const std::string& owner) {
    return StatementText(kListBeginning).Value(owner).Piece("' limit 0,100").Text();
}

std::string StmtListByCompany(const std::string& owner, const std::string& company) {
    return StatementText(kListBeginning)
        .Value(owner)
        .Piece("' and r_type='")
        .Value(company)
        .Piece("' limit 0,100")
        .Text();
}

std::string StmtListByCompanyServer(const std::string& owner, const std::string& company,
                                    const std::string& server) {
    return StatementText(kListBeginning)
        .Value(owner)
        .Piece("' and r_type='")
        .Value(company)
        .Piece("' and r_type1='")
        .Value(server)
        .Piece("' limit 0,100")
        .Text();
}

std::string StmtListByDateRange(const std::string& owner, const std::string& startDate,
                                const std::string& endDate) {
    return StatementText(kListBeginning)
        .Value(owner)
        .Piece("' and r_date between'")
        .Value(startDate)
        .Piece("' and '")
        .Value(endDate)
        .Piece("' limit 0,100")
        .Text();
}

std::string StmtInsertRecord(const std::string& owner, const std::string& company,
                             const std::string& server, const std::string& account,
                             const std::string& encipheredPassword,
                             const std::string& encipheredRegInfo,
                             const std::string& registrationDate, const std::string& remark) {
    return StatementText(
               "INSERT INTO "
               "r_info(r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar)VALUE('")
        .Value(owner)
        .Piece("','")
        .Value(company)
        .Piece("','")
        .Value(server)
        .Piece("','")
        .Value(account)
        .Piece("','")
        .Value(encipheredPassword)
        .Piece("','")
        .Value(encipheredRegInfo)
        .Piece("','")
        .Value(registrationDate)
        .Piece("','")
        .Value(remark)
        .Piece("')")
        .Text();
}

// The owner condition in the where clause limits the update to a row of that owner; a row with
// that id owned by someone else is left unchanged (0 rows affected).
std::string StmtUpdateRecord(const std::string& company, const std::string& server,
                             const std::string& account, const std::string& encipheredPassword,
                             const std::string& encipheredRegInfo,
                             const std::string& registrationDate, const std::string& remark,
                             const std::string& owner, const std::string& recordId) {
    return StatementText("UPDATE r_info SET r_type='")
        .Value(company)
        .Piece("',r_type1='")
        .Value(server)
        .Piece("',r_name='")
        .Value(account)
        .Piece("',r_pass='")
        .Value(encipheredPassword)
        .Piece("',r_trat='")
        .Value(encipheredRegInfo)
        .Piece("',r_date='")
        .Value(registrationDate)
        .Piece("',r_remar='")
        .Value(remark)
        .Piece("' where r_user='")
        .Value(owner)
        .Piece("' and r_id=")
        .RecordId(recordId)
        .Text();
}

std::string StmtDeleteRecord(const std::string& recordId) {
    return StatementText("DELETE FROM r_info WHERE r_id=").RecordId(recordId).Text();
}

std::string StmtTruncateRecords(const std::string& fromId) {
    // Deletes at most kEmptyingBatchRows rows per statement, lowest ids first. With an empty
    // fromId, it deletes from the first row on; a fromId that is not plain decimal makes the whole
    // text empty.
    const std::string limit = " ORDER BY r_id LIMIT " + std::to_string(kEmptyingBatchRows);
    if (fromId.empty()) {
        return "DELETE FROM r_info" + limit;
    }
    return StatementText("DELETE FROM r_info WHERE r_id>=")
        .RecordId(fromId)
        .Piece(limit.c_str())
        .Text();
}

std::string StmtFirstRecordId(const std::string& fromId) {
    if (fromId.empty()) {
        // Over an empty table MIN gives SQL NULL, which DbReadInt reads as 0.
        return "SELECT MIN(r_id) AS low FROM r_info";
    }
    return StatementText("SELECT MIN(r_id) AS low FROM r_info WHERE r_id>=")
        .RecordId(fromId)
        .Text();
}

// Empties the login table in a single statement, with no batching.
std::string StmtTruncateLogins() { return "DELETE FROM login_record"; }

std::string StmtRestartRecordIds() { return "CALL restart_record_ids()"; }
