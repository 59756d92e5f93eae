// The floor of a start: the smallest Qt Widgets program that shows one window, of the size of
// the program's main window, and does nothing else. scripts/bench --startup times it beside the
// program.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(794, 572);
    window.show();
    return QApplication::exec();
}
