/*
 * Snaps a dialog to the edges of its magnet parent and carries docked followers along with it.
 * Each move or resize runs snap(). snapToParent compares the new outer rectangle with the
 * parent's, may correct it with a move and a resize, and records the dock side and offset in dock.
 * FollowParent then places each docked follower through followParent. placing_ is set around
 * corrective moves so that the move events they raise do not snap again. AttachMagnet and
 * DetachMagnet keep the parent's attached_ list and the follower's magnetParent_ in step.
 */
#include "CMagnetDialog.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int NEAR = 10;       // closer than this snaps
constexpr int INSIDE_GAP = 30; // side 5 rests this far above the parent's bottom

// The test is strict, so a 9-pixel gap snaps and a 10-pixel gap does not.
bool near(int a, int b) { return std::abs(a - b) < NEAR; }

} // namespace

QRect snapToParent(QRect proposed, QRect current, QRect p, DockState &state)
{
    int x = proposed.x(), y = proposed.y(), cx = proposed.width(), cy = proposed.height();
    // An all-zero proposal is returned untouched, unless current is null as well.
    if (x == 0 && y == 0 && cx == 0 && cy == 0 && !current.isNull())
        return proposed;
    // When the size changes, only the moving edge jumps to the parent and the opposite edge stays
    // put. A plain move shifts the whole rectangle.
    const bool resizing = cx != current.width() || cy != current.height();
    const int pl = p.x(), pt = p.y(), pr = p.x() + p.width(), pb = p.y() + p.height();
    state = DockState {};
    // The above/below test uses the proposed horizontal extent, not one the side test may have
    // changed.
    const int x0 = x, right0 = x + cx; // as proposed, for the second test

    // Beside the parent.
    if (y + cy > pt && y < pb) {
        int side = DOCK_FREE;
        // For example, with parent left 100 and a proposal at x 40 with width 55, the right edge
        // is 95, which is within 9. A move then puts x at 45, so the right edge lands on 100.
        if (near(x + cx, pl)) {
            side = DOCK_LEFT;
            if (resizing)
                cx = pl - x;
            else
                x = pl - cx;
        } else if (near(x, pr)) {
            side = DOCK_RIGHT;
            if (resizing)
                cx = x + cx - pr;
            x = pr;
        }
        if (side != DOCK_FREE) {
            state.dockSide = side;
            state.docked = true;
            if (near(y, pt)) {
                if (resizing)
                    cy = y + cy - pt;
                y = pt;
            }
            if (near(y + cy, pb)) {
                if (resizing)
                    cy = pb - y;
                else
                    y = pb - cy;
            }
            // The offset is measured from the parent's top; followParent uses it to keep the same
            // relative place.
            state.dockOffset = y - pt;
        }
    }
    // Above, below or inside the parent.
    if (right0 > pl && x0 < pr) {
        int side = DOCK_FREE;
        if (near(y + cy, pt)) {
            side = DOCK_ABOVE;
            if (resizing)
                cy = pt - y;
            else
                y = pt - cy;
        } else if (near(y, pb)) {
            side = DOCK_BELOW;
            if (resizing)
                cy = y + cy - pb;
            y = pb;
        } else if (near(y + cy, pb - INSIDE_GAP)) {
            side = DOCK_INSIDE;
            if (resizing)
                cy = pb - INSIDE_GAP - y;
            else
                y = pb - INSIDE_GAP - cy;
        }
        if (side != DOCK_FREE) {
            state.dockSide = side;
            state.docked = true;
            if (near(x, pl)) {
                if (resizing)
                    cx = x + cx - pl;
                x = pl;
            }
            if (near(x + cx, pr)) {
                if (resizing)
                    cx = pr - x;
                else
                    x = pr - cx;
            }
            state.dockOffset = x - pl;
        }
    }
    return QRect(x, y, cx, cy);
}

