#pragma once
// A plain window that shows what the render core presents into it: the
// flight display surface, the left panel.

#include "DxContext.h"

#include <QFrame>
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
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!frontImage.isNull())
            painter.drawImage(0, 0, frontImage);
    }
};
