#include "testsupport/gui.h"

#include <QApplication>
#include <QTcpServer>

#include "app/process.h"
#include "cipher/field_cipher.h"
#include "db/db.h"
#include "ui/message_box.h"

namespace testsupport {

MessageRecorder::MessageRecorder() {
    SetMessageSink([this](const QString& text) {
        shown.push_back(text);
        if (whileShown) {
            whileShown(text);
        }
    });
}

MessageRecorder::~MessageRecorder() { SetMessageSink(nullptr); }

ProcessEndRecorder::ProcessEndRecorder() {
    SetProcessEndSink([this](int code) { exitCode = code; });
}

ProcessEndRecorder::~ProcessEndRecorder() { SetProcessEndSink(nullptr); }

ConnectionSettings ToTestServer() {
    ConnectionSettings settings = BuiltInConnection();
    settings.port = ServerPort();
    return settings;
}

ConnectionSettings ToNothing() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    ConnectionSettings settings = BuiltInConnection();
    settings.port = probe.serverPort();
    return settings;  // the probe stops listening here
}

void DestroyWindow(QPointer<QWidget> window) {
    if (!window.isNull()) {
        window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window.data();
}

void SignedInTest::SetUp() {
    ResetAccountDatabase(admin_);
    OpenMainWindow();
}

void SignedInTest::TearDown() {
    DestroyWindow(window_.data());
    DbClose(DbConnection);
    DbConnection = nullptr;
}

void SignedInTest::OpenMainWindow() {
    window_ = new MainWindow(ToTestServer());
    window_->show();
    window_->Start();
    ASSERT_NE(DbConnection, nullptr);
    ASSERT_TRUE(messages_.shown.empty()) << messages_.shown.front().toStdString();
}

std::string SignedInTest::AddRecord(const std::string& company, const std::string& server,
                                    const std::string& account, const std::string& password,
                                    const std::string& regInfo, const std::string& date,
                                    const std::string& remark, const std::string& owner) {
    const auto literal = [this](const std::string& text) {
        std::string escaped(text.size() * 2 + 1, '\0');
        escaped.resize(admin_.Escape(text, escaped.data()));
        return "'" + escaped + "'";
    };
    const std::string insert =
        "insert into ceshi1.r_info(r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar) "
        "values(" +
        literal(owner) + "," + literal(Gbk(company)) + "," + literal(Gbk(server)) + "," +
        literal(Gbk(account)) + "," + literal(EncryptField(Gbk(password), PasswordFieldKey)) + "," +
        literal(EncryptField(Gbk(regInfo), RegInfoFieldKey)) + "," + literal(date) + "," +
        literal(Gbk(remark)) + ")";
    EXPECT_TRUE(admin_.Run(insert)) << admin_.Error();
    return admin_.Scalar("select last_insert_id()");
}

}  // namespace testsupport
