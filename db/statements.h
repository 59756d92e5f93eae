#pragma once
// The exact text of every statement the system sends. Each builder joins its fixed pieces and
// its values in order. A value is spliced as the escaped body of an SQL string literal, so it
// is stored exactly as given and never changes the statement; a record id must be a plain
// decimal integer. A builder gives the empty text, which DbExecute refuses, when a value
// cannot be placed safely: a record id that is not a plain decimal integer, or no open
// DbConnection to escape for.

#include <cstdint>
#include <string>

// The columns of the four list statements, in list column order.
extern const char* const ListColumns;

std::string StmtSetNames();
std::string StmtCountUser(const std::string& userName, const std::string& passwordDigest);
std::string StmtInsertLogin(const std::string& userName);
std::string StmtDistinctCompanies(const std::string& owner);
std::string StmtDistinctServers(const std::string& owner, const std::string& company);
std::string StmtListAll(const std::string& owner);
std::string StmtListByCompany(const std::string& owner, const std::string& company);
std::string StmtListByCompanyServer(const std::string& owner, const std::string& company,
                                    const std::string& server);
std::string StmtListByDateRange(const std::string& owner, const std::string& startDate,
                                const std::string& endDate);
std::string StmtInsertRecord(const std::string& owner, const std::string& company,
                             const std::string& server, const std::string& account,
                             const std::string& encipheredPassword,
                             const std::string& encipheredRegInfo,
                             const std::string& registrationDate, const std::string& remark);
std::string StmtUpdateRecord(const std::string& company, const std::string& server,
                             const std::string& account, const std::string& encipheredPassword,
                             const std::string& encipheredRegInfo,
                             const std::string& registrationDate, const std::string& remark,
                             const std::string& owner, const std::string& recordId);
std::string StmtDeleteRecord(const std::string& recordId);
// Emptying r_info: DbDeleteAllInBatches with these two, in one transaction, so that an emptying
// reported as failed is never done later (TRUNCATE cannot be rolled back: one that reached the
// server late would run all the same). Each DELETE takes at most kEmptyingBatchRows records in
// r_id order from `fromId` on (from the first when it is empty), so that no statement, a
// million records too, comes near the server's 20 s or the client's 30 s; the query gives the
// lowest r_id left from `fromId` on as `low`. An id that is not a plain decimal gives no text.
constexpr std::int64_t kEmptyingBatchRows = 10000;
std::string StmtTruncateRecords(const std::string& fromId);
std::string StmtFirstRecordId(const std::string& fromId);
// Emptying login_record: one DELETE of every row, which DbExecuteWrite runs in a transaction.
// Sign-ins are short rows, a million of them gone in about a second, and the program's account
// may not read them (a batch would have to).
std::string StmtTruncateLogins();
// New records get ids from 1 again, once r_info was emptied for sure (db/schema.sql's procedure,
// which may change the table's counter where the program's account may not). Sent late or
// twice, it gives no new record an id a record in the table holds: the counter never goes below
// the highest id there plus one.
std::string StmtRestartRecordIds();
