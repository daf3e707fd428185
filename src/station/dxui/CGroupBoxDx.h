#pragma once
// A group frame with a gap for its caption, in the page's light blue.

#include <QGroupBox>

class CGroupBoxDx : public QGroupBox {
    Q_OBJECT
public:
    explicit CGroupBoxDx(QWidget *parent = nullptr, int controlId = 0);

    // Colours as 0x00BBGGRR.
    void setColours(unsigned captionColour, unsigned frameColour);
    static QColor fromColorRef(unsigned colorRef);

    unsigned captionColour = 0x00FFC000;
    unsigned frameColour = 0x00FFC000;

protected:
    void paintEvent(QPaintEvent *e) override;
    // The frame holds its controls, but a press on the frame itself is the
    // page's: it drags the panel.
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};
