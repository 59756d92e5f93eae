#pragma once
// A date box that tells the user's changes of its date apart from the program's own.

#include <QDate>
#include <QDateEdit>

class DateBox : public QDateEdit {
    Q_OBJECT

  public:
    // Shows today, as YYYY-MM-DD, with a calendar that drops down.
    explicit DateBox(QWidget* parent);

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

    int inputDepth_ = 0;  // > 0 while the box handles an input event of its own
};
