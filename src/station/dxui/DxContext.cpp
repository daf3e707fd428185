/*
 * A software render core. A DxContext holds a back-buffer image the size of the window's frame, at
 * least MIN_BACK_BUFFER each way. Textures, text, lines and frames are painted into it, clipped to
 * context.clip, and present() copies a rectangle of it into a control's frontImage, which the
 * control paints. Textures load from PNG resources by id, with magenta made transparent, and can
 * be tinted through a cached modulated copy. Failures to create or load throw CDxException, while
 * copy errors and oversized preset requests show a message box instead.
 */
#include "DxContext.h"

#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// fromRgba reads 0xAARRGGBB, so the colours passed here carry alpha in the top byte.
QColor argb(std::uint32_t c) { return QColor::fromRgba(c); }

// QRect keeps right = left + width - 1; the drawing operations take the
// Windows convention of exclusive right and bottom edges.
int right(const QRect &r) { return r.x() + r.width(); }
int bottom(const QRect &r) { return r.y() + r.height(); }

void showError(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
}

} // namespace

void beginBackBuffer(QPainter &painter, DxContext &context)
{
    // Each drawing call opens its own painter on the back buffer, and the clip applies only when
    // one is set.
    painter.begin(&context.backBuffer);
    if (!context.clip.isEmpty())
        painter.setClipRect(context.clip);
}

const QImage &DxTexture::modulated() const
{
    // Opaque white is the identity tint, so the image itself is returned and nothing is cached.
    if (colour == 0xFFFFFFFF)
        return image;
    // The cache is rebuilt when the tint changes or the image changes, since the image's cacheKey
    // differs after any change.
    if (cache_.isNull() || cacheColour_ != colour || cacheKey_ != image.cacheKey()) {
        cache_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const unsigned a = colour >> 24, r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
        for (int y = 0; y < cache_.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(cache_.scanLine(y));
            for (int x = 0; x < cache_.width(); ++x) {
                const QRgb p = line[x];
                // Each colour channel is scaled by its tint channel and by the tint's alpha, and
                // alpha by the tint's alpha alone. For example, tint 0x80FF0000 on opaque white
                // gives red 128, green 0, blue 0 and alpha 128.
                line[x] = qRgba(qRed(p) * r / 255 * a / 255, qGreen(p) * g / 255 * a / 255,
                                qBlue(p) * b / 255 * a / 255, qAlpha(p) * a / 255);
            }
        }
        cacheColour_ = colour;
        cacheKey_ = image.cacheKey();
    }
    return cache_;
}

void CreateDxContext(QWidget *window, DxContext &context)
{
    context.window = window;
    if (!window)
        return;
    const QRect outer = window->frameGeometry();
    // The floor keeps tiny or zero-sized windows from getting an empty buffer.
    const int width = std::max(outer.width(), MIN_BACK_BUFFER);
    const int height = std::max(outer.height(), MIN_BACK_BUFFER);
    context.backBuffer = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (context.backBuffer.isNull())
        throw CDxException(QStringLiteral("Failed to creat Direct3D Device!"));
    context.backBuffer.fill(context.clearColour);
}

void DestroyDxContext(DxContext &context)
{
    context.backBuffer = QImage();
    context.window = nullptr;
}

void applyColourKey(QImage &picture)
{
    // Only exact opaque magenta becomes fully transparent; near-magenta pixels are left as they
    // are.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] == 0xFFFF00FFu)
                line[x] = 0;
    }
}

void LoadTexture(DxTexture &texture, const DxContext *, int resourceId)
{
    const QString failure =
        QStringLiteral("Failed in calling D3DXCreateTextureFromResource with ID(%1)").arg(resourceId);
    QImage picture(QStringLiteral(":/res/images/%1.png").arg(resourceId));
    // The thrown message is cut to 127 characters.
    if (picture.isNull())
        throw CDxException(failure.left(127));
    applyColourKey(picture);
    texture.image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    texture.width = texture.image.width();
    texture.height = texture.image.height();
    texture.sourceRect = QRect(0, 0, texture.width, texture.height);
}

int presetSizeFor(int width, int height)
{
    // Returns the smallest power of two from 32 to 2048 that covers both sides, or 0 when either
    // side exceeds 2048. For example, 100 by 40 gives 128.
    if (width > 2048 || height > 2048)
        return 0;
    for (int size = 32; size <= 2048; size *= 2)
        if (size >= width && size >= height)
            return size;
    return 2048;
}

