#pragma once
// A page of the tool panel: its picture as background, the table of its
// controls by identifier, and the notifications of its replay and route
// controls. A drag on the page itself moves the panel.

#include "BodyDrag.h"

#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class CDlgDx : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX_CONTROLS = 32;

    CDlgDx(QWidget *parent, int templateId, int pictureId);

    int templateId() const { return templateId_; }
    int pictureId() const { return pictureId_; }

    // Keeps (identifier, control) pairs; false once the table is full.
    bool registerControl(int controlId, QWidget *control);
    QWidget *control(int controlId) const;
    int controlCount() const { return static_cast<int>(controls_.size()); }

    // Wires the notifications of combo 1029, slider 1090 and list 1010 that
    // the page holds.
    void connectNotifications();
    // Receives the replay pacing the operator chose, in milliseconds.
    std::function<void(int)> replayPacingChanged;

    // The pacing for a replay-interval text such as "256ms".
    static int pacingForText(const QString &text);
    // The pacing for the slider released at position p.
    static int pacingForSlider(int p);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    BodyDrag drag_;
    int templateId_;
    int pictureId_;
    std::vector<std::pair<int, QWidget *>> controls_;
};
