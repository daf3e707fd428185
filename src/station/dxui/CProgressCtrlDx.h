#pragma once
// A progress bar the operator clicks to pick a position (the replay seeks
// there).

#include <QProgressBar>

#include <functional>

class CProgressCtrlDx : public QProgressBar {
    Q_OBJECT
public:
    explicit CProgressCtrlDx(QWidget *parent = nullptr, int controlId = 0);

    // The position a click at x picks on a bar `width` pixels wide.
    static int positionForClick(int lower, int upper, int x, int width);

    // Receives each picked position.
    std::function<void(int)> positionPicked;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
};
