// Every action of the main window and the editor, each at 1000, 10,000, 100,000 and 1,000,000
// records in r_info, with the statements the program sends (its own handlers, on an offscreen
// display) against the private server of scripts/bench: the start to ready, each filter, the
// editor opened on a listed record, a save with the list refresh after it, a deletion with its
// refresh. The table is grown between the sizes (scale_records.h says what it holds).
//
// Each benchmark checks that it did the real work, and fails instead of reporting a time when
// it did not: the combo boxes list the companies and servers in the order of their first
// records, every list holds exactly the rows of its statement ordered by r_id with every field
// as stored and both enciphered fields deciphered, the editor shows its record, the save and
// the deletion changed the database.
//
// Besides the time, each reports the rows the server read for one action (its handler read
// counters on the program's own connection), which does not depend on the machine's load.
// At the end a table, action by size, and as its last line the worst growth of an action:
// "scale: worst ratio R at 1e5, R at 1e6", the time at 1e5 and at 1e6 over the time at 1e3.
//
//   accounts_scale_bench [--narrow] [Google Benchmark arguments]
// --narrow measures a narrower table instead: company and server VARCHAR(255), which the
// indexes then hold whole (see the README).

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "app/main_window.h"
#include "bench/bench_failure.h"
#include "bench/gbk_bytes.h"
#include "bench/scale_records.h"
#include "cipher/field_cipher.h"
#include "db/db.h"
#include "editor/editor_window.h"
#include "list/account_list.h"
#include "testsupport/gui.h"
#include "ui/date_box.h"
#include "ui/gbk_text.h"

