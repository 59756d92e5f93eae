#include "db/db.h"

#include <mysql.h>

#include <climits>
#include <cstring>
#include <deque>
#include <optional>

#include "db/statements.h"

struct DbLink {
    MYSQL* mysql = nullptr;  // 0 once closed
    // The last statement failed: refused before it was sent, rejected by the server, or lost
    // with the connection. The library keeps the count of the statement before when no answer
    // came at all, so the layer remembers the failure itself.
    bool lastFailed = false;
    // The last statement produced a result that nobody has taken yet.
    bool resultPending = false;
    // The count of the last write that DbExecuteWrite ran; the statements it sends after the
    // write would otherwise hide it.
    std::optional<std::int64_t> writeCount;
};

DbHandle DbConnection = nullptr;
DbResultHandle RecordSet = nullptr;

namespace {

// Links stay allocated for the whole process, so that a stale handle kept after DbClose
// finds a closed link instead of freed memory.
std::deque<DbLink>& Links() {
    static std::deque<DbLink> links;
    return links;
}

MYSQL* OpenClient(DbHandle connection) {
    return connection != nullptr ? connection->mysql : nullptr;
}

const char* OrAbsent(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// How long the client waits for any answer of the server before it gives the connection up.
constexpr unsigned int kTransferSeconds = 30;

// Run by the library on every connect, the re-opened connections included; a server that refuses
// them gets no connection at all (the library fails the connect, and the re-open with it). The
// server gives up a statement well before the client gives up waiting for it, and says so while
// the connection still stands: a row or metadata lock held elsewhere for more than 10 s, or 20 s
// in all (max_statement_time, MariaDB's own; other servers read it as a comment). Strict mode,
// whatever the server's own sql_mode: a value too long for its column is refused instead of cut.
// Autocommit, whatever the server's default: a statement outside DbExecuteWrite's transactions
// (the sign-in row) is committed when it is answered, and a read sees what others committed.
const char* const kSessionSettings =
    "SET SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT(@@session.sql_mode, ',STRICT_ALL_TABLES')),"
    " autocommit = 1, innodb_lock_wait_timeout = 10, lock_wait_timeout = 10"
    " /*M!, max_statement_time = 20 */";

void SetReconnect(MYSQL* mysql, bool on) {
    const my_bool reconnect = on ? 1 : 0;
    mysql_options(mysql, MYSQL_OPT_RECONNECT, &reconnect);
}

// Fetches the value of the first column called `name` in the row at the cursor (the last row
// when the cursor has passed it) and puts the cursor back where it was.
bool ReadCell(MYSQL_RES* result, const std::string& name, std::string* text, bool* isNull) {
    if (result == nullptr) {
        return false;
    }
    const unsigned int columns = mysql_num_fields(result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    unsigned int column = 0;
    while (column < columns && !(fields[column].name_length == name.size() &&
                                 std::memcmp(fields[column].name, name.data(), name.size()) == 0)) {
        ++column;
    }
    const my_ulonglong rows = mysql_num_rows(result);
    if (column == columns || rows == 0) {
        return false;
    }
    const MYSQL_ROW_OFFSET cursor = mysql_row_tell(result);
    if (cursor == nullptr) {
        mysql_data_seek(result, rows - 1);
    }
    const MYSQL_ROW row = mysql_fetch_row(result);
    const unsigned long* lengths = mysql_fetch_lengths(result);
    *isNull = row[column] == nullptr;
    text->assign(*isNull ? "" : row[column], *isNull ? 0 : lengths[column]);
    mysql_row_seek(result, cursor);
    return true;
}

// atoi's reading, clamped to the 32-bit range instead of overflowing.
std::int32_t ReadLeadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    value = negative ? -value : value;
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

DbHandle DbOpen(const std::string& host, const std::string& user, const std::string& password,
                const std::string& database, std::int32_t port) {
    MYSQL* mysql = mysql_init(nullptr);
    if (mysql == nullptr) {
        return nullptr;
    }
    // GBK from the handshake on: the library then escapes for GBK, and a connection it
    // re-opens by itself talks GBK again.
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "gbk");
    SetReconnect(mysql, true);
    // Bounded waits: a listener that never answers would otherwise freeze the window for ever.
    const unsigned int connectSeconds = 5;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectSeconds);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &kTransferSeconds);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &kTransferSeconds);
    mysql_options(mysql, MYSQL_INIT_COMMAND, kSessionSettings);
    if (mysql_real_connect(mysql, OrAbsent(host), OrAbsent(user), OrAbsent(password),
                           OrAbsent(database), static_cast<unsigned int>(port), nullptr,
                           0) == nullptr) {
        mysql_close(mysql);
        return nullptr;
    }
    Links().push_back(DbLink{mysql, false, false, std::nullopt});
    return &Links().back();
}

