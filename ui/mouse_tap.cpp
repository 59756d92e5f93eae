/*
 * Emits a signal for each right-button press, with its screen position, and each left-button
 * double click on the target widget, which owns the tap.
 */
#include "ui/mouse_tap.h"

#include <QMouseEvent>
#include <QWidget>

MouseTap::MouseTap(QWidget* target) : QObject(target) { target->installEventFilter(this); }

bool MouseTap::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            emit rightButtonPressed(mouse->globalPosition().toPoint());
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            emit doubleClicked();
        }
    }
    // The base filter stops nothing, so the widget still gets every event.
    return QObject::eventFilter(watched, event);
}