void LoadPresetTexture(const DxContext *context, int width, int height, DxTexture &texture, const int (&presetIds)[7])
{
    int size = presetSizeFor(width, height);
    if (size == 0) {
        showError(QStringLiteral("控件窗口过大超过2048,请设置更大的预设纹理"), QStringLiteral("错误"));
        // After the error box, it falls back to the 32 size.
        size = 32;
    }
    // This maps 32 to 0, 64 to 1 and so on up to 2048 to 6, one index per preset id.
    const int index = static_cast<int>(std::log2(size)) - 5; // 32 is the first
    LoadTexture(texture, context, presetIds[index]);
}

void CopyTexturePixels(DxTexture *dest, QRect destRect, const DxTexture *src, QRect srcRect)
{
    if (!dest || !dest->loaded()) {
        showError(QStringLiteral("Dest图片加载错误"), QStringLiteral("ERROR"));
        return;
    }
    if (!src || !src->loaded()) {
        showError(QStringLiteral("Src图片加载错误"), QStringLiteral("ERROR"));
        return;
    }
    // Right and bottom edges are exclusive and are clipped to each picture's size.
    const int destRight = std::min(right(destRect), dest->image.width());
    const int destBottom = std::min(bottom(destRect), dest->image.height());
    const int srcRight = std::min(right(srcRect), src->image.width());
    const int srcBottom = std::min(bottom(srcRect), src->image.height());
    // Negative origins would start outside the pictures: count from inside.
    const int dx0 = std::max(destRect.x(), 0), dy0 = std::max(destRect.y(), 0);
    const int sx0 = std::max(srcRect.x(), 0), sy0 = std::max(srcRect.y(), 0);
    // Copies the overlap of both clipped rectangles. For example, a destination at x 5 in a
    // 12-wide image leaves 7 columns when the source allows at least that many.
    const int columns = std::min(destRight - dx0, srcRight - sx0);
    const int rows = std::min(destBottom - dy0, srcBottom - sy0);
    for (int row = 0; row < rows; ++row) {
        // Pixels are copied raw as 32-bit words, with no blending.
        const auto *from = reinterpret_cast<const QRgb *>(src->image.constScanLine(sy0 + row)) + sx0;
        auto *to = reinterpret_cast<QRgb *>(dest->image.scanLine(dy0 + row)) + dx0;
        // A negative column count copies nothing, and a non-positive row count skips the loop.
        std::copy(from, from + std::max(columns, 0), to);
    }
}

void CreateDxLine(DxLine &line, const DxContext *, float width, std::uint32_t colour)
{
    // A width of 1 and colour 0xFF000000 leave DxLine's defaults in place.
    line = DxLine {};
    if (width != 1.0f)
        line.width = width;
    if (colour != 0xFF000000)
        line.colour = colour;
}

void CreateDxFont(DxFont &font, const QFont &logFont)
{
    QFont made = logFont;
    // The family name is cut to 31 characters.
    made.setFamily(logFont.family().left(31));
    font.font = made;
    font.created = true;
}

int alignmentForFormat(std::uint32_t format)
{
    int flags = 0;
    // Centre wins over right, and neither means left.
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical flags apply to single-line or non-wrapping text; wrapping multi-line text is always
    // top-aligned.
    if (format & DT_SINGLELINE || !(format & DT_WORDBREAK))
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    return flags;
}

namespace {

void present(DxContext *context, QWidget *window, QRect source, QRect destination)
{
    // Only DxPresentable controls receive a present; any other widget is skipped.
    auto *target = dynamic_cast<DxPresentable *>(window);
    if (!target)
        return;
    // frontImage is recreated and blacked whenever the control's size differs from it.
    if (target->frontImage.size() != window->size()) {
        target->frontImage = QImage(window->size(), QImage::Format_ARGB32_Premultiplied);
        target->frontImage.fill(Qt::black);
    }
    QPainter painter(&target->frontImage);
    // Source mode copies back-buffer pixels, alpha included, instead of blending them over the old
    // front.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Equal sizes copy unscaled; otherwise the source is scaled into the destination.
    if (source.size() == destination.size())
        painter.drawImage(destination.topLeft(), context->backBuffer, source);
    else
        painter.drawImage(destination, context->backBuffer, source);
    painter.end();
    // Inside the window's own paint the new image is shown right after.
    if (!window->testAttribute(Qt::WA_WState_InPaintEvent))
        window->update(destination);
}

} // namespace

