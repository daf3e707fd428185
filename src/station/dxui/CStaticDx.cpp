/*
 * Draws a label's text through the render context. InitDx binds the context, a shared font and the
 * piece of page picture behind the control. DrawStatic paints that background and the centred text
 * into the back buffer, then presents the control's rectangle into frontImage, which paintEvent
 * copies to the screen. Without a context, the label paints as a plain QLabel.
 */
#include "CStaticDx.h"

#include "DxDispatch.h"

#include <QFontMetrics>
#include <QPainter>

CStaticDx::CStaticDx(QWidget *parent, int controlId) : QLabel(parent)
{
    if (controlId)
        setObjectName(QString::number(controlId));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CStaticDx::InitDx(DxContext *context, int pictureId)
{
    context_ = context;
    font_ = acquireStaticFont(parentWidget());
    background_ = cutBackground(context, this, pictureId);
    frontValid_ = false;
    update();
}

void CStaticDx::setDxText(const QString &value)
{
    setText(value);
    DrawStatic();
}

void CStaticDx::SetTwoStateText(bool flag)
{
    // shownFlag_ starts at -1, so the first call always draws. forceRedraw makes one call draw
    // even when the flag is unchanged.
    if (shownFlag_ == int(flag) && !forceRedraw)
        return;
    shownFlag_ = flag;
    forceRedraw = false;
    setDxText(flag ? QStringLiteral("m") : QStringLiteral("s"));
}

void CStaticDx::DrawStatic()
{
    // Without a context or device it only schedules a repaint; paintEvent then decides whether to
    // redraw.
    if (!context_ || !context_->hasDevice()) {
        update();
        return;
    }
    drawControlBackground(context_, this, background_.get());
    const QString shown = text().left(31);
    if (!shown.isEmpty()) {
        const QFontMetrics metrics(font_->font);
        QRect r = rect();
        // Vertically centred by moving the top down; the font centres across.
        r.setTop(height() / 2 - metrics.height() / 2);
        DxFont font = *font_;
        // The alpha is forced to opaque, whatever textColour carries in its top byte.
        font.colour = (textColour & 0x00FFFFFF) | 0xFF000000;
        font.format = DT_CENTER | DT_SINGLELINE;
        DrawTextDx(font, shown, context_, this, r);
    }
    const QRect r = rect();
    DrawTexture(nullptr, &r, context_, this, &r, DX_PRESENT);
    frontValid_ = true;
    drawnText_ = text();
    ++redraws_;
}

void CStaticDx::paintEvent(QPaintEvent *e)
{
    if (!context_) {
        QLabel::paintEvent(e); // the system paints it, in its parent's font
        return;
    }
    // A redraw is needed after a resize invalidated the front image, or when setText changed the
    // text without going through DrawStatic.
    if (!frontValid_ || drawnText_ != text())
        runDrawRequest([this] { DrawStatic(); });
    QPainter painter(this);
    if (!frontImage.isNull())
        painter.drawImage(0, 0, frontImage);
}

void CStaticDx::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    frontValid_ = false;
}
