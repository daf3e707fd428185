#pragma once
// Light-blue text centred over its piece of the page picture, drawn through
// the render core.

#include "DxContext.h"
#include "DxShared.h"

#include <QLabel>

#include <memory>

class CStaticDx : public QLabel, public DxPresentable {
    Q_OBJECT
public:
    explicit CStaticDx(QWidget *parent = nullptr, int controlId = 0);

    void InitDx(DxContext *context, int pictureId);
    // Sets the text and redraws at once.
    void setDxText(const QString &text);
    // "m" when set, "s" when clear; nothing happens when the flag is unchanged.
    void SetTwoStateText(bool flag);
    void DrawStatic();

    std::uint32_t textColour = 0xFF00C0F0;
    bool forceRedraw = false;
    int redrawCount() const { return redraws_; }
    // The font its text is drawn in.
    QFont captionFont() const { return font_ ? font_->font : font(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    DxContext *context_ = nullptr;
    std::shared_ptr<DxFont> font_;
    std::unique_ptr<DxTexture> background_;
    int shownFlag_ = -1;
    bool frontValid_ = false;
    QString drawnText_;
    int redraws_ = 0;
};
