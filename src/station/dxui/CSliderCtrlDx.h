#pragma once
// A slider that shows the page picture through its background and takes its
// initial position the first time it is shown.

#include <QSlider>

class CSliderCtrlDx : public QSlider {
    Q_OBJECT
public:
    explicit CSliderCtrlDx(QWidget *parent = nullptr, int controlId = 0);
    int initialPosition = 0;
    bool applyInitialPosition = true;

protected:
    void showEvent(QShowEvent *e) override;
};
