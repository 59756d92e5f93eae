#include "app/process.h"

#include <QApplication>
#include <cstdlib>

#include "app/main_window.h"
#include "app/process_end.h"
#include "ui/controls.h"

int RunProcess() {
    // The framework is given the program's name only: the program reads no command line.
    int argc = 1;
    char name[] = "account-manager";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    std::atexit(RunEndOfProcessCleanup);

    UseProgramLook();

    // The window shows first, so that whatever the start says appears over it.
    auto* window = new MainWindow();
    window->show();
    window->Start();
    QApplication::exec();
    RunEndOfProcessCleanup();
    return 0;
}
