#pragma once
// A dialog that moves by a drag from any free point of its body, snaps to
// the edges of its magnet parent when brought within 9 pixels of them, and
// carries the dialogs docked to it along when it moves. Enter and Escape
// never close it.
//
// Positions are outer (frame) rectangles in screen coordinates. The window
// system reports a move after it happened, so the snapped position is applied
// as a correcting move; the geometry itself lives in pure functions.

#include "BodyDrag.h"

#include <QDialog>
#include <QPointer>
#include <QRect>

#include <vector>

enum DockSide { DOCK_FREE = 0, DOCK_LEFT = 1, DOCK_RIGHT = 2, DOCK_ABOVE = 3, DOCK_BELOW = 4, DOCK_INSIDE = 5 };

struct DockState {
    bool docked = false;
    int dockOffset = 0;
    int dockSide = DOCK_FREE;
};

// Adjusts `proposed` (x, y, width, height) against the parent's rectangle as
// the snapping rules say, given the window's current rectangle, and records
// how it docked.
QRect snapToParent(QRect proposed, QRect current, QRect parent, DockState &state);
// Where a docked follower of the given size goes when its parent is at `parent`.
QRect followParent(QRect follower, const DockState &state, QRect parent);

class CMagnetDialog : public QDialog {
    Q_OBJECT
public:
    explicit CMagnetDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~CMagnetDialog() override;

    static void AttachMagnet(CMagnetDialog *parent, CMagnetDialog *dialog);
    static void DetachMagnet(CMagnetDialog *parent, CMagnetDialog *dialog);

    CMagnetDialog *magnetParent() const { return magnetParent_; }
    const std::vector<QPointer<CMagnetDialog>> &attached() const { return attached_; }
    DockState dock;

    // The outer rectangle in screen coordinates.
    QRect outerRect() const { return frameGeometry(); }

protected:
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void snap();
    void FollowParent();

    QPointer<CMagnetDialog> magnetParent_;
    std::vector<QPointer<CMagnetDialog>> attached_;
    QRect lastRect_;
    BodyDrag drag_;
    bool placing_ = false; // moving without snapping (following, or correcting)
};
