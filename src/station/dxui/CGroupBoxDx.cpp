/*
 * Paints a group box by hand: a one-pixel frame in frameColour, with a gap at the top left where
 * the caption is drawn in captionColour. Both colours are 0x00BBGGRR values. Mouse presses, moves
 * and releases on the frame are ignored, so they pass on to the parent.
 */
#include "CGroupBoxDx.h"

#include <QMouseEvent>
#include <QPainter>

CGroupBoxDx::CGroupBoxDx(QWidget *parent, int controlId) : QGroupBox(parent)
{
    if (controlId)
        setObjectName(QString::number(controlId));
}

void CGroupBoxDx::mousePressEvent(QMouseEvent *e) { e->ignore(); }
void CGroupBoxDx::mouseMoveEvent(QMouseEvent *e) { e->ignore(); }
void CGroupBoxDx::mouseReleaseEvent(QMouseEvent *e) { e->ignore(); }

// The low byte is red and the next two are green and blue; the top byte is dropped. For example,
// 0x00FFC000 gives red 0, green 0xC0 and blue 0xFF.
QColor CGroupBoxDx::fromColorRef(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void CGroupBoxDx::setColours(unsigned caption, unsigned frame)
{
    captionColour = caption;
    frameColour = frame;
    update();
}

void CGroupBoxDx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QString caption = title().left(64);
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(caption);
    const int h = metrics.height();
    const int right = width(), bottom = height();
    p.setPen(QPen(fromColorRef(frameColour), 1));
    // The frame runs at y 6 from the caption's right edge (w + 9) around to x 9, which leaves the
    // caption's gap open.
    const QPoint outline[] = {{w + 9, 6}, {right - 1, 6}, {right - 1, bottom - 6}, {1, bottom - 6}, {1, 6}, {9, 6}};
    p.drawPolyline(outline, 6);
    p.setPen(fromColorRef(captionColour));
    p.drawText(QRect(9, 6 - h / 2, w, h), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption);
}
