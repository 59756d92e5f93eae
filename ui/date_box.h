#pragma once
// A date box that tells the user's changes of its date apart from the program's own.

#include <QDate>
#include <QDateEdit>
#include <QPointer>

class QCalendarWidget;

class DateBox : public QDateEdit {
    Q_OBJECT

  public:
    // Shows today, as YYYY-MM-DD, with a calendar that drops down.
    explicit DateBox(QWidget* parent);

    // The calendar that drops down, made now if the user has not dropped it down yet.
    QCalendarWidget* Calendar();

  signals:
    // The date changed through the user: typed, stepped with the keys, the wheel or the arrows,
    // or picked in the calendar. setDate and the like from code do not emit it.
    void dateChangedByUser(const QDate& date);

  protected:
    bool event(QEvent* event) override;
    // A click in the text selects the part under the pointer (year, month or day), so that what
    // the user types next replaces it, as in the date picker of Windows. Qt's own box only puts
    // the text cursor there, and digits typed into a full part are then refused.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnDateChanged(const QDate& date);
    void MakeCalendar();

    QPointer<QCalendarWidget> calendar_;
    int inputDepth_ = 0;  // > 0 while the box handles an input event of its own
};
