// The main window against the private server: from nothing to ready for work (the window, the
// connection, the sign-in with its digest, the company filter), and one reload of a full list
// page (the query, the fill and the decryption pass of 200 fields).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>

#include "app/main_window.h"
#include "cipher/field_cipher.h"
#include "db/db.h"
#include "list/account_list.h"
#include "testsupport/gui.h"

namespace {

// 150 records of the administrator, of which a list shows the first 100.
void ProvisionRecords(testsupport::AdminSession& admin) {
    testsupport::ResetAccountDatabase(admin);
    std::string insert =
        "insert into ceshi1.r_info(r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar) "
        "values";
    for (int i = 0; i < 150; ++i) {
        const std::string n = std::to_string(i);
        insert += (i == 0 ? "(" : ",(") + std::string("'admin','company") + std::to_string(i % 7) +
                  "','server" + std::to_string(i % 3) + "','account" + n + "','" +
                  EncryptField("password-" + n, PasswordFieldKey) + "','" +
                  EncryptField("registered with mail" + n + "@example.com, phone 1380000" + n,
                               RegInfoFieldKey) +
                  "','2020-01-01','remark " + n + "')";
    }
    if (!admin.Run(insert)) {
        std::fprintf(stderr, "cannot provision the records: %s\n", admin.Error().c_str());
        std::exit(1);
    }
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
        if (!messages.shown.empty()) {
            state.SkipWithError("the start did not get to ready");
        }
        CloseWindow(window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToReady)->Unit(benchmark::kMillisecond);

void BM_ReloadListOf100(benchmark::State& state) {
    testsupport::AdminSession admin;
    ProvisionRecords(admin);
    testsupport::MessageRecorder messages;
    auto* window = new MainWindow(testsupport::ToTestServer());
    window->Start();
    auto* companies = window->findChild<QComboBox*>(QStringLiteral("组合框_科技公司"));
    auto* list = window->findChild<QTableWidget*>(QStringLiteral("超级列表框_信息管理"));
    companies->setCurrentIndex(0);
    for (auto _ : state) {
        emit companies->activated(0);
    }
    if (list->rowCount() != 100 || list->item(99, kPasswordColumn)->text().isEmpty()) {
        state.SkipWithError("the list did not show 100 deciphered rows");
    }
    CloseWindow(window);
}
BENCHMARK(BM_ReloadListOf100)->Unit(benchmark::kMicrosecond);

}  // namespace
