#pragma once
// A progress bar the operator clicks to pick a position (the replay seeks
// there). The bar keeps its presses: a click on it never drags the panel.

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
    // Whether there is anything to pick now (a replay runs); unset, always.
    // A click with nothing to pick leaves the bar as it is.
    std::function<bool()> pickable;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};
