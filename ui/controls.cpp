#include "ui/controls.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "ui/date_box.h"

QIcon ProgramIcon() {
    QIcon icon;
    // The sizes the build renders the icon in (ui/CMakeLists.txt).
    for (const int size : {ACCOUNTS_ICON_SIZES}) {
        icon.addFile(QStringLiteral(":/icon/account-manager-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

void UseProgramLook() {
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    QApplication::setFont(font);
    QApplication::setWindowIcon(ProgramIcon());
}

void SetUpFixedWindow(QWidget* window, const char* name, const QSize& client, const QSize& frame) {
    window->setObjectName(QString::fromUtf8(name));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint);
    window->setFixedSize(client);
    window->setWindowIcon(ProgramIcon());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.x() + (area.width() - frame.width()) / 2,
                     area.y() + (area.height() - frame.height()) / 2);
    }
}

void PlaceControl(QWidget* control, const char* name, const QString& accessibleName,
                  const Place& place) {
    control->setObjectName(QString::fromUtf8(name));
    control->setAccessibleName(accessibleName);
    control->setGeometry(place.x, place.y, place.width, place.height);
}

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, const Place& place) {
    auto* label = new QLabel(text, parent);
    // No fixed accessible name: a label is then called by its text as it reads at the time,
    // also after the program has changed it.
    PlaceControl(label, name, QString(), place);
    return label;
}

void LabelControl(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    control->setAccessibleName(label->text());
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& text,
                         const Place& place) {
    auto* button = new QPushButton(text, parent);
    PlaceControl(button, name, text, place);
    return button;
}

QComboBox* PlaceComboBox(QWidget* parent, const char* name, const QString& accessibleName,
                         bool editable, const Place& place) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(editable);
    if (editable) {
        // Typed text stays in the edit part, as typed: it never becomes an item of the list,
        // nothing completes it (completion would fill in the rest of an item while the user
        // types, and on Enter or leaving the box swap the text for an item equal to it but for
        // case), and Enter or leaving the box never turns a text equal to an item into a pick
        // of that item, which would run the combo's pick handler on typing.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        QObject::disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
    }
    PlaceControl(combo, name, accessibleName, place);
    return combo;
}

DateBox* PlaceDateBox(QWidget* parent, const char* name, const QString& accessibleName,
                      const Place& place) {
    auto* box = new DateBox(parent);
    PlaceControl(box, name, accessibleName, place);
    return box;
}