void DbClose(DbHandle connection) {
    if (MYSQL* mysql = OpenClient(connection)) {
        mysql_close(mysql);
        connection->mysql = nullptr;
    }
}

bool DbExecute(DbHandle connection, const std::string& statement) {
    MYSQL* mysql = OpenClient(connection);
    if (mysql == nullptr) {
        return false;
    }
    if (connection->resultPending) {
        // Until it is read off the wire, the server's answer to the next statement cannot be.
        mysql_free_result(mysql_store_result(mysql));
        connection->resultPending = false;
    }
    if (statement.empty()) {
        connection->lastFailed = true;
        return false;
    }
    const bool ran = mysql_real_query(mysql, statement.data(), statement.size()) == 0;
    connection->lastFailed = !ran;
    connection->resultPending = ran && mysql_field_count(mysql) > 0;
    connection->writeCount.reset();
    return ran;
}

namespace {

// What DbExecuteWrite and DbDeleteAllInBatches share: `write` runs the write's statements
// inside a transaction and gives the rows they changed, or nothing when one of them failed.
bool ExecuteInTransaction(DbHandle connection,
                          const std::function<std::optional<std::int64_t>(MYSQL*)>& write) {
    MYSQL* mysql = OpenClient(connection);
    if (mysql == nullptr) {
        return false;
    }
    // The transaction may start on a connection the library re-opens; nothing inside it may,
    // or the write would run alone, committed at once, however its answer fared.
    if (!DbExecute(connection, "START TRANSACTION")) {
        return false;
    }
    SetReconnect(mysql, false);
    const std::optional<std::int64_t> count = write(mysql);
    // A write or a commit without an answer (the connection lost, the wait given up) is not
    // committed by this connection again: the server rolls back what a client that has gone left
    // open. One the server refused, the write or the commit, would stay open and be committed by
    // the next START TRANSACTION: it is rolled back here, on the same connection or not at all.
    const bool done = count && DbExecute(connection, "COMMIT");
    if (!done) {
        DbExecute(connection, "ROLLBACK");
    }
    SetReconnect(mysql, true);
    connection->lastFailed = !done;
    connection->writeCount = done ? *count : -1;
    return done;
}

}  // namespace

