/*
 * A horizontal slider that applies initialPosition once, on its first show. Later shows keep
 * whatever value it has by then.
 */
#include "CSliderCtrlDx.h"

CSliderCtrlDx::CSliderCtrlDx(QWidget *parent, int controlId) : QSlider(Qt::Horizontal, parent)
{
    if (controlId)
        setObjectName(QString::number(controlId));
    setAutoFillBackground(false);
}

void CSliderCtrlDx::showEvent(QShowEvent *e)
{
    if (applyInitialPosition) {
        applyInitialPosition = false;
        setValue(initialPosition);
    }
    QSlider::showEvent(e);
}
