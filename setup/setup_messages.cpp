/*
 * Turns a SetupReport into the one Chinese sentence the tool shows or prints, and maps its outcome
 * to the batch exit status. SetupMessage switches on report.outcome, answering the short cases
 * inline and passing the longer ones to ReadyMessage, NoServerMessage, AdministratorRefusedMessage
 * and ProgramCannotConnectMessage. StatementPart and ErrorPart build the pieces that several
 * failure sentences share: the statement the server refused and its error number and text.
 * BatchExitCode groups the same outcomes into statuses 0 to 4, so a script can act on the group
 * without parsing the sentence.
 */
#include "setup/setup_messages.h"

#include <QStringList>

namespace {

// QString::fromStdString reads the bytes as UTF-8, so every report string is taken to be UTF-8
// here.
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// The servers the schema is written for, as the messages name them.
const char* const kSupportedServers = "MySQL 8.0.29 及以上或 MariaDB 10.2 及以上";

// "第 12 行的语句“…”" for a statement of schema.sql, "查询“…”" for one of the tool's own.
QString StatementPart(const SetupReport& report) {
    if (report.statementLine > 0) {
        return QStringLiteral("schema.sql 第 %1 行的语句“%2”")
            .arg(QString::number(report.statementLine), Utf8(report.statement));
    }
    return QStringLiteral("查询“%1”").arg(Utf8(report.statement));
}

// For errorNumber 1045 this gives "错误 1045：" followed by errorText as the server worded it.
QString ErrorPart(const SetupReport& report) {
    return QStringLiteral("错误 %1：%2")
        .arg(QString::number(report.errorNumber), Utf8(report.errorText));
}

// AlreadyReady is tested first, so databaseExisted only chooses between the two Ready wordings.
// The foreign-table clause goes before the single closing "。", so every form ends with exactly one
// full stop.
QString ReadyMessage(const SetupReport& report) {
    const QString server = Utf8(report.serverVersion);
    QString text;
    if (report.outcome == SetupOutcome::AlreadyReady) {
        text = QStringLiteral(
                   "数据库早已设置好，这次没有做任何改动：%1 中的数据库 ceshi1 和程序账号 "
                   "kobrit 都能使用，现在可以启动账号管理系统了")
                   .arg(server);
    } else if (report.databaseExisted) {
        text = QStringLiteral(
                   "数据库设置完成：%1 中已有的数据库 ceshi1 已按程序的需要补齐，原有的记录都已"
                   "保留，程序账号 kobrit 可以使用，现在可以启动账号管理系统了")
                   .arg(server);
    } else {
        text = QStringLiteral(
                   "数据库设置完成：已在 %1 中建好数据库 ceshi1 和程序账号 kobrit，现在可以"
                   "启动账号管理系统了")
                   .arg(server);
    }
    // For foreignTables {"notes", "recent"}, this appends "；ceshi1 中不属于本程序的表 notes、recent
    // 原样保留，没有改动".
    if (!report.foreignTables.empty()) {
        QStringList names;
        for (const std::string& table : report.foreignTables) {
            names << Utf8(table);
        }
        text += QStringLiteral("；ceshi1 中不属于本程序的表 %1 原样保留，没有改动")
                    .arg(names.join(QStringLiteral("、")));
    }
    return text + QStringLiteral("。");
}

// Uses no report fields, since there was no server to answer. Only the install advice depends on
// the platform the tool was built for.
QString NoServerMessage() {
#ifdef _WIN32
    return QStringLiteral(
               "本机 127.0.0.1:3306 上没有数据库服务器在运行：请安装 %1（它们的 Windows "
               "安装程序会把服务器装成自动启动的 Windows 服务，端口请保持 3306），或在“服务”中启动"
               "已安装的 MySQL/MariaDB 服务，然后再运行本工具。")
        .arg(QString::fromUtf8(kSupportedServers));
#else
    return QStringLiteral(
               "本机 127.0.0.1:3306 上没有数据库服务器在运行：请安装并启动 %1（Debian/Ubuntu："
               "sudo apt-get install mariadb-server），端口保持 3306，然后再运行本工具。")
        .arg(QString::fromUtf8(kSupportedServers));
#endif
}

QString AdministratorRefusedMessage(const SetupReport& report) {
    const QString user = Utf8(report.user);
    // Only a socket attempt without a password gets the sudo advice. A TCP refusal, or any attempt
    // with a password, falls through to the general sentence.
    if (report.viaSocket && !report.passwordGiven) {
        return QStringLiteral(
                   "数据库服务器不让“%1”不用密码登录：Debian/Ubuntu 的 MariaDB 只让系统的 root "
                   "用户免密码以 root 登录，请在终端里运行 sudo account-db-setup --batch，"
                   "或者在“设置数据库”窗口中填写“%1”的密码再试。")
            .arg(user);
    }
    // The multi-argument arg fills %1, %2 and %3 in one pass, so "%" characters inside the user
    // name or the server's text are not treated as placeholders.
    return QStringLiteral(
               "数据库服务器拒绝了管理员账号“%1”%2（%3）：请填写服务器管理员（通常是 "
               "root）的正确账号和密码后再试。")
        .arg(user,
             report.passwordGiven ? QStringLiteral("和所填的密码")
                                  : QStringLiteral("（没有填写密码）"),
             ErrorPart(report));
}

QString ProgramCannotConnectMessage(const SetupReport& report) {
    // 1045 means the server refused kobrit's password, and 2002 and 2003 are the client library's
    // cannot-connect errors. Any other number only passes the server's own words on.
    switch (report.errorNumber) {
        case 1045:
            return QStringLiteral(
                       "数据库已设置好，但程序的账号 kobrit 登录被拒绝（%1）：这个账号早已存在，"
                       "密码却不是程序使用的 kobrit，请以管理员身份执行 ALTER USER "
                       "'kobrit'@'127.0.0.1' IDENTIFIED BY 'kobrit'，然后再运行本工具。")
                .arg(ErrorPart(report));
        case 2002:
        case 2003:
            return QStringLiteral(
                "数据库已设置好，但服务器没有在 127.0.0.1:3306 上接受 TCP 连接，而程序只通过 TCP "
                "连接：请在服务器的配置中去掉 skip-networking，让 bind-address 包含 127.0.0.1，"
                "重启服务器后再运行本工具。");
        default:
            return QStringLiteral(
                       "数据库已设置好，但程序用账号 kobrit 连接时被拒绝（%1）：请按"
                       "服务器的提示处理后再运行本工具。")
                .arg(ErrorPart(report));
    }
}

}  // namespace

