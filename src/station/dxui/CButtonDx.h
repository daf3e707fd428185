#pragma once
// The station's push button: drawn through the render core with one of four
// looks (normal, lit, pressed, pending), a caption that may follow its lit
// state, and the operator command it posts when the mouse is released.

#include "DxContext.h"
#include "DxShared.h"

#include <QPushButton>

#include <memory>

class CButtonDx : public QPushButton, public DxPresentable {
    Q_OBJECT
public:
    enum DrawState { STATE_NORMAL = 0, STATE_LIT = 1, STATE_PRESSED = 2, STATE_DISABLED = 5 };
    // The caption's colour while its command is pending.
    static constexpr std::uint32_t PENDING_TEXT = 0xF0FFFF00;

    explicit CButtonDx(QWidget *parent = nullptr, int controlId = 0);
    ~CButtonDx() override;

    int controlId() const { return controlId_; }

    // Attaches the render context; pictureId names the page picture whose
    // part behind the button becomes its background (0: black).
    void InitDx(DxContext *context, int pictureId);
    void SetLit(bool lit, const QString *litText = nullptr, const QString *unlitText = nullptr);
    void SetOwnFont(const QFont &windowFont);
    // Draws and presents the button now.
    void DrawButton();
    // The caption by kind: -1 the other state's, 0 the window text, 1 the
    // current state's.
    QString caption(int kind);

    bool lit = false;
    int drawState = STATE_NORMAL;
    int textAlpha = 255;
    int pageId = 0;
    bool acknowledged = true;
    bool captionsPending = true;
    bool forceRedraw = false;
    QString unlitCaption, litCaption;
    std::uint32_t textColour = 0xFF00C0F0;

    // The font its caption is drawn in.
    QFont captionFont() const;
    // Redraws so far, for measuring and tests.
    int redrawCount() const { return redraws_; }
    // The station lights and darkens it (a mode, an option, a switch): it is
    // told to assistive tools as checked or not.
    bool twoState() const { return twoState_; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void captureCaptions();
    // Tells assistive tools of a change of lit or pending since last told.
    void announceStates();

    int controlId_;
    DxContext *context_ = nullptr;
    std::shared_ptr<ButtonLooks> looks_;
    std::unique_ptr<DxTexture> background_;
    QString drawnText_;
    std::unique_ptr<DxFont> ownFont_;
    bool frontValid_ = false;
    bool releasingMouse_ = false;
    int redraws_ = 0;
    bool twoState_ = false;
    bool toldTwoState_ = false, toldChecked_ = false, toldBusy_ = false;
};
