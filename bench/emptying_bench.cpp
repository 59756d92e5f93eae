// The two emptyings at 10^5 and 10^6 rows: the program's own, a click on its button (for the
// records DELETEs of 10,000 rows each, from the lowest id left, in one transaction, its commit
// and the restart of their ids; for the sign-ins one DELETE in a transaction); beside each, one
// DELETE of every row in the same kind of transaction, and the TRUNCATE TABLE they replace, run
// by the administrator (the program's account may not). Each with the server's buffer pool at 32
// MB, as the tests' and scripts/bench's throw-away servers have it, and at 128 MB, MariaDB's and
// MySQL's default and scripts/run's private server's.
//
// The program's emptying must succeed within its own limits, or the benchmark fails: the server
// gives up any statement after 20 s (max_statement_time, from the session settings), the program
// waits 30 s for an answer. It must also leave the table empty and, for the records, number the
// next one 1. The records are those of the scale benchmark (bench/scale_records.h), loaded before
// each emptying; the sign-ins are rows as the program adds them. Before each timed emptying the
// server has purged what the previous one left.
//
//   accounts_emptying_bench [Google Benchmark arguments]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "bench/bench_failure.h"
#include "bench/scale_records.h"
#include "db/db.h"
#include "testsupport/gui.h"

namespace {

constexpr int kLoadChunk = 100000;

testsupport::AdminSession& Admin() {
    static testsupport::AdminSession admin;
    return admin;
}

bool AdminRun(benchmark::State& state, const std::string& statements) {
    if (!Admin().Run(statements)) {
        FailBenchmark(state, "the administrator's statement failed: " + Admin().Error());
        return false;
    }
    return true;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The server's buffer pool at `megabytes`, resized while it runs.
bool SetBufferPool(benchmark::State& state, std::int64_t megabytes) {
    const std::string bytes = std::to_string(megabytes * 1024 * 1024);
    if (Admin().Scalar("select @@innodb_buffer_pool_size") == bytes) {
        return true;
    }
    if (!AdminRun(state, "set global innodb_buffer_pool_size = " + bytes)) {
        return false;
    }
    for (int i = 0; i < 600; ++i) {
        // The pool's pages, some of them the server's own, come within a tenth of the size.
        if (Admin().Count("select variable_value * @@innodb_page_size from "
                          "information_schema.global_status where "
                          "variable_name='INNODB_BUFFER_POOL_PAGES_TOTAL'") *
                10 >=
            megabytes * 1024 * 1024 * 9) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FailBenchmark(state, "the buffer pool was not resized");
    return false;
}

// Waits until the server has purged the rows the last emptying deleted, so that its work is
// not counted in the next one.
void WaitForPurge() {
    for (int i = 0; i < 1200; ++i) {
        if (Admin().Count("select count from information_schema.innodb_metrics where "
                          "name='trx_rseg_history_len'") < 100) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// `rows` records, ids 1 to `rows`, in a table emptied by TRUNCATE first.
bool LoadRecords(benchmark::State& state, int rows) {
    static bool values = false;
    if (!values && !AdminRun(state, scalerecords::SetUpStatements())) {
        return false;
    }
    values = true;
    if (!AdminRun(state, "truncate table ceshi1.r_info")) {
        return false;
    }
    for (int first = 1; first <= rows; first += kLoadChunk) {
        if (!AdminRun(state, scalerecords::InsertStatement(
                                 first, std::min(rows, first + kLoadChunk - 1)))) {
            return false;
        }
    }
    return AdminRun(state, "analyze table ceshi1.r_info");
}

// `rows` sign-ins of the administrator, one a second back from now.
bool LoadSignIns(benchmark::State& state, int rows) {
    return AdminRun(state,
                    "truncate table ceshi1.login_record;"
                    "insert into ceshi1.login_record(l_user,l_date) select 'admin', "
                    "now() - interval seq second from seq_1_to_" +
                        std::to_string(rows));
}

struct Table {
    const char* name;
    const char* button;
    const char* success;
    bool (*load)(benchmark::State&, int);
};

const Table kRecords{"r_info", "按钮_清空数据", "清空账号管理信息成功！", LoadRecords};
const Table kSignIns{"login_record", "按钮_清空数据1", "清空登录信息成功！", LoadSignIns};

// What the emptying left wrong, or nothing: the table must be empty and the next record
// numbered 1.
std::string EmptiedError(const Table& table) {
    const std::string qualified = std::string("ceshi1.") + table.name;
    if (Admin().Count("select count(*) from " + qualified) != 0) {
        return std::string(table.name) + " is not empty";
    }
    if (&table == &kRecords) {
        Admin().Run("insert into ceshi1.r_info(r_user) values('admin')");
        const std::string id = Admin().Scalar("select max(r_id) from ceshi1.r_info");
        Admin().Run("truncate table ceshi1.r_info");
        if (id != "1") {
            return "the next record is numbered " + id + ", not 1";
        }
    }
    return {};
}

// How one timed emptying went: `error` empty when it did its work; otherwise what went wrong,
// a fault that fails the run or, for the ways the program does not take, only reported.
struct Outcome {
    std::string error;
    bool fault = true;
};

// Before each timed emptying the table is loaded with the benchmark's rows, at the benchmark's
// buffer pool; `emptyOnce` empties it, sets the iteration's time and says how it went.
template <typename EmptyOnce>
void TimeEmptyings(benchmark::State& state, const Table& table, EmptyOnce emptyOnce) {
    const int rows = static_cast<int>(state.range(1));
    if (!SetBufferPool(state, state.range(0))) {
        return;
    }
    for (auto _ : state) {
        if (!table.load(state, rows)) {
            break;
        }
        const Outcome outcome = emptyOnce();
        if (!outcome.error.empty()) {
            if (outcome.fault) {
                FailBenchmark(state, outcome.error);
            } else {
                state.SkipWithError(outcome.error.c_str());
            }
            break;
        }
    }
}

// The user's click on the table's button in a main window signed in on the loaded table.
void BM_ProgramEmpties(benchmark::State& state, const Table& table) {
    testsupport::MessageRecorder messages;
    TimeEmptyings(state, table, [&] {
        auto* window = new MainWindow(testsupport::ToTestServer());
        window->Start();
        auto* button = window->findChild<QPushButton*>(QString::fromUtf8(table.button));
        WaitForPurge();
        messages.shown.clear();
        const auto start = std::chrono::steady_clock::now();
        button->click();
        const double seconds = SecondsSince(start);
        state.SetIterationTime(seconds);
        testsupport::DestroyWindow(window);
        DbConnection = nullptr;
        if (messages.shown != std::vector<QString>{QString::fromUtf8(table.success)}) {
            return Outcome{"the emptying failed after " + std::to_string(seconds) + " s: " +
                           (messages.shown.empty() ? std::string("no message")
                                                   : messages.shown.back().toStdString())};
        }
        return Outcome{EmptiedError(table)};
    });
}

// The same table emptied by one DELETE of every row in a transaction, on a connection of the
// program's, with its settings: what the emptying would be without its batches. Where that
// does not finish within the server's 20 s, it is reported, not counted as a fault.
void BM_OneDelete(benchmark::State& state, const Table& table) {
    TimeEmptyings(state, table, [&] {
        DbHandle program = testsupport::OpenAsProgram();
        WaitForPurge();
        const auto start = std::chrono::steady_clock::now();
        const bool done = DbExecuteWrite(program, std::string("DELETE FROM ") + table.name);
        const double seconds = SecondsSince(start);
        state.SetIterationTime(seconds);
        DbClose(program);
        return done ? Outcome{}
                    : Outcome{"one DELETE failed after " + std::to_string(seconds) + " s", false};
    });
}

// The same table emptied by TRUNCATE TABLE as the administrator.
void BM_Truncate(benchmark::State& state, const Table& table) {
    TimeEmptyings(state, table, [&] {
        WaitForPurge();
        const auto start = std::chrono::steady_clock::now();
        if (!Admin().Run(std::string("truncate table ceshi1.") + table.name)) {
            return Outcome{"the administrator's TRUNCATE failed: " + Admin().Error()};
        }
        state.SetIterationTime(SecondsSince(start));
        return Outcome{EmptiedError(table)};
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // Pool by pool, so that the server resizes its buffer pool once between them.
    for (const int pool : {32, 128}) {
        for (const Table* table : {&kRecords, &kSignIns}) {
            for (const int rows : {100000, 1000000}) {
                const struct {
                    const char* name;
                    void (*emptying)(benchmark::State&, const Table&);
                } ways[] = {{"emptying/", BM_ProgramEmpties},
                            {"one_delete/", BM_OneDelete},
                            {"truncate/", BM_Truncate}};
                for (const auto& way : ways) {
                    benchmark::RegisterBenchmark((way.name + std::string(table->name)).c_str(),
                                                 way.emptying, *table)
                        ->Args({pool, rows})
                        ->ArgNames({"pool_mb", "rows"})
                        ->Iterations(1)
                        ->Unit(benchmark::kMillisecond)
                        ->UseManualTime();
                }
            }
        }
    }
    return RunBenchmarks(argc, argv);
}
