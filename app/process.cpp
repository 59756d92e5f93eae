#include "app/process.h"

#include <QApplication>
#include <QFont>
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

    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    QApplication::setFont(font);
    // Also the icon of the message boxes, which have no owner.
    QApplication::setWindowIcon(ProgramIcon());

    // The window shows first, so that whatever the start says appears over it.
    auto* window = new MainWindow();
    window->show();
    window->Start();
    QApplication::exec();
    RunEndOfProcessCleanup();
    return 0;
}
