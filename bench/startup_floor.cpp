// The floor of a start: the smallest Qt Widgets program that shows one window, of the size of
// the program's main window, and does nothing else. scripts/bench --startup times it beside the
// program. With the argument "text", the window shows the two texts of the program's status bar,
// in the program's font and at their places: the part of the program's start that any window
// with Chinese text needs (the font configuration, the Chinese font, drawing the text).

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(794, 572);
    if (argc > 1 && std::strcmp(argv[1], "text") == 0) {
        QFont font = QApplication::font();
        font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("SimSun"),
                          QStringLiteral("Noto Sans CJK SC")});
        font.setPixelSize(12);
        QApplication::setFont(font);
        auto* user = new QLabel(QStringLiteral("当前用户：超级管理员"), &window);
        user->setGeometry(0, 552, 150, 20);
        auto* hint = new QLabel(
            QStringLiteral("提示信息：床前明月光，疑是地上霜。举头望明月，低头思故乡。"), &window);
        hint->setGeometry(150, 552, 650, 20);
    }
    window.show();
    return QApplication::exec();
}
