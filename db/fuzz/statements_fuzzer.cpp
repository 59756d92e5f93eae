// The statement builders' escaping against the real server. Every value a builder splices into
// a statement must reach its column byte for byte and change nothing else; a value the GBK
// connection cannot carry must be refused by the server and change nothing at all.
//
// Input layout: byte 0 chooses the statement (bit 7: update, else insert) and the column the
// value goes to; the rest is the value. The program's own GBK connection (DbOpen, as the
// program opens it) builds and runs the statement; the administrator, over the socket, reads the
// table back in hexadecimal and puts it back as it was. Any other outcome aborts.
//
// It needs the server the tests use: ACCOUNTS_TEST_DB_PORT (TCP on 127.0.0.1, for the program's
// account) and ACCOUNTS_TEST_DB_SOCKET (the administrator) with db/schema.sql loaded. It works in a
// database of its own, statements_fuzz, made afresh from ceshi1's r_info at start. scripts/fuzz
// starts such a server for it.

#include <mysql.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "db/db.h"
#include "db/statements.h"

namespace {

constexpr const char* kDatabase = "statements_fuzz";
// ER_TRUNCATED_WRONG_VALUE_FOR_FIELD ("Incorrect string value") and ER_DATA_TOO_LONG: the
// only refusals a value may cause.
constexpr int kIncorrectString = 1366;
constexpr int kDataTooLong = 1406;
constexpr std::size_t kOwnerCharacters = 64;  // r_user VARCHAR(64)

// The rows every input starts from; row 3 is the one updates change. Fixed values of the
// columns a statement does not take from the input.
const char* const kSetup =
    "insert into statements_fuzz.r_info(r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,"
    "r_remar) values ('admin','C1','S1','N1','P1','T1','2001-01-01','R1'),"
    "('admin',x'955c',x'5c27','''','\\\\',x'00','2002-02-02','x'),"
    "('fuzz','target','s','n','p','t','2003-03-03','r')";
const char* const kUpdatedId = "3";
const char* const kRestoreUpdated =
    "update statements_fuzz.r_info set r_user='fuzz',r_type='target',r_type1='s',r_name='n',"
    "r_pass='p',r_trat='t',r_date='2003-03-03',r_remar='r' where r_id=3";
const char* const kSnapshot =
    "select r_id, concat_ws(',', ifnull(hex(r_user),'-'), ifnull(hex(r_type),'-'), "
    "ifnull(hex(r_type1),'-'), ifnull(hex(r_name),'-'), ifnull(hex(r_pass),'-'), "
    "ifnull(hex(r_trat),'-'), ifnull(r_date,'-'), ifnull(hex(r_remar),'-')) "
    "from statements_fuzz.r_info order by r_id";

using Table = std::map<long long, std::string>;  // r_id -> its columns, hexadecimal

MYSQL* Root = nullptr;
Table Initial;

[[noreturn]] void Fail(const std::string& what, const std::string& statement = "") {
    std::fprintf(stderr, "statements_fuzzer: %s\n", what.c_str());
    if (!statement.empty()) {
        std::fprintf(stderr, "  statement (%zu bytes): ", statement.size());
        for (const unsigned char c : statement) {
            std::fprintf(stderr, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02x", c);
        }
        std::fprintf(stderr, "\n");
    }
    std::abort();
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

void RunAsRoot(const std::string& statement) {
    if (mysql_real_query(Root, statement.data(), statement.size()) != 0) {
        Fail(std::string("root could not run a statement: ") + mysql_error(Root), statement);
    }
    while (true) {
        if (MYSQL_RES* result = mysql_store_result(Root)) mysql_free_result(result);
        if (mysql_next_result(Root) != 0) break;
    }
}

Table ReadTable() {
    if (mysql_real_query(Root, kSnapshot, std::char_traits<char>::length(kSnapshot)) != 0) {
        Fail(std::string("root could not read the table: ") + mysql_error(Root));
    }
    MYSQL_RES* result = mysql_store_result(Root);
    Table table;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        table[std::atoll(row[0])] = row[1];
    }
    mysql_free_result(result);
    return table;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        Fail(std::string(name) + " is not set: run this through scripts/fuzz statements");
    }
    return value;
}

// Structural GBK, as the server's gbk character set takes it: bytes below 0x80 stand alone; a
// lead byte 0x81..0xFE takes one trail byte 0x40..0x7E or 0x80..0xFE; nothing else is GBK.
// (All 23,940 such pairs round-trip on this server.) Counts the characters, and the bytes of
// the first `limit` of them.
bool IsGbk(const std::string& text, std::size_t limit, std::size_t* characters,
           std::size_t* limitBytes) {
    *characters = 0;
    *limitBytes = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (*characters == limit) *limitBytes = i;
        ++*characters;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) continue;
        if (c == 0x80 || c == 0xFF || i + 1 == text.size()) return false;
        const auto t = static_cast<unsigned char>(text[++i]);
        if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
    }
    return true;
}