bool DbExecuteWrite(DbHandle connection, const std::string& statement) {
    return ExecuteInTransaction(connection, [&](MYSQL* mysql) -> std::optional<std::int64_t> {
        if (!DbExecute(connection, statement)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(mysql_affected_rows(mysql));
    });
}

bool DbDeleteAllInBatches(DbHandle connection,
                          const std::function<std::string(const std::string& fromId)>& deleteFrom,
                          const std::function<std::string(const std::string& fromId)>& firstIdFrom,
                          std::int64_t batch) {
    if (batch <= 0) {
        return false;
    }
    return ExecuteInTransaction(connection, [&](MYSQL* mysql) -> std::optional<std::int64_t> {
        std::int64_t total = 0;
        std::string from;
        for (;;) {
            if (!DbExecute(connection, deleteFrom(from))) {
                return std::nullopt;
            }
            const auto deleted = static_cast<std::int64_t>(mysql_affected_rows(mysql));
            total += deleted;
            if (deleted < batch) {
                return total;
            }
            // The next batch starts at the lowest id left, rather than passing again over every
            // row this transaction has deleted so far, page by page.
            if (!DbExecute(connection, firstIdFrom(from))) {
                return std::nullopt;
            }
            DbResultHandle result = DbStoreResult(connection);
            DbFirstRow(result);
            std::string low;
            DbReadText(result, "low", low);
            DbFreeResult(result);
            if (!low.empty()) {
                from = low;
            }
        }
    });
}

DbResultHandle DbStoreResult(DbHandle connection) {
    MYSQL* mysql = OpenClient(connection);
    if (mysql == nullptr || connection->lastFailed) {
        return nullptr;
    }
    connection->resultPending = false;
    return mysql_store_result(mysql);
}

void DbFreeResult(DbResultHandle result) {
    if (result != nullptr) {
        mysql_free_result(result);
        if (RecordSet == result) {
            RecordSet = nullptr;
        }
    }
}

std::uint64_t DbRowCount(DbResultHandle result) {
    return result != nullptr ? mysql_num_rows(result) : 0;
}

bool DbFirstRow(DbResultHandle result) {
    if (result == nullptr) {
        return false;
    }
    mysql_data_seek(result, 0);
    return true;
}

bool DbNextRow(DbResultHandle result) {
    return result != nullptr && mysql_fetch_row(result) != nullptr;
}

bool DbReadText(DbResultHandle result, const std::string& name, std::string& value) {
    std::string text;
    bool isNull = false;
    if (!ReadCell(result, name, &text, &isNull)) {
        return false;
    }
    value = std::move(text);
    return true;
}

bool DbReadInt(DbResultHandle result, const std::string& name, std::int32_t& value) {
    std::string text;
    bool isNull = false;
    if (!ReadCell(result, name, &text, &isNull)) {
        return false;
    }
    value = isNull ? 0 : ReadLeadingInteger(text);
    return true;
}

std::int64_t DbAffectedRows(DbHandle connection) {
    MYSQL* mysql = OpenClient(connection);
    if (mysql == nullptr) {
        return 0;
    }
    if (connection->lastFailed) {
        return -1;
    }
    if (connection->writeCount) {
        return *connection->writeCount;
    }
    return static_cast<std::int64_t>(mysql_affected_rows(mysql));
}

void DbReadResult(const std::function<void(std::uint64_t rows)>& start,
                  const std::function<void()>& readRow) {
    RecordSet = DbStoreResult(DbConnection);
    DbFirstRow(RecordSet);
    const std::uint64_t rows = DbRowCount(RecordSet);
    if (start) {
        start(rows);
    }
    for (std::uint64_t i = 0; i < rows; ++i) {
        readRow();
        DbNextRow(RecordSet);
    }
    DbFreeResult(RecordSet);
}

std::int32_t QueryCount(const std::string& statement) {
    DbExecute(DbConnection, StmtSetNames());
    DbExecute(DbConnection, statement);
    std::int32_t result = 0;
    DbReadResult(nullptr, [&result] { DbReadInt(RecordSet, "ceshi", result); });
    return result;
}

bool DbAppendLiteralBody(DbHandle connection, const std::string& value, std::string& out) {
    MYSQL* mysql = OpenClient(connection);
    if (mysql == nullptr) {
        return false;
    }
    std::string escaped(value.size() * 2 + 1, '\0');
    const unsigned long length = mysql_real_escape_string(mysql, escaped.data(), value.data(),
                                                          static_cast<unsigned long>(value.size()));
    if (length == static_cast<unsigned long>(-1)) {
        return false;
    }
    out.append(escaped.data(), length);
    return true;
}