void DrawTexture(const DxTexture *texture, const QRect *destRect, DxContext *context, QWidget *window,
                 const QRect *srcRect, unsigned flags)
{
    if (!window || !context || !context->hasDevice())
        return;
    const QRect client = window->rect();
    // Clearing comes before drawing, so clear, draw and present in one call redraws from blank.
    if (flags & DX_CLEAR)
        context->backBuffer.fill(context->clearColour);
    if ((flags & DX_DRAW) && texture && texture->loaded()) {
        QPainter painter;
        beginBackBuffer(painter, *context);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QTransform rotation;
        // Rotation applies only when pivot x, pivot y and angle are all nonzero, and it turns
        // about the pivot in back-buffer coordinates.
        if (texture->pivotX != 0 && texture->pivotY != 0 && texture->angle != 0) {
            rotation.translate(texture->pivotX, texture->pivotY);
            rotation.rotateRadians(texture->angle);
            rotation.translate(-texture->pivotX, -texture->pivotY);
        }
        const QImage &picture = texture->modulated();
        // Without a destination, the texture's sourceRect is drawn unscaled at the buffer origin.
        if (!destRect) {
            painter.setTransform(rotation);
            painter.drawImage(QPointF(0, 0), picture, texture->sourceRect);
        } else {
            const QRect source = srcRect ? *srcRect : texture->sourceRect;
            // Scaled into the destination first, then rotated about the
            // back-buffer pivot.
            painter.setTransform(rotation);
            painter.drawImage(QRectF(*destRect), picture, QRectF(source));
        }
    }
    if (flags & DX_PRESENT) {
        // With no destRect, the client area is presented one to one. With destRect but no srcRect,
        // the texture's full size, or the client area when there is no texture, maps onto
        // destRect.
        if (!destRect)
            present(context, window, client, client);
        else if (!srcRect)
            present(context, window, texture ? QRect(0, 0, texture->width, texture->height) : client, *destRect);
        else
            present(context, window, *srcRect, *destRect);
    }
}

void DrawTextDx(const DxFont &font, const QString &text, DxContext *context, QWidget *window, QRect rect)
{
    // An uncreated font throws, even when there is no device to draw on.
    if (!font.created)
        throw CDxException(QStringLiteral("m_pFont is NULL"));
    if (!context || !context->hasDevice())
        return;
    QPainter painter;
    beginBackBuffer(painter, *context);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font.font);
    painter.setPen(argb(font.colour));
    painter.drawText(rect, alignmentForFormat(font.format), text);
}

void DrawLineDx(QPointF a, QPointF b, DxContext *context, QWidget *, const DxLine &line)
{
    // Zero-length lines and a missing device draw nothing.
    if (a == b || !context || !context->hasDevice())
        return;
    QPainter painter;
    beginBackBuffer(painter, *context);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(argb(line.colour), line.width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(a, b);
}

void DrawFrameDx(QRect rect, DxContext *context, DxLine &line, float width, std::uint32_t outlineColour,
                 std::uint32_t fillColour)
{
    if (!context || !context->hasDevice() || rect.width() == 0 || rect.height() == 0)
        return;
    QPainter painter;
    beginBackBuffer(painter, *context);
    painter.setRenderHint(QPainter::Antialiasing);
    // Edges are exclusive: a 10 by 4 rectangle at the origin is outlined from x 0 to 10 and y 0 to
    // 4.
    const qreal l = rect.x(), t = rect.y(), r = right(rect), b = bottom(rect);
    QPainterPath outline;
    outline.moveTo(l, t);
    outline.lineTo(r, t);
    outline.lineTo(r, b);
    outline.lineTo(l, b);
    outline.lineTo(l, t);
    painter.setPen(QPen(argb(outlineColour), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(outline);
    // line records the last pen used: the outline's, or the fill band's when there is a fill.
    line.width = width;
    line.colour = outlineColour;
    // The fill is drawn only when the fill colour's alpha is nonzero.
    if (fillColour >> 24) {
        // The fill is one thick horizontal stroke through the middle, as tall as the height minus
        // half the outline width. For example, height 20 with width 2 gives a 19-pixel band.
        const qreal band = (b - t) - width / 2;
        painter.setPen(QPen(argb(fillColour), band, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(l, (t + b) / 2), QPointF(r, (t + b) / 2));
        line.width = static_cast<float>(band);
        line.colour = fillColour;
    }
}