// Coverage hints: the escaping happens inside the client library, which is not instrumented,
// so the pairs of byte classes a value holds (a lead byte before a backslash or a quote, say)
// are made visible to the fuzzer as calls of distinct functions. The classes follow the GBK
// grammar and the library's escapes: the backslash (also a trail byte), the other escaped
// bytes, other trail bytes below 0x80, other bytes below 0x80, lead and trail bytes from 0x81,
// and the bytes no GBK text holds.
constexpr int kByteClasses = 6;

int ByteClass(unsigned char c) {
    switch (c) {
        case '\\':
            return 0;
        case 0x00:
        case '\n':
        case '\r':
        case 0x1A:
        case '\'':
        case '"':
            return 1;
        case 0x80:
        case 0xFF:
            return 5;
        default:
            return c >= 0x81 ? 4 : (c >= 0x40 && c != 0x7F) ? 2 : 3;
    }
}

template <int Pair>
void NotePair() {
    static volatile int seen;
    seen = seen + 1;
}

template <std::size_t... Pairs>
constexpr std::array<void (*)(), sizeof...(Pairs)> MakePairNotes(std::index_sequence<Pairs...>) {
    return {&NotePair<static_cast<int>(Pairs)>...};
}

constexpr auto kPairNotes = MakePairNotes(std::make_index_sequence<kByteClasses * kByteClasses>());

void NoteShape(const std::string& value) {
    for (std::size_t i = 1; i < value.size(); ++i) {
        const int before = ByteClass(static_cast<unsigned char>(value[i - 1]));
        const int at = ByteClass(static_cast<unsigned char>(value[i]));
        kPairNotes[static_cast<std::size_t>(before * kByteClasses + at)]();
    }
}

