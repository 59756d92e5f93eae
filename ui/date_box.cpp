#include "ui/date_box.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        // The box's own timer repeats a step while the user holds an arrow down.
        case QEvent::Timer:
            return true;
        default:
            return false;
    }
}

}  // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(QDate::currentDate(), parent) {
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    connect(this, &QDateEdit::dateChanged, this, &DateBox::OnDateChanged);
    lineEdit()->installEventFilter(this);
}

bool DateBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        !lineEdit()->hasSelectedText()) {
        // By now the press has put the text cursor into the part that was clicked.
        setSelectedSection(currentSection());
    }
    return QDateEdit::eventFilter(watched, event);
}

bool DateBox::event(QEvent* event) {
    if (!IsUserInput(event->type())) {
        return QDateEdit::event(event);
    }
    // The calendar is built on the first input that could drop it down, not with the box: it
    // is the costliest part of the box to make (its arrow icons come from the icon theme).
    MakeCalendar();
    ++inputDepth_;
    const bool handled = QDateEdit::event(event);
    --inputDepth_;
    return handled;
}

QCalendarWidget* DateBox::Calendar() {
    MakeCalendar();
    return calendarWidget();
}

void DateBox::MakeCalendar() {
    if (calendar_ == nullptr) {
        // Qt's own calendar, made when none is set, would have no column of week numbers.
        calendar_ = new QCalendarWidget(this);
        setCalendarWidget(calendar_);
    }
}

void DateBox::OnDateChanged(const QDate& date) {
    // While the calendar is down, its selection is the box's date: only the user moves it.
    // Before the first input the box has no calendar of its own, and none can be down.
    const bool picking =
        calendar_ != nullptr && calendar_->window() != window() && calendar_->window()->isVisible();
    if (inputDepth_ > 0 || picking) {
        emit dateChangedByUser(date);
    }
}
