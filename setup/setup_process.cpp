/*
 * Picks the tool's mode from the command line. With no argument it builds a QApplication and shows
 * a SetupWindow, returning when the event loop ends. With --batch it builds only a
 * QCoreApplication, so no display is needed, runs SetUpDatabase as root with an empty password,
 * prints the one sentence and returns its BatchExitCode. --help or -h prints the usage text to
 * standard output; anything else prints it to standard error and returns kUsageExitCode.
 */
#include "setup/setup_process.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "setup/setup_messages.h"
#include "setup/setup_window.h"
#include "ui/controls.h"

namespace {

const char* const kUsage =
    "Usage: account-db-setup [--batch]\n"
    "Sets up the MySQL or MariaDB server on this machine for account-manager: the database\n"
    "ceshi1 and the account kobrit, by the schema it ships with, then checks that the program\n"
    "signs in. Without arguments it opens a window that asks for the server's administrator.\n"
    "  --batch  no window and no question: the administrator root without a password, over the\n"
    "           server's local socket (Linux) or 127.0.0.1:3306; prints one sentence. Exit status\n"
    "           0 ready (set up now or already), 1 no server, 2 the administrator refused,\n"
    "           3 the schema refused, 4 the program cannot connect or sign in, 64 usage.\n";

void PrintLine(const QString& sentence) {
    // The sentence is written as raw UTF-8 bytes with a newline, and flushed at once, so a script
    // reading the pipe gets the whole line even before the process ends.
    const QByteArray line = sentence.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

int RunBatch(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The target comes from DefaultSetupTarget with the user root and an empty password, matching
    // what the usage text promises for --batch.
    const SetupReport report = SetUpDatabase(DefaultSetupTarget("root", ""));
    PrintLine(SetupMessage(report));
    return BatchExitCode(report.outcome);
}

int RunWindow(int argc, char** argv) {
    QApplication application(argc, argv);
    UseProgramLook();
    auto* window = new SetupWindow(DefaultSetupTarget("root", ""));
    window->show();
    window->activateWindow();
    return QApplication::exec();
}

}  // namespace

int RunSetupProcess(int argc, char** argv) {
    // argc is 1 when no arguments follow the program name.
    if (argc == 1) {
        return RunWindow(argc, argv);
    }
    // The match is exact: "--batch" combined with any other argument, or written differently,
    // falls through to the usage error.
    if (argc == 2 && std::strcmp(argv[1], "--batch") == 0) {
        return RunBatch(argc, argv);
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An unknown command line exits with 64 rather than any 0 to 4 status, so scripts can tell it
    // apart from a set-up outcome.
    std::fputs(kUsage, stderr);
    return kUsageExitCode;
}
