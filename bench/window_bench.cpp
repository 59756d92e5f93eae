// The windows against the private server: from nothing to ready for work (the window, the
// connection, the sign-in with its digest, the company filter), a reload of a full list page
// (the query, the fill and the decryption pass of 200 fields), the editor opened on a listed
// record (its company and server boxes filled, its boxes prefilled from the row), and a save of
// that record with the list refresh after it.
//
// Each benchmark checks that it did the real work, and fails instead of reporting a time when
// it did not: the companies listed, 100 rows deciphered, the editor filled from its row, the
// record changed in the database.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <set>

#include "app/main_window.h"
#include "bench/bench_failure.h"
#include "bench/records.h"
#include "cipher/field_cipher.h"
#include "db/db.h"
#include "editor/editor_window.h"
#include "list/account_list.h"
#include "testsupport/gui.h"
#include "ui/gbk_text.h"

namespace {

using benchrecords::IndexOfAccount;
using benchrecords::kCompanyCount;
using benchrecords::Record;
using benchrecords::RecordAt;

constexpr int kListedRows = 100;
// A row the editor benchmarks open, within the list's visible part.
constexpr int kEditedRow = 10;

void ProvisionRecords(testsupport::AdminSession& admin) {
    testsupport::ResetAccountDatabase(admin);
    if (!admin.Run(benchrecords::InsertStatement())) {
        std::fprintf(stderr, "cannot provision the records: %s\n", admin.Error().c_str());
        std::exit(1);
    }
}

// SELECT statements the server has run, this count's own included.
std::int64_t SelectsRun(testsupport::AdminSession& admin) {
    return admin.Count(
        "select variable_value from information_schema.global_status "
        "where variable_name='COM_SELECT'");
}

// The record as the list and the editor should show it: the provisioned one, but for the
// password of `changedAccount` (if any), which a save changed to `changedPassword`.
Record ExpectedRecord(int index, const QString& changedAccount, const QString& changedPassword) {
    Record expected = RecordAt(index);
    if (expected.account == changedAccount) {
        expected.password = changedPassword;
    }
    return expected;
}

QString CellText(const QTableWidget* list, int row, int column) {
    const QTableWidgetItem* cell = list->item(row, column);
    return cell != nullptr ? cell->text() : QStringLiteral("<none>");
}

// Empty when the list shows `rows` rows, numbered from 1, each a different provisioned record
// with every field as the user reads it, the password and registration info deciphered. The
// record with `changedAccount`, if any, shows `changedPassword` instead of its own.
std::string ListedRowsError(const QTableWidget* list, int rows, const QString& changedAccount = {},
                            const QString& changedPassword = {}) {
    if (list->rowCount() != rows) {
        return "the list has " + std::to_string(list->rowCount()) + " rows instead of " +
               std::to_string(rows);
    }
    std::set<int> seen;
    for (int row = 0; row < rows; ++row) {
        const int index = IndexOfAccount(CellText(list, row, kAccountColumn));
        if (index < 0 || !seen.insert(index).second) {
            return "row " + std::to_string(row) + " is not a provisioned record of its own";
        }
        const Record expected = ExpectedRecord(index, changedAccount, changedPassword);
        const QString shown[] = {
            CellText(list, row, kNumberColumn),  CellText(list, row, kCompanyColumn),
            CellText(list, row, kServerColumn),  CellText(list, row, kPasswordColumn),
            CellText(list, row, kRegInfoColumn), CellText(list, row, kDateColumn),
            CellText(list, row, kRemarkColumn),
        };
        const QString wanted[] = {QString::number(row + 1), expected.company, expected.server,
                                  expected.password,        expected.regInfo, expected.date,
                                  expected.remark};
        for (std::size_t i = 0; i < std::size(shown); ++i) {
            if (shown[i] != wanted[i]) {
                return "row " + std::to_string(row) + " shows " + shown[i].toStdString() +
                       " instead of " + wanted[i].toStdString();
            }
        }
        if (CellText(list, row, kIdColumn).toInt() <= 0) {
            return "row " + std::to_string(row) + " has no record id";
        }
    }
    return {};
}

void CloseWindow(MainWindow* window) {
    testsupport::DestroyWindow(window);
    DbConnection = nullptr;
}

void BM_StartUpToReady(benchmark::State& state) {
    testsupport::AdminSession admin;
    ProvisionRecords(admin);
    testsupport::MessageRecorder messages;
    for (auto _ : state) {
        auto* window = new MainWindow(testsupport::ToTestServer());
        window->Start();
        state.PauseTiming();
        const auto* companies = window->findChild<QComboBox*>(QStringLiteral("组合框_科技公司"));
        const bool ready = messages.shown.empty() && DbConnection != nullptr &&
                           companies->count() == kCompanyCount + 1 &&
                           companies->itemText(1) == RecordAt(0).company;
        CloseWindow(window);
        if (!ready) {
            FailBenchmark(state, "the start did not get to ready");
            break;
        }
        state.ResumeTiming();
    }
    if (admin.Count("select count(*) from ceshi1.login_record") != state.iterations()) {
        FailBenchmark(state, "not every start signed in once");
    }
}
BENCHMARK(BM_StartUpToReady)->Unit(benchmark::kMillisecond);

// A main window on the provisioned records, shown and signed in, with "全部" picked.
class ListedWindow {
  public:
    ListedWindow() {
        ProvisionRecords(admin);
        window = new MainWindow(testsupport::ToTestServer());
        window->show();
        window->Start();
        companies = window->findChild<QComboBox*>(QStringLiteral("组合框_科技公司"));
        list = window->findChild<QTableWidget*>(QStringLiteral("超级列表框_信息管理"));
        ListAll();
    }
    ~ListedWindow() {
        CloseWindow(window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ListedWindow(const ListedWindow&) = delete;
    ListedWindow& operator=(const ListedWindow&) = delete;

    // "全部" picked in the company filter, as the window hears it.
    void ListAll() {
        companies->setCurrentIndex(0);
        emit companies->activated(0);
    }

    testsupport::AdminSession admin;
    testsupport::MessageRecorder messages;
    MainWindow* window = nullptr;
    QComboBox* companies = nullptr;
    QTableWidget* list = nullptr;
};

void BM_ReloadListOf100(benchmark::State& state) {
    ListedWindow main;
    const std::int64_t selectsBefore = SelectsRun(main.admin);
    for (auto _ : state) {
        main.ListAll();
    }
    // One list statement per reload, and the count's own.
    if (SelectsRun(main.admin) - selectsBefore != state.iterations() + 1) {
        FailBenchmark(state, "not every reload ran its statement");
    } else if (const std::string error = ListedRowsError(main.list, kListedRows); !error.empty()) {
        FailBenchmark(state, error);
    }
}
BENCHMARK(BM_ReloadListOf100)->Unit(benchmark::kMicrosecond);

void DoubleClickRow(QTableWidget* list, int row) {
    const QPoint place = list->visualRect(list->model()->index(row, kAccountColumn)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, place);
}

// Empty when the open editor shows the record of `row` for changing; `changedAccount` and
// `changedPassword` as for ListedRowsError.
std::string EditorFilledError(const QTableWidget* list, int row, const QString& changedAccount = {},
                              const QString& changedPassword = {}) {
    EditorWindow* editor = OpenEditor();
    if (editor == nullptr) {
        return "no editor opened";
    }
    const int index = IndexOfAccount(CellText(list, row, kAccountColumn));
    if (index < 0) {
        return "the row is not a provisioned record";
    }
    const Record expected = ExpectedRecord(index, changedAccount, changedPassword);
    const auto text = [editor](const char* name) {
        return editor->findChild<QLineEdit*>(QString::fromUtf8(name))->text();
    };
    const auto multiLine = [editor](const char* name) {
        return editor->findChild<QPlainTextEdit*>(QString::fromUtf8(name))->toPlainText();
    };
    const auto combo = [editor](const char* name) {
        return editor->findChild<QComboBox*>(QString::fromUtf8(name))->currentText();
    };
    const QString date = editor->findChild<QDateEdit*>(QStringLiteral("日期框_注册时间"))
                             ->date()
                             .toString(Qt::ISODate);
    const bool filled =
        editor->windowTitle() == QStringLiteral("修改账号信息") &&
        combo("组合框_科技公司") == expected.company && combo("组合框_服务器") == expected.server &&
        text("编辑框_账号") == expected.account && text("编辑框_密码") == expected.password &&
        multiLine("编辑框_注册信息") == expected.regInfo &&
        multiLine("编辑框_备注") == expected.remark && date == expected.date &&
        editor->Opening().recordId == CellText(list, row, kIdColumn).toStdString();
    return filled ? std::string() : "the editor does not show " + expected.account.toStdString();
}

void BM_OpenEditorForEdit(benchmark::State& state) {
    ListedWindow main;
    main.list->selectRow(kEditedRow);
    for (auto _ : state) {
        DoubleClickRow(main.list, kEditedRow);
        state.PauseTiming();
        const std::string error = EditorFilledError(main.list, kEditedRow);
        CloseEditor();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!error.empty()) {
            FailBenchmark(state, error);
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEditorForEdit)->Unit(benchmark::kMicrosecond);

void BM_SaveEditedRecordAndRefresh(benchmark::State& state) {
    ListedWindow main;
    QString account;
    QString password;
    int saves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        main.list->selectRow(kEditedRow);
        DoubleClickRow(main.list, kEditedRow);
        std::string error = EditorFilledError(main.list, kEditedRow, account, password);
        EditorWindow* editor = OpenEditor();
        if (error.empty()) {
            account = CellText(main.list, kEditedRow, kAccountColumn);
            password = QStringLiteral("新密码%1").arg(++saves);
            editor->findChild<QLineEdit*>(QStringLiteral("编辑框_密码"))->setText(password);
            const std::string id = editor->Opening().recordId;
            auto* confirm = editor->findChild<QPushButton*>(QStringLiteral("按钮_确定"));
            state.ResumeTiming();
            QTest::mouseClick(confirm, Qt::LeftButton);
            state.PauseTiming();

            std::string stored;
            ToGbk(password, stored);
            if (main.messages.shown.empty() ||
                main.messages.shown.back() != QStringLiteral("修改信息成功！")) {
                error = "the save did not succeed";
            } else if (OpenEditor() != nullptr) {
                error = "the editor stayed open";
            } else if (DecryptField(main.admin.Scalar("select r_pass from ceshi1.r_info "
                                                      "where r_id=" +
                                                      id),
                                    PasswordFieldKey) != stored) {
                error = "the record was not changed";
            } else {
                error = ListedRowsError(main.list, kListedRows, account, password);
            }
        }
        CloseEditor();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!error.empty()) {
            FailBenchmark(state, error);
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveEditedRecordAndRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
