/*
 * Builds the drawing resources that the Dx controls have in common, and the background of a single
 * control. The button looks and the static font are held only through weak pointers. The first
 * acquirer builds them, later acquirers share that object while any holder keeps it, and the next
 * acquirer after the last release builds them anew. A control's background is copied from its page
 * picture into a blank preset texture and drawn at the back-buffer origin.
 */
#include "DxShared.h"

#include "CDlgDx.h"

#include <QPainter>

namespace {

std::weak_ptr<ButtonLooks> sharedLooks;
std::weak_ptr<DxFont> sharedStaticFont;

} // namespace

std::shared_ptr<ButtonLooks> acquireButtonLooks(DxContext *context, const QWidget *parent)
{
    if (auto looks = sharedLooks.lock())
        return looks;
    auto looks = std::make_shared<ButtonLooks>();
    LoadTexture(looks->normal, context, 151);
    LoadTexture(looks->pressed, context, 149);
    LoadTexture(looks->lit, context, 148);
    LoadTexture(looks->pending, context, 163);
    CreateDxLine(looks->frameLine, context, 1.0f, 0xC0C0C0C0);
    CreateDxFont(looks->font, parent ? parent->font() : QFont());
    looks->font.format = DT_CENTER | DT_VCENTER;
    // The weak pointer is set only after every load has succeeded, so if one raises, nothing is
    // cached and the next call tries again.
    sharedLooks = looks;
    return looks;
}

std::shared_ptr<DxFont> acquireStaticFont(const QWidget *parent)
{
    if (auto font = sharedStaticFont.lock())
        return font;
    auto font = std::make_shared<DxFont>();
    CreateDxFont(*font, parent ? parent->font() : QFont());
    font->format = DT_CENTER | DT_VCENTER;
    sharedStaticFont = font;
    return font;
}

std::unique_ptr<DxTexture> cutBackground(DxContext *context, const QWidget *control, int pictureId)
{
    // A picture id of 0 gives no texture, and drawControlBackground then clears the control's
    // rectangle to black instead.
    if (pictureId == 0)
        return nullptr;
    auto background = std::make_unique<DxTexture>();
    LoadPresetTexture(context, control->width(), control->height(), *background);
    DxTexture picture;
    LoadTexture(picture, context, pictureId);
    // The picture is the page's: a control inside a group frame is placed
    // by the page, not by the frame.
    QRect onPicture = control->geometry();
    for (const QWidget *up = control->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const CDlgDx *>(up)) {
            // For example, a control at 5,10 in a group frame that sits at 20,30 on the page is
            // read from 25,40 of the picture.
            onPicture.moveTopLeft(control->mapTo(up, QPoint(0, 0)));
            break;
        }
    CopyTexturePixels(background.get(), QRect(0, 0, control->width(), control->height()), &picture, onPicture);
    return background;
}

void drawControlBackground(DxContext *context, QWidget *control, const DxTexture *background)
{
    if (background) {
        DrawTexture(background, nullptr, context, control, nullptr, DX_DRAW);
        return;
    }
    // Black behind the control; only its own rectangle is ever presented.
    context->clearColour = 0xFF000000;
    QPainter painter(&context->backBuffer);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(control->rect(), QColor(0, 0, 0));
}
