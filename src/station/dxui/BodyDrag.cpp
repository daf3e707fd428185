#include "BodyDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

void BodyDrag::press(QWidget *window, const QMouseEvent *e)
{
    following_ = false;
    // A window that fills the screen stays where it is, as under a window manager.
    armed_ = window && e->button() == Qt::LeftButton && !window->isMaximized() && !window->isFullScreen();
    if (!armed_)
        return;
    window_ = window;
    pressAt_ = e->globalPosition().toPoint();
    windowAt_ = window->pos();
}

void BodyDrag::move(const QMouseEvent *e)
{
    if (!window_ || !(e->buttons() & Qt::LeftButton)) {
        // The release went elsewhere: nothing may follow the pointer now.
        armed_ = following_ = false;
        return;
    }
    const QPoint at = e->globalPosition().toPoint();
    if (armed_) {
        if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance())
            return;
        armed_ = false;
        QWindow *handle = window_->windowHandle();
        if (handle && handle->startSystemMove())
            return; // the window system moves it from here, and ends with the button
        following_ = true;
    }
    if (following_)
        window_->move(windowAt_ + at - pressAt_);
}

void BodyDrag::release() { armed_ = following_ = false; }