QRect followParent(QRect f, const DockState &state, QRect p)
{
    const int w = f.width(), h = f.height();
    // An undocked state falls to default and returns f unchanged, whatever dockSide holds.
    switch (state.docked ? state.dockSide : DOCK_FREE) {
    case DOCK_LEFT:
        return QRect(p.x() - w, p.y() + state.dockOffset, w, h);
    case DOCK_RIGHT:
        return QRect(p.x() + p.width(), p.y() + state.dockOffset, w, h);
    case DOCK_ABOVE:
        return QRect(p.x() + state.dockOffset, p.y() - h, w, h);
    case DOCK_BELOW:
        return QRect(p.x() + state.dockOffset, p.y() + p.height(), w, h);
    case DOCK_INSIDE:
        return QRect(p.x() + state.dockOffset, p.y() + p.height() - INSIDE_GAP - h, w, h);
    default:
        return f;
    }
}

CMagnetDialog::CMagnetDialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

CMagnetDialog::~CMagnetDialog()
{
    // Taking the dialog off its parent's list keeps the parent from moving a destroyed follower.
    if (magnetParent_)
        DetachMagnet(magnetParent_, this);
}

void CMagnetDialog::AttachMagnet(CMagnetDialog *parent, CMagnetDialog *dialog)
{
    if (!parent || !dialog)
        return;
    // A dialog has at most one magnet parent. Attaching to a new one first leaves the old one, and
    // a repeated attach adds no duplicate.
    if (dialog->magnetParent_ && dialog->magnetParent_ != parent)
        DetachMagnet(dialog->magnetParent_, dialog);
    auto &list = parent->attached_;
    if (std::find(list.begin(), list.end(), dialog) == list.end())
        list.emplace_back(dialog);
    dialog->magnetParent_ = parent;
}

void CMagnetDialog::DetachMagnet(CMagnetDialog *parent, CMagnetDialog *dialog)
{
    if (!parent)
        return;
    auto &list = parent->attached_;
    list.erase(std::remove(list.begin(), list.end(), dialog), list.end());
    if (dialog && dialog->magnetParent_ == parent)
        dialog->magnetParent_ = nullptr;
}

void CMagnetDialog::snap()
{
    const QRect now = outerRect();
    // No snap happens while placing_ is set, without a parent, while the parent is minimised, or
    // while this dialog is hidden. lastRect_ and the followers are still updated.
    if (!placing_ && magnetParent_ && !magnetParent_->isMinimized() && isVisible()) {
        // On the first call there is no last rectangle, so now stands for current. Resizing is
        // then false and only a move-style snap occurs.
        const QRect snapped = snapToParent(now, lastRect_.isNull() ? now : lastRect_, magnetParent_->outerRect(), dock);
        if (snapped != now) {
            placing_ = true;
            move(snapped.topLeft());
            if (snapped.size() != now.size())
                resize(size() + snapped.size() - now.size());
            placing_ = false;
        }
    }
    // This outer rectangle is what the next call compares against to tell a resize from a move.
    lastRect_ = outerRect();
    FollowParent();
}

void CMagnetDialog::FollowParent()
{
    const QRect p = outerRect();
    for (const QPointer<CMagnetDialog> &follower : attached_) {
        // Destroyed followers (null QPointers) and undocked followers are skipped.
        if (!follower || !follower->dock.docked)
            continue;
        const QRect target = followParent(follower->outerRect(), follower->dock, p);
        // placing_ stops the follower's own move event from snapping it back. Its snap still runs
        // FollowParent, so chains of docked dialogs move together.
        follower->placing_ = true;
        follower->move(target.topLeft());
        follower->placing_ = false;
        follower->lastRect_ = follower->outerRect();
    }
}

void CMagnetDialog::moveEvent(QMoveEvent *e)
{
    QDialog::moveEvent(e);
    snap();
}

void CMagnetDialog::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    snap();
}

void CMagnetDialog::mousePressEvent(QMouseEvent *e)
{
    // A drag from any free point of the body moves the window, as its title
    // bar would.
    drag_.press(this, e);
    QDialog::mousePressEvent(e);
}

void CMagnetDialog::mouseMoveEvent(QMouseEvent *e)
{
    drag_.move(e);
    QDialog::mouseMoveEvent(e);
}

void CMagnetDialog::mouseReleaseEvent(QMouseEvent *e)
{
    drag_.release();
    QDialog::mouseReleaseEvent(e);
}

void CMagnetDialog::keyPressEvent(QKeyEvent *e)
{
    // Enter and Escape belong to the focused control, never to the dialog.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // The key is accepted and not passed to QDialog, which would reject on Escape or fire the
        // default button on Enter.
        e->accept();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}
