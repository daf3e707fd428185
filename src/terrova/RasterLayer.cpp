#include "RasterLayer.h"

#include "GridRecords.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

void RasterLayer::draw(QPainter &p, const QTransform &toScreen, const QRectF &visible, int screenWidth,
                       int screenHeight) const
{
    if (!raster_ || raster_->width < 1 || raster_->height < 1)
        return;
    const QRectF shown = visible.intersected(bounds_);
    if (shown.isEmpty())
        return;
    const int w = raster_->width, h = raster_->height;
    const double dx = bounds_.width() / w, dy = bounds_.height() / h;
    // Columns from the west, rows from the north.
    const int c0 = std::clamp(int(std::floor((shown.left() - bounds_.left()) / dx)), 0, w - 1);
    const int c1 = std::clamp(int(std::ceil((shown.right() - bounds_.left()) / dx)), c0 + 1, w);
    const int r0 = std::clamp(int(std::floor((bounds_.bottom() - shown.bottom()) / dy)), 0, h - 1);
    const int r1 = std::clamp(int(std::ceil((bounds_.bottom() - shown.top()) / dy)), r0 + 1, h);
    const int rowStep = std::max(1, (r1 - r0) / std::max(1, screenHeight));
    const int colStep = std::max(1, (c1 - c0) / std::max(1, screenWidth));
    const GridRect span {c0, r0, c1, r1};
    std::int32_t spanWidth = 0;
    if (!raster_->rh.RH_StartDraw || !raster_->rh.RH_StartDraw(raster_, nullptr, &span, 0, &spanWidth))
        return;
    QImage image((c1 - c0 + colStep - 1) / colStep, (r1 - r0 + rowStep - 1) / rowStep, QImage::Format_ARGB32);
    const PaletteRecord *palette = raster_->palette;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t *line = nullptr;
        std::int16_t bitOffset = 0;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (!raster_->rh.RH_GetLine(raster_, r0 + y * rowStep, &line, &bitOffset) || !line) {
            std::fill(out, out + image.width(), qRgba(0, 0, 0, 0));
            continue;
        }
        for (int x = 0; x < image.width(); ++x) {
            const std::size_t column = std::size_t(x) * std::size_t(colStep);
            std::uint32_t rgb = 0;
            if (raster_->pixelKind == PIXELS_RGB) {
                const std::uint8_t *px = line + 3 * column;
                rgb = std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2];
            } else {
                // A palette index: a byte, or one bit counted from the line's
                // bit offset, the most significant bit first.
                // (A line of bits holds an eighth as many bytes as pixels.)
                std::uint32_t index = 0;
                if (raster_->pixelKind == PIXELS_BITS) {
                    const std::size_t bit = std::size_t(std::max<std::int16_t>(bitOffset, 0)) + column;
                    index = (line[bit / 8] >> (7 - bit % 8)) & 1;
                } else {
                    index = line[column];
                }
                if (palette && index < palette->count) {
                    const std::uint8_t *e = palette->entries + 3 * std::size_t(index);
                    rgb = std::uint32_t(e[0]) << 16 | std::uint32_t(e[1]) << 8 | e[2];
                } else if (raster_->pixelKind == PIXELS_GREY) {
                    rgb = index * 0x010101u;
                }
            }
            out[x] = hasTransparentColour_ && rgb == transparentColour_ ? qRgba(0, 0, 0, 0) : (0xFF000000u | rgb);
        }
    }
    raster_->rh.RH_EndDraw(raster_);
    const QRectF cells(QPointF(bounds_.left() + c0 * dx, bounds_.bottom() - r1 * dy),
                       QPointF(bounds_.left() + c1 * dx, bounds_.bottom() - r0 * dy));
    p.drawImage(toScreen.mapRect(cells), image);
}
