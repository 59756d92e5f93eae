#pragma once
// Building a window's controls at the pixel places its layout gives. Every control gets its
// name as objectName, so tests and tools find it, and an accessible name, so screen readers
// and UI automation do: a label's or button's own text (a label's as it currently reads), or
// the text of the label beside it.

#include <QIcon>
#include <QSize>
#include <QString>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QWidget;
class DateBox;

// The program's icon, in every size it is drawn in.
QIcon ProgramIcon();

// The application's font (the Chinese fonts of Windows, else Noto Sans CJK, at 12 pixels) and
// its icon, also that of the message boxes, which have no owner. Needs the QApplication.
void UseProgramLook();

// Makes `window` a top-level window of the program: no owner, deleted once closed, the program's
// icon, a caption with the system menu, minimise and close boxes but no maximise box, and a fixed
// border around a client area of `client`. The whole window, `frame` with its border and caption,
// is centred on the screen.
void SetUpFixedWindow(QWidget* window, const char* name, const QSize& client, const QSize& frame);

struct Place {
    int x;
    int y;
    int width;
    int height;
};

// Names the control, gives it its accessible name and puts it at `place` in its parent.
void PlaceControl(QWidget* control, const char* name, const QString& accessibleName,
                  const Place& place);

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, const Place& place);
QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& text,
                         const Place& place);
// Makes `label` the label of `control`: its buddy, which screen readers that go by relations
// (as on Linux) announce with the control, and its accessible name.
void LabelControl(QLabel* label, QWidget* control);

// A combo box that either only picks from its list or also takes typed text, kept as typed:
// an editable combo inserts, completes and picks nothing on the user's behalf.
QComboBox* PlaceComboBox(QWidget* parent, const char* name, const QString& accessibleName,
                         bool editable, const Place& place);
// A date box showing today, YYYY-MM-DD, with a calendar to pick from.
DateBox* PlaceDateBox(QWidget* parent, const char* name, const QString& accessibleName,
                      const Place& place);
