#pragma once
// What the Dx controls share: the class-wide looks of the buttons and the
// background cut out of a page picture for one control.

#include "DxContext.h"

#include <QWidget>

#include <memory>

struct ButtonLooks {
    DxTexture normal, pressed, lit, pending; // 151, 149, 148, 163
    DxLine frameLine;
    DxFont font;
};

// The looks, made by the first caller (raises CDxException when the pictures
// are missing); released when the last holder lets go.
std::shared_ptr<ButtonLooks> acquireButtonLooks(DxContext *context, const QWidget *parent);
// The class-wide font of the statics, made from their parent's font.
std::shared_ptr<DxFont> acquireStaticFont(const QWidget *parent);

// The part of picture `pictureId` that lies behind `control` (its rectangle
// within its parent), in a blank preset texture.
std::unique_ptr<DxTexture> cutBackground(DxContext *context, const QWidget *control, int pictureId);

// Draws the background of a control at the back-buffer origin, or clears
// its rectangle to black when it has none.
void drawControlBackground(DxContext *context, QWidget *control, const DxTexture *background);
