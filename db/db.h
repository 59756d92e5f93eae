#pragma once
// The one connection to the account database and the primitives every reader and writer
// uses: run a statement, take its whole result, walk the rows and read columns by name, and
// the affected-row count of the last statement.
//
// Nothing here shows a message or throws: failures come back as 0, false, the empty text or an
// affected-row count of -1, and the callers decide what the user hears.

#include <cstdint>
#include <functional>
#include <string>

struct DbLink;        // a client connection and what the layer remembers about its last statement
struct st_mysql_res;  // the client library's buffered result set

using DbHandle = DbLink*;
using DbResultHandle = st_mysql_res*;

// The process-wide connection (0 when there is none) and the current result set. DbClose does
// not reset DbConnection; a closed handle behaves as no connection at all.
extern DbHandle DbConnection;
extern DbResultHandle RecordSet;

// Connects over TCP to host:port. Empty texts and port 0 mean the library's defaults. The
// conversation is GBK from the handshake on, the library reconnects a dropped connection by
// itself, a server that never answers is given up after 5 s at connect and 30 s per read or
// write. Every connection, also one the library re-opens, runs in strict mode and autocommit,
// and the server gives up lock waits after 10 s and any statement after 20 s, before the client
// gives up on its answer; a server that refuses these settings gives no connection. Returns 0 on
// failure.
DbHandle DbOpen(const std::string& host, const std::string& user, const std::string& password,
                const std::string& database, std::int32_t port);
// Closes the connection. Handle 0 and an already closed handle are ignored.
void DbClose(DbHandle connection);

// Runs one statement; true when the server ran it. The empty statement is refused without
// reaching the server and then counts as a failed statement. A result the previous statement
// left untaken is discarded first, so it cannot put the connection out of step.
bool DbExecute(DbHandle connection, const std::string& statement);
// Runs one INSERT, UPDATE or DELETE so that it is done exactly when it is reported done: inside a
// transaction, committed only once the write's own answer has come, on one connection that is
// not re-opened midway. True when the write and its commit ran; DbAffectedRows then gives the
// write's count. After a failure nothing of the write stays, unless the commit itself was sent
// and its answer lost (DbAffectedRows -1 all the same).
bool DbExecuteWrite(DbHandle connection, const std::string& statement);
// Deletes every row of a table as one write, as DbExecuteWrite runs one, in statements of at most
// `batch` rows each, so that no statement comes near the server's or the client's time limit
// however many rows there are. `deleteFrom(id)` is the DELETE of the first `batch` rows in id
// order from `id` on (from the first row when `id` is empty); `firstIdFrom(id)` the query of the
// lowest id left from `id` on, as its column `low`. The deletion ends with the first statement
// that deletes fewer than `batch` rows: it has reached the end of the table. DbAffectedRows
// then gives the rows deleted in all.
bool DbDeleteAllInBatches(DbHandle connection,
                          const std::function<std::string(const std::string& fromId)>& deleteFrom,
                          const std::function<std::string(const std::string& fromId)>& firstIdFrom,
                          std::int64_t batch);
// The whole result of the last statement, or 0 when it produced none.
DbResultHandle DbStoreResult(DbHandle connection);
// Frees a result set; RecordSet goes back to 0 when it held this one.
void DbFreeResult(DbResultHandle result);

std::uint64_t DbRowCount(DbResultHandle result);
bool DbFirstRow(DbResultHandle result);
// Moves the cursor one row on; true when it stood on a row before the move.
bool DbNextRow(DbResultHandle result);

// Read the column called `name` (byte for byte, case-sensitive; the first equal name wins) of
// the row at the cursor, or of the last row once the cursor has passed it. The cursor does not
// move. False, with the variable unchanged, when there is no such column or no row. SQL NULL
// reads as the empty text and as 0; numbers are read the way atoi reads them.
bool DbReadText(DbResultHandle result, const std::string& name, std::string& value);
bool DbReadInt(DbResultHandle result, const std::string& name, std::int32_t& value);

// Rows changed by the last statement; -1 after a failed one, 0 for no connection.
std::int64_t DbAffectedRows(DbHandle connection);

// The walk every reader makes over the result of the statement it has just run on
// DbConnection: takes the result into RecordSet, puts the cursor on the first row, hands the
// row count to `start`, calls `readRow` once per row with the cursor on that row, and frees the
// result. A failed statement reads as a result of no rows.
void DbReadResult(const std::function<void(std::uint64_t rows)>& start,
                  const std::function<void()>& readRow);

// Runs a counting statement on DbConnection and returns its column `ceshi` of the last row,
// or 0 when the statement fails, yields no row or has no such column.
std::int32_t QueryCount(const std::string& statement);

// Appends to `out` the body of an SQL string literal that holds `value` exactly, escaped for the
// connection's character set. False, with `out` unchanged, when there is no open connection.
bool DbAppendLiteralBody(DbHandle connection, const std::string& value, std::string& out);