// The version string is converted once here because ServerTooOld, PasswordPolicyRefused and
// SchemaRefused each name it.
QString SetupMessage(const SetupReport& report) {
    const QString server = Utf8(report.serverVersion);
    switch (report.outcome) {
        case SetupOutcome::Ready:
        case SetupOutcome::AlreadyReady:
            return ReadyMessage(report);
        case SetupOutcome::NoServer:
            return NoServerMessage();
        case SetupOutcome::NotADatabaseServer:
            return QStringLiteral(
                       "127.0.0.1:3306 上有程序在监听，但它没有像数据库服务器那样应答（%1）：请让 "
                       "MySQL 或 MariaDB 服务器使用 3306 端口，然后再运行本工具。")
                .arg(ErrorPart(report));
        case SetupOutcome::AdministratorRefused:
            return AdministratorRefusedMessage(report);
        case SetupOutcome::CannotConnect:
            return QStringLiteral(
                       "无法以管理员身份连接数据库服务器（%1）：请按服务器的提示处理后"
                       "再运行本工具。")
                .arg(ErrorPart(report));
        case SetupOutcome::NoRights:
            return QStringLiteral(
                       "管理员账号“%1”的权限不够，服务器拒绝了%2（%3）：请改用 root，或拥有全部权限"
                       "（ALL PRIVILEGES，WITH GRANT OPTION）的账号。")
                .arg(Utf8(report.user), StatementPart(report), ErrorPart(report));
        case SetupOutcome::ServerTooOld:
            return QStringLiteral(
                       "数据库服务器 %1 的版本太旧，本程序需要 %2：请升级数据库服务器后"
                       "再运行本工具，数据库没有做任何改动。")
                .arg(server, QString::fromUtf8(kSupportedServers));
        case SetupOutcome::PasswordPolicyRefused:
            return QStringLiteral(
                       "%1 的密码策略（validate_password）不接受程序内置账号 kobrit 的密码：请以"
                       "管理员身份执行 SET GLOBAL validate_password.policy = LOW, "
                       "validate_password.length = "
                       "6，然后再运行本工具（程序的账号和密码是固定的）。")
                .arg(server);
        case SetupOutcome::SchemaRefused:
            return QStringLiteral(
                       "数据库服务器 %1 不接受%2（%3）：请使用 %4，并检查数据库 ceshi1 中的同名表"
                       "是否由本程序建立。")
                .arg(server, StatementPart(report), ErrorPart(report),
                     QString::fromUtf8(kSupportedServers));
        case SetupOutcome::ProgramCannotConnect:
            return ProgramCannotConnectMessage(report);
        case SetupOutcome::ProgramCannotSignIn:
            return QStringLiteral(
                "数据库已设置好，程序也能连接，但 u_name 表中的管理员记录 admin 已被修改或停用，"
                "程序无法登录：如要恢复，请删除 u_name 中 u_user='admin' 的行，再运行本工具重新"
                "建立。");
    }
    // Reached only when outcome holds a value outside the enumeration; the caller then gets an
    // empty sentence.
    return QString();
}

// Groups outcomes by who has to act: 0 nothing to do, 1 no server, 2 the administrator, 3 the
// schema or server, 4 the program's own account.
int BatchExitCode(SetupOutcome outcome) {
    switch (outcome) {
        case SetupOutcome::Ready:
        case SetupOutcome::AlreadyReady:
            return 0;
        case SetupOutcome::NoServer:
        case SetupOutcome::NotADatabaseServer:
            return 1;
        case SetupOutcome::AdministratorRefused:
        case SetupOutcome::CannotConnect:
        case SetupOutcome::NoRights:
            return 2;
        case SetupOutcome::ServerTooOld:
        case SetupOutcome::PasswordPolicyRefused:
        case SetupOutcome::SchemaRefused:
            return 3;
        case SetupOutcome::ProgramCannotConnect:
        case SetupOutcome::ProgramCannotSignIn:
            return 4;
    }
    // The same fallback as SetupMessage's, for an outcome outside the enumeration.
    return 2;
}
