/*
 * Turns a left-button release on a progress bar into a picked value, computed from the click's x,
 * and hands it to positionPicked. While pickable says no, the click is ignored.
 */
#include "CProgressCtrlDx.h"

#include <QMouseEvent>

CProgressCtrlDx::CProgressCtrlDx(QWidget *parent, int controlId) : QProgressBar(parent)
{
    if (controlId)
        setObjectName(QString::number(controlId));
    setTextVisible(false);
}

int CProgressCtrlDx::positionForClick(int lower, int upper, int x, int width)
{
    if (width <= 0)
        return lower;
    // The product is computed in 64 bits so that range times x cannot overflow. For example, range
    // 0 to 1000 with x 150 on a 300-pixel bar gives 500.
    return static_cast<int>(static_cast<long long>(upper - lower) * x / width);
}

void CProgressCtrlDx::mousePressEvent(QMouseEvent *e)
{
    // Taken here: passed on, the press would reach the page and move the panel.
    e->accept();
}

void CProgressCtrlDx::mouseReleaseEvent(QMouseEvent *e)
{
    QProgressBar::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || (pickable && !pickable()))
        return;
    setValue(positionForClick(minimum(), maximum(), static_cast<int>(e->position().x()), width()));
    if (positionPicked)
        positionPicked(value());
}