namespace {

using scalerecords::MainCompany;
using scalerecords::MainServer;

constexpr int kSizes[] = {1000, 10000, 100000, 1000000};
constexpr int kLoadChunk = 100000;
constexpr int kListedRows = 100;
// The row of a list that the editor and the deletion work on.
constexpr int kEditedRow = 10;

bool narrow = false;

testsupport::AdminSession& Admin() {
    static testsupport::AdminSession admin;
    return admin;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void AdminRun(const std::string& statements) {
    if (!Admin().Run(statements)) {
        std::fprintf(stderr, "scale: cannot load the records: %s\n", Admin().Error().c_str());
        std::exit(1);
    }
}

// ceshi1.r_info holds records 1 to `count` (scale_records.h), and the server's statistics of
// the table are fresh, as the server keeps them by itself after large changes.
void EnsureRecords(int count) {
    static int loaded = -1;
    if (loaded == count) {
        return;
    }
    if (loaded < 0) {
        // The server's default buffer pool, as an installed server has it; scripts/bench's
        // private server starts with a small one.
        AdminRun("set global innodb_buffer_pool_size = 134217728;" +
                 scalerecords::SetUpStatements());
        AdminRun("truncate table ceshi1.r_info");
        if (narrow) {
            // Company and server as the indexes can hold them whole.
            AdminRun(
                "alter table ceshi1.r_info modify r_type varchar(255), "
                "modify r_type1 varchar(255)");
        }
        loaded = 0;
    }
    if (loaded > count) {
        AdminRun("truncate table ceshi1.r_info");
        loaded = 0;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int first = loaded + 1; first <= count; first += kLoadChunk) {
        AdminRun(scalerecords::InsertStatement(first, std::min(count, first + kLoadChunk - 1)));
    }
    AdminRun("analyze table ceshi1.r_info");
    std::fprintf(stderr, "scale: %d records in r_info (%d added in %.1f s)\n", count,
                 count - loaded, SecondsSince(start));
    loaded = count;
}

std::string Quoted(const QString& text) {
    const std::string gbk = benchgbk::Gbk(text);
    std::string escaped(gbk.size() * 2 + 1, '\0');
    escaped.resize(Admin().Escape(gbk, escaped.data()));
    return "'" + escaped + "'";
}

// The administrator's records that `condition` selects, at most a list's page, in the order of
// r_id: the rows each list must show.
struct StoredRecord {
    QString id, company, server, account, date, remark;
};
std::vector<StoredRecord> ExpectedRows(const std::string& condition) {
    std::vector<StoredRecord> rows;
    for (const std::string& line : Admin().Column(
             "select concat_ws(0x01,r_id,r_type,r_type1,r_name,r_date,r_remar) from ceshi1.r_info "
             "where r_user='admin' and " +
             condition + " order by r_id limit 100")) {
        QStringList fields;
        std::size_t start = 0;
        for (std::size_t end; (end = line.find('\x01', start)) != std::string::npos;
             start = end + 1) {
            fields << FromGbk(line.substr(start, end - start));
        }
        fields << FromGbk(line.substr(start));
        rows.push_back({fields.value(0), fields.value(1), fields.value(2), fields.value(3),
                        fields.value(4), fields.value(5)});
    }
    return rows;
}

// The companies of the administrator, or the servers of the main company, in the order of
// their first records: what the combo boxes list after their first item.
QStringList ExpectedItems(const char* column, const std::string& condition) {
    QStringList items;
    for (const std::string& item :
         Admin().Column(std::string("select ") + column + " from ceshi1.r_info where " + condition +
                        " group by " + column + " order by min(r_id)")) {
        items << FromGbk(item);
    }
    return items;
}
QStringList ExpectedCompanies() { return ExpectedItems("r_type", "r_user='admin'"); }
QStringList ExpectedServers() {
    return ExpectedItems("r_type1", "r_user='admin' and r_type=" + Quoted(MainCompany()));
}

QString CellText(const QTableWidget* list, int row, int column) {
    const QTableWidgetItem* cell = list->item(row, column);
    return cell != nullptr ? cell->text() : QStringLiteral("<none>");
}

// Empty when the list shows exactly `expected`, numbered from 1, every field as stored and the
// two enciphered ones deciphered; `changedId` shows `changedPassword` instead of its own.
std::string ListError(const QTableWidget* list, const std::vector<StoredRecord>& expected,
                      const QString& changedId = {}, const QString& changedPassword = {}) {
    if (list->rowCount() != static_cast<int>(expected.size())) {
        return "the list has " + std::to_string(list->rowCount()) + " rows instead of " +
               std::to_string(expected.size());
    }
    for (int row = 0; row < list->rowCount(); ++row) {
        const StoredRecord& record = expected[static_cast<std::size_t>(row)];
        const int id = record.id.toInt();
        const QString password =
            record.id == changedId ? changedPassword : scalerecords::PasswordOf(id);
        const QString wanted[] = {
            QString::number(row + 1),    record.company, record.server, record.account, password,
            scalerecords::RegInfoOf(id), record.date,    record.remark, record.id};
        for (int column = 0; column <= kIdColumn; ++column) {
            if (CellText(list, row, column) != wanted[column]) {
                return "row " + std::to_string(row) + " column " + std::to_string(column) +
                       " shows " + CellText(list, row, column).toStdString() + " instead of " +
                       wanted[column].toStdString();
            }
        }
    }
    return {};
}

QStringList ItemsAfterFirst(const QComboBox* combo) {
    QStringList items;
    for (int i = 1; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

// Empty when a combo box lists `expected`: in that order, or with a narrow table (whose
// indexes give them in the order of the texts), in any order.
std::string ItemsError(QStringList items, QStringList expected, const char* what) {
    if (narrow) {
        items.sort();
        expected.sort();
    }
    if (items != expected) {
        return std::string("the ") + what +
               " are not listed as before: " + std::to_string(items.size()) + " items, first " +
               items.value(0).toStdString() + ", instead of " + std::to_string(expected.size()) +
               ", first " + expected.value(0).toStdString();
    }
    return {};
}

// The server's query count and the rows and index entries it read (the handler's reads, and
// the index entries it looked at and turned down within the index), of one connection.
struct ServerWork {
    std::int64_t selects = 0;
    std::int64_t rowsRead = 0;
};
ServerWork operator-(const ServerWork& a, const ServerWork& b) {
    return {a.selects - b.selects, a.rowsRead - b.rowsRead};
}
ServerWork& operator+=(ServerWork& a, const ServerWork& b) {
    a.selects += b.selects;
    a.rowsRead += b.rowsRead;
    return a;
}

// The counters of the connection's session so far, this query's own work partly in them.
ServerWork WorkSoFar(DbHandle connection) {
    DbExecute(connection,
              "select sum(if(variable_name='COM_SELECT',variable_value,0)) queries,"
              "sum(case when variable_name like 'HANDLER_READ%' or variable_name="
              "'HANDLER_ICP_ATTEMPTS' then variable_value when variable_name='HANDLER_ICP_MATCH' "
              "then -variable_value else 0 end) rows_read from "
              "information_schema.session_status");
    DbResultHandle result = DbStoreResult(connection);
    DbFirstRow(result);
    std::string selects;
    std::string reads;
    DbReadText(result, "queries", selects);
    DbReadText(result, "rows_read", reads);
    DbFreeResult(result);
    return {std::atoll(selects.c_str()), std::atoll(reads.c_str())};
}

// What the first count on a connection that has done nothing else reads: what a count on the
// connection of a window just started holds besides the start's own work.
ServerWork FirstCountOnly() {
    static const ServerWork only = [] {
        DbHandle fresh = testsupport::OpenAsProgram();
        const ServerWork first = WorkSoFar(fresh);
        DbClose(fresh);
        return first;
    }();
    return only;
}

// Counts what the program's connection has the server do from its creation to Since(), less
// the counting's own work.
class WorkMeter {
  public:
    explicit WorkMeter(DbHandle connection) : connection_(connection) {
        const ServerWork first = WorkSoFar(connection_);
        own_ = WorkSoFar(connection_) - first;
        start_ = WorkSoFar(connection_);
    }
    ServerWork Since() { return WorkSoFar(connection_) - start_ - own_; }

  private:
    DbHandle connection_;
    ServerWork own_;
    ServerWork start_;
};

// The checks of one benchmark: the first failure ends it.
bool Check(benchmark::State& state, const std::string& error) {
    if (!error.empty()) {
        FailBenchmark(state, error);
        return false;
    }
    return true;
}

// The rows the server read for the actions, and, unless the benchmark has already failed, the
// check that each action ran `selectsPerAction` queries.
bool Report(benchmark::State& state, const ServerWork& work, int selectsPerAction) {
    state.counters["rows_read"] =
        benchmark::Counter(static_cast<double>(work.rowsRead), benchmark::Counter::kAvgIterations);
    if (state.error_occurred()) {
        return false;
    }
    const std::int64_t expected = state.iterations() * selectsPerAction;
    return Check(state, work.selects == expected
                            ? std::string()
                            : "the actions ran " + std::to_string(work.selects) +
                                  " queries instead of " + std::to_string(expected));
}

void CloseWindow(MainWindow* window) {
    testsupport::DestroyWindow(window);
    DbConnection = nullptr;
}

void BM_StartUpToReady(benchmark::State& state) {
    EnsureRecords(static_cast<int>(state.range(0)));
    const QStringList companies = ExpectedCompanies();
    testsupport::MessageRecorder messages;
    ServerWork work;
    for (auto _ : state) {
        auto* window = new MainWindow(testsupport::ToTestServer());
        window->Start();
        state.PauseTiming();
        const std::string error = DbConnection == nullptr || !messages.shown.empty()
                                      ? "the start did not get to ready"
                                      : ItemsError(ItemsAfterFirst(window->findChild<QComboBox*>(
                                                       QStringLiteral("组合框_科技公司"))),
                                                   companies, "companies");
        if (error.empty()) {
            // The connection is the start's own: all it has done is the start's work.
            work += WorkSoFar(DbConnection) - FirstCountOnly();
        }
        CloseWindow(window);
        state.ResumeTiming();
        if (!Check(state, error)) {
            break;
        }
    }
    // The sign-in's count and the companies.
    Report(state, work, 2);
}

// A main window on the records, signed in and shown offscreen, with messages recorded.
class ScaleWindow {
  public:
    explicit ScaleWindow(benchmark::State& state) {
        EnsureRecords(static_cast<int>(state.range(0)));
        window_ = new MainWindow(testsupport::ToTestServer());
        window_->show();
        window_->Start();
        companies = window_->findChild<QComboBox*>(QStringLiteral("组合框_科技公司"));
        servers = window_->findChild<QComboBox*>(QStringLiteral("组合框_服务器"));
        startDate = window_->findChild<DateBox*>(QStringLiteral("日期框_开始日期"));
        endDate = window_->findChild<DateBox*>(QStringLiteral("日期框_结束日期"));
        list = window_->findChild<QTableWidget*>(QStringLiteral("超级列表框_信息管理"));
        deleteItem = window_->findChild<QAction*>(QStringLiteral("删除选中"));
    }
    ~ScaleWindow() {
        CloseEditor();
        CloseWindow(window_);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ScaleWindow(const ScaleWindow&) = delete;
    ScaleWindow& operator=(const ScaleWindow&) = delete;

    // The user picks an item of a combo box's list, as the window hears it.
    static void Pick(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    void PickCompany(const QString& company) { Pick(companies, companies->findText(company)); }
    void PickServer(const QString& server) { Pick(servers, servers->findText(server)); }
    // The user changes the end date, the start date set before.
    void PickDates(const QDate& start, const QDate& end) {
        startDate->setDate(start);
        endDate->setDate(end);
        emit endDate->dateChangedByUser(end);
    }

    testsupport::MessageRecorder messages;
    QComboBox* companies = nullptr;
    QComboBox* servers = nullptr;
    DateBox* startDate = nullptr;
    DateBox* endDate = nullptr;
    QTableWidget* list = nullptr;
    QAction* deleteItem = nullptr;

  private:
    MainWindow* window_ = nullptr;
};

std::string OfMainCompany() { return "r_type=" + Quoted(MainCompany()); }
std::string OfMainServer() { return OfMainCompany() + " and r_type1=" + Quoted(MainServer()); }

// One list action repeated: `act` is the user's action, `selectsPerAction` the queries it runs
// (the list statement, and the server combo's when it refills it), `condition` what the list
// then holds.
template <typename Act>
void RunListAction(benchmark::State& state, ScaleWindow& main, Act act, int selectsPerAction,
                   const std::string& condition) {
    const std::vector<StoredRecord> expected = ExpectedRows(condition);
    WorkMeter meter(DbConnection);
    for (auto _ : state) {
        act();
    }
    const ServerWork work = meter.Since();
    Report(state, work, selectsPerAction) && Check(state, ListError(main.list, expected));
}

void BM_ListAll(benchmark::State& state) {
    ScaleWindow main(state);
    RunListAction(
        state, main, [&] { ScaleWindow::Pick(main.companies, 0); }, 1, "1");
}

void BM_ListCompany(benchmark::State& state) {
    ScaleWindow main(state);
    RunListAction(
        state, main, [&] { main.PickCompany(MainCompany()); }, 2, OfMainCompany());
    Check(state, ItemsError(ItemsAfterFirst(main.servers), ExpectedServers(), "servers"));
}

void BM_ListCompanyServer(benchmark::State& state) {
    ScaleWindow main(state);
    main.PickCompany(MainCompany());
    RunListAction(
        state, main, [&] { main.PickServer(MainServer()); }, 1, OfMainServer());
}

// "全部" and then a server: the company text "全部" with that server, which lists nothing.
void BM_ListServerOfAll(benchmark::State& state) {
    ScaleWindow main(state);
    main.PickCompany(MainCompany());
    ScaleWindow::Pick(main.companies, 0);
    RunListAction(
        state, main, [&] { main.PickServer(MainServer()); }, 1, "0");
}

void BM_ListDateRange(benchmark::State& state) {
    ScaleWindow main(state);
    RunListAction(
        state, main, [&] { main.PickDates(QDate(2004, 1, 1), QDate(2009, 12, 31)); }, 1,
        "r_date between '2004-01-01' and '2009-12-31'");
}

void BM_ListDateRangeOfNone(benchmark::State& state) {
    ScaleWindow main(state);
    RunListAction(
        state, main, [&] { main.PickDates(QDate(1990, 1, 1), QDate(1990, 12, 31)); }, 1, "0");
}

void DoubleClickRow(QTableWidget* list, int row) {
    const QPoint place = list->visualRect(list->model()->index(row, kAccountColumn)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, place);
}

// Empty when the open editor shows the record of `row` of the list for changing.
std::string EditorError(const QTableWidget* list, int row, const QStringList& companies,
                        const QStringList& servers) {
    EditorWindow* editor = OpenEditor();
    if (editor == nullptr) {
        return "no editor opened";
    }
    const auto combo = [editor](const char* name) {
        return editor->findChild<QComboBox*>(QString::fromUtf8(name));
    };
    const QString shown[] = {
        combo("组合框_科技公司")->currentText(),
        combo("组合框_服务器")->currentText(),
        editor->findChild<QLineEdit*>(QStringLiteral("编辑框_账号"))->text(),
        editor->findChild<QLineEdit*>(QStringLiteral("编辑框_密码"))->text(),
    };
    const QString wanted[] = {
        CellText(list, row, kCompanyColumn), CellText(list, row, kServerColumn),
        CellText(list, row, kAccountColumn), CellText(list, row, kPasswordColumn)};
    for (std::size_t i = 0; i < std::size(shown); ++i) {
        if (shown[i] != wanted[i] || wanted[i].isEmpty()) {
            return "the editor shows " + shown[i].toStdString() + " instead of " +
                   wanted[i].toStdString();
        }
    }
    if (editor->Opening().recordId != benchgbk::Gbk(CellText(list, row, kIdColumn))) {
        return "the editor is not on the record of its row";
    }
    // The editor's boxes list the companies and the servers alone, with no first item.
    const auto items = [&combo](const char* name) {
        QStringList texts;
        for (int i = 0; i < combo(name)->count(); ++i) {
            texts << combo(name)->itemText(i);
        }
        return texts;
    };
    const std::string error = ItemsError(items("组合框_科技公司"), companies, "editor's companies");
    return error.empty() ? ItemsError(items("组合框_服务器"), servers, "editor's servers") : error;
}

void BM_OpenEditorForEdit(benchmark::State& state) {
    ScaleWindow main(state);
    main.PickCompany(MainCompany());
    const QStringList companies = ExpectedCompanies();
    const QStringList servers = ExpectedServers();
    main.list->selectRow(kEditedRow);
    WorkMeter meter(DbConnection);
    for (auto _ : state) {
        DoubleClickRow(main.list, kEditedRow);
        state.PauseTiming();
        const std::string error = EditorError(main.list, kEditedRow, companies, servers);
        CloseEditor();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        if (!Check(state, error)) {
            break;
        }
    }
    const ServerWork work = meter.Since();
    Report(state, work, 2);
}

void BM_SaveEditedRecordAndRefresh(benchmark::State& state) {
    ScaleWindow main(state);
    main.PickCompany(MainCompany());
    const std::vector<StoredRecord> expected = ExpectedRows(OfMainCompany());
    const QString id = CellText(main.list, kEditedRow, kIdColumn);
    const std::string storedBefore =
        Admin().Scalar("select r_pass from ceshi1.r_info where r_id=" + benchgbk::Gbk(id));
    ServerWork work;
    int saves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        main.list->selectRow(kEditedRow);
        DoubleClickRow(main.list, kEditedRow);
        EditorWindow* editor = OpenEditor();
        const QString password = QStringLiteral("新密码%1").arg(++saves);
        std::string error = editor == nullptr ? "no editor opened" : "";
        if (error.empty()) {
            editor->findChild<QLineEdit*>(QStringLiteral("编辑框_密码"))->setText(password);
            auto* confirm = editor->findChild<QPushButton*>(QStringLiteral("按钮_确定"));
            WorkMeter meter(DbConnection);
            state.ResumeTiming();
            QTest::mouseClick(confirm, Qt::LeftButton);
            state.PauseTiming();
            work += meter.Since();
            if (main.messages.shown.empty() ||
                main.messages.shown.back() != QStringLiteral("修改信息成功！")) {
                error = "the save did not succeed";
            } else if (OpenEditor() != nullptr) {
                error = "the editor stayed open";
            } else if (DecryptField(Admin().Scalar("select r_pass from ceshi1.r_info where r_id=" +
                                                   benchgbk::Gbk(id)),
                                    PasswordFieldKey) != benchgbk::Gbk(password)) {
                error = "the record was not changed";
            } else {
                error = ListError(main.list, expected, id, password);
            }
        }
        CloseEditor();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        if (!Check(state, error)) {
            break;
        }
    }
    // The record as it was, for the benchmarks after this one.
    Admin().Run("update ceshi1.r_info set r_pass='" + storedBefore +
                "' where r_id=" + benchgbk::Gbk(id));
    // The list statement and the server combo's.
    Report(state, work, 2);
}

void BM_DeleteRecordAndRefresh(benchmark::State& state) {
    ScaleWindow main(state);
    main.PickCompany(MainCompany());
    AdminRun(
        "drop table if exists scale_values.deleted;"
        "create table scale_values.deleted like ceshi1.r_info");
    ServerWork work;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = CellText(main.list, kEditedRow, kIdColumn);
        AdminRun("insert into scale_values.deleted select * from ceshi1.r_info where r_id=" +
                 benchgbk::Gbk(id));
        main.list->selectRow(kEditedRow);
        WorkMeter meter(DbConnection);
        state.ResumeTiming();
        main.deleteItem->trigger();
        state.PauseTiming();
        work += meter.Since();
        std::string error;
        if (main.messages.shown.empty() ||
            main.messages.shown.back() != QStringLiteral("删除信息成功！")) {
            error = "the deletion did not succeed";
        } else if (Admin().Count("select count(*) from ceshi1.r_info where r_id=" +
                                 benchgbk::Gbk(id)) != 0) {
            error = "the record is still there";
        } else {
            error = ListError(main.list, ExpectedRows(OfMainCompany()));
        }
        // The record back, in its place, and the list as before for the next deletion.
        AdminRun(
            "insert into ceshi1.r_info select * from scale_values.deleted;"
            "delete from scale_values.deleted");
        main.PickCompany(MainCompany());
        state.ResumeTiming();
        if (!Check(state, error)) {
            break;
        }
    }
    Report(state, work, 2);
}

struct Action {
    const char* name;   // the benchmark's
    const char* label;  // in the table
    void (*function)(benchmark::State&);
};

const Action kActions[] = {
    {"StartUpToReady", "start-up to ready", BM_StartUpToReady},
    {"ListAll", "全部: all records", BM_ListAll},
    {"ListCompany", "a company, 1/4 of the records", BM_ListCompany},
    {"ListCompanyServer", "a company and server", BM_ListCompanyServer},
    {"ListServerOfAll", "全部 and a server: none", BM_ListServerOfAll},
    {"ListDateRange", "dates, 6 years", BM_ListDateRange},
    {"ListDateRangeOfNone", "dates that find none", BM_ListDateRangeOfNone},
    {"OpenEditorForEdit", "editor opened for editing", BM_OpenEditorForEdit},
    {"SaveEditedRecordAndRefresh", "save and refresh", BM_SaveEditedRecordAndRefresh},
    {"DeleteRecordAndRefresh", "deletion and refresh", BM_DeleteRecordAndRefresh},
};

// `text` (UTF-8) and blanks after it to `columns` columns of a terminal, where a Chinese
// character takes two.
std::string Padded(const std::string& text, int columns) {
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++width;
        } else if (byte >= 0xe0) {  // the first byte of a three-byte character
            width += 2;
        }
    }
    return text + std::string(static_cast<std::size_t>(std::max(0, columns - width)), ' ');
}

// Console output as usual, and the table of all sizes at the end.
class ScaleReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // One figure per benchmark: the median of the repetitions when there are several.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median) {
                continue;
            }
            Cell& cell = cells_[run.run_name.function_name][std::stoi(run.run_name.args)];
            cell.failed = run.error_occurred;
            cell.milliseconds = run.GetAdjustedRealTime();
            const auto reads = run.counters.find("rows_read");
            cell.rowsRead = reads != run.counters.end() ? reads->second.value : -1;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nscale: milliseconds per action (rows the server read), by records in "
            "r_info%s\n",
            narrow ? ", company and server VARCHAR(255)" : "");
        std::printf("%s", Padded("action", 32).c_str());
        for (const int size : kSizes) {
            std::printf(" %20s", SizeName(size).c_str());
        }
        std::printf(" %8s %8s\n", "1e5/1e3", "1e6/1e3");
        double worst5 = 0;
        double worst6 = 0;
        for (const Action& action : kActions) {
            const auto found = cells_.find(std::string("scale/") + action.name);
            if (found == cells_.end()) {
                continue;
            }
            std::printf("%s", Padded(action.label, 32).c_str());
            for (const int size : kSizes) {
                const auto cell = found->second.find(size);
                if (cell == found->second.end()) {
                    std::printf(" %20s", "-");
                } else if (cell->second.failed) {
                    std::printf(" %20s", "FAILED");
                } else {
                    std::printf(" %9.2f (%8.0f)", cell->second.milliseconds, cell->second.rowsRead);
                }
            }
            const double ratio5 = Ratio(found->second, 100000);
            const double ratio6 = Ratio(found->second, 1000000);
            worst5 = std::max(worst5, ratio5);
            worst6 = std::max(worst6, ratio6);
            std::printf(" %8.2f %8.2f\n", ratio5, ratio6);
        }
        std::printf("scale: worst ratio %.2f at 1e5, %.2f at 1e6\n", worst5, worst6);
    }

  private:
    struct Cell {
        double milliseconds = 0;
        double rowsRead = 0;
        bool failed = false;
    };

    static std::string SizeName(int size) {
        int exponent = 0;
        for (int n = size; n >= 10; n /= 10) {
            ++exponent;
        }
        return "1e" + std::to_string(exponent);
    }
    // The time at `size` over the time at 1000, or 0 without both.
    static double Ratio(const std::map<int, Cell>& cells, int size) {
        const auto base = cells.find(1000);
        const auto at = cells.find(size);
        if (base == cells.end() || at == cells.end() || base->second.failed || at->second.failed ||
            base->second.milliseconds <= 0) {
            return 0;
        }
        return at->second.milliseconds / base->second.milliseconds;
    }

    std::map<std::string, std::map<int, Cell>> cells_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--narrow") == 0) {
            narrow = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    QApplication application(argc, argv);
    // Size by size, every action at one size before the table grows to the next.
    for (const int size : kSizes) {
        for (const Action& action : kActions) {
            benchmark::RegisterBenchmark((std::string("scale/") + action.name).c_str(),
                                         action.function)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    ScaleReporter reporter;
    return RunBenchmarks(argc, argv, &reporter);
}
