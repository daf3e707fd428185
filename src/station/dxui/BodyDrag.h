#pragma once
// Moves a window by a drag on its body. The move begins once the pointer has
// travelled the drag distance with the left button held, never on the press
// alone: a click, or a press a control passed on, leaves the window where it
// is and never leaves it hanging on the pointer. Where the window system
// moves windows itself it is asked to; elsewhere the window follows the
// pointer until the button is released.

#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;

class BodyDrag {
public:
    // From the mouse handlers of the widget whose body drags `window`.
    void press(QWidget *window, const QMouseEvent *e);
    void move(const QMouseEvent *e);
    void release();
    // The window follows the pointer now (no window system move).
    bool following() const { return following_; }

private:
    QPointer<QWidget> window_;
    QPoint pressAt_;  // global
    QPoint windowAt_; // the window's position at the press
    bool armed_ = false;
    bool following_ = false;
};
