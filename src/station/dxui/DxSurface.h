#pragma once
// A plain window that shows what the render core presents into it: the
// flight display surface, the left panel.

#include "DxContext.h"

#include <QFrame>
#include <QPaintEvent>
#include <QPainter>

class DxSurface : public QFrame, public DxPresentable {
    Q_OBJECT
public:
    explicit DxSurface(QWidget *parent = nullptr, int controlId = 0) : QFrame(parent)
    {
        if (controlId)
            setObjectName(QString::number(controlId));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // Only what changed, and black only where nothing was presented.
        QPainter painter(this);
        const QRect shown = e->rect() & frontImage.rect();
        if (shown != e->rect())
            painter.fillRect(e->rect(), Qt::black);
        if (!shown.isEmpty())
            painter.drawImage(shown.topLeft(), frontImage, shown);
    }
};