// The error code of the program connection's last statement, as the server reports it.
int LastErrorCode() {
    DbExecute(DbConnection, "show errors");
    const DbResultHandle result = DbStoreResult(DbConnection);
    std::int32_t code = 0;
    if (!DbFirstRow(result) || !DbReadInt(result, "Code", code)) code = 0;
    DbFreeResult(result);
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string socket = Environment("ACCOUNTS_TEST_DB_SOCKET");
    const int port = std::atoi(Environment("ACCOUNTS_TEST_DB_PORT").c_str());
    Root = mysql_init(nullptr);
    mysql_options(Root, MYSQL_SET_CHARSET_NAME, "gbk");
    // The server's administrator is the OS user who installed it, over the socket only.
    const passwd* administrator = getpwuid(geteuid());
    if (administrator == nullptr ||
        mysql_real_connect(Root, "localhost", administrator->pw_name, nullptr, nullptr, 0,
                           socket.c_str(), CLIENT_MULTI_STATEMENTS) == nullptr) {
        Fail(std::string("cannot reach the server as its administrator: ") + mysql_error(Root));
    }
    RunAsRoot(std::string("drop database if exists ") + kDatabase + ";create database " +
              kDatabase + " character set gbk collate gbk_bin;create table " + kDatabase +
              ".r_info like ceshi1.r_info;grant select, insert, update, delete on " + kDatabase +
              ".r_info to 'kobrit'@'127.0.0.1';" + kSetup);
    Initial = ReadTable();
    DbConnection = DbOpen("127.0.0.1", "kobrit", "kobrit", kDatabase, port);
    if (DbConnection == nullptr) Fail("the program's account cannot connect");
    // Registered after the data layer's first use, so it runs before its statics go.
    std::atexit([] {
        DbClose(DbConnection);
        mysql_close(Root);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool update = (data[0] & 0x80) != 0;
    const std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);
    NoteShape(value);

    // The columns in the order ReadTable writes them; the date (6) never takes the value.
    int column = 0;
    std::array<std::string, 8> fixed = {"fuzz", "target", "s", "n", "p", "t", "", "r"};
    std::string statement;
    if (update) {
        column = 1 + (data[0] & 0x7F) % 6;
        if (column == 6) column = 7;
        std::array<std::string, 8> v = fixed;
        v[static_cast<std::size_t>(column)] = value;
        statement =
            StmtUpdateRecord(v[1], v[2], v[3], v[4], v[5], "2003-03-03", v[7], "fuzz", kUpdatedId);
    } else {
        column = (data[0] & 0x7F) % 7;
        if (column == 6) column = 7;
        fixed = {"fuzzed", "C", "S", "N", "P", "T", "", "R"};
        std::array<std::string, 8> v = fixed;
        v[static_cast<std::size_t>(column)] = value;
        statement = StmtInsertRecord(v[0], v[1], v[2], v[3], v[4], v[5], "2004-04-04", v[7]);
    }
    if (statement.empty()) Fail("a builder refused a value on an open connection");

    DbExecute(DbConnection, StmtSetNames());
    const bool ran = DbExecute(DbConnection, statement);
    const std::int64_t affected = DbAffectedRows(DbConnection);
    const int error = ran ? 0 : LastErrorCode();
    const Table after = ReadTable();

    // Only the owner column is short enough to overflow. White space past its end (the bytes
    // 09..0D and 20, as the server's gbk character set classes them) is cut off with a note,
    // never refused; anything else past it is refused. For a value that is no GBK the
    // server may count its characters either way, so both refusals are right then.
    std::size_t characters = 0;
    std::size_t fitting = 0;
    const bool gbk = IsGbk(value, kOwnerCharacters, &characters, &fitting);
    std::string stored = value;
    bool tooLong = false;
    if (column == 0 && characters > kOwnerCharacters) {
        tooLong = value.find_first_not_of(" \t\n\v\f\r", fitting) != std::string::npos;
        stored = value.substr(0, fitting);
    }
    const bool mayBeTooLong = column == 0 && value.size() > kOwnerCharacters;

    if (!ran) {
        const bool refusedRightly =
            gbk ? tooLong && error == kDataTooLong
                : error == kIncorrectString || (mayBeTooLong && error == kDataTooLong);
        if (!refusedRightly) {
            Fail("the server refused the statement with error " + std::to_string(error) +
                     (gbk ? " although the value is GBK" : "") +
                     (tooLong ? " (the value is too long)" : ""),
                 statement);
        }
        if (after != Initial) Fail("a refused statement changed the table", statement);
        return 0;
    }
    if (!gbk || tooLong) {
        Fail(std::string("the server took a value it must refuse (") +
                 (gbk ? "too long" : "not GBK") + ")",
             statement);
    }

    // What the one changed row must hold now, column by column, as ReadTable writes it.
    std::string row;
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        if (i > 0) row += ',';
        if (i == 6) {
            row += update ? "2003-03-03" : "2004-04-04";
        } else {
            row += Hex(static_cast<int>(i) == column ? stored : fixed[i]);
        }
    }

    Table wanted = Initial;
    if (update) {
        if (affected != 0 && affected != 1) {
            Fail("an update changed " + std::to_string(affected) + " rows", statement);
        }
        wanted[std::atoll(kUpdatedId)] = row;
        if (after != wanted) Fail("the update did not change exactly its one column", statement);
        RunAsRoot(kRestoreUpdated);
    } else {
        if (affected != 1) Fail("an insert wrote " + std::to_string(affected) + " rows", statement);
        if (after.size() != Initial.size() + 1 ||
            after.rbegin()->first <= Initial.rbegin()->first) {
            Fail("an insert did not add exactly one row", statement);
        }
        const long long id = after.rbegin()->first;
        wanted[id] = row;
        if (after != wanted) Fail("the inserted row is not the value as given", statement);
        RunAsRoot("delete from statements_fuzz.r_info where r_id=" + std::to_string(id));
    }
    return 0;
}
