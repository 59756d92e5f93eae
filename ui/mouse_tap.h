#pragma once
// Signals for mouse events a widget has no signal of its own for. The widget handles each
// event as usual; the signal comes first.

#include <QObject>
#include <QPoint>

class QWidget;

class MouseTap : public QObject {
    Q_OBJECT

  public:
    // Watches `target` for as long as it lives.
    explicit MouseTap(QWidget* target);

  signals:
    void rightButtonPressed(const QPoint& globalPosition);
    void doubleClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
