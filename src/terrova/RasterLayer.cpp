#include "RasterLayer.h"

#include "GridRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// No picture grows past this many pixels a side, whatever the window.
constexpr int MOST_PICTURE_PIXELS = 8192;
// A picture drawn a little larger or smaller than it was made still looks
// right; past this it is made again at the new scale.
constexpr double SCALE_SLACK = 0.02;

} // namespace

QString RasterLayer::engineFolder()
{
    // Built, the modules sit beside the program; installed, the program is
    // in bin/ and the modules in lib/corvane/.
    const QDir program(QCoreApplication::applicationDirPath());
    if (QFileInfo::exists(program.filePath(QStringLiteral("quarnid.so"))))
        return program.path();
    return QDir::cleanPath(program.filePath(QStringLiteral("../lib/corvane")));
}

QImage RasterLayer::readLines(int c0, int r0, int c1, int r1, int colStep, int rowStep) const
{
    const int columns = (c1 - c0 + colStep - 1) / colStep, rows = (r1 - r0 + rowStep - 1) / rowStep;
    QImage image(columns, rows, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    const GridRect span {c0, r0, c1, r1};
    std::int32_t spanWidth = 0;
    // The handler's s is how many rows each drawn row passes over.
    if (!raster_->rh.RH_StartDraw || !raster_->rh.RH_StartDraw(raster_, nullptr, &span, rowStep - 1, &spanWidth))
        return QImage();
    const PaletteRecord *palette = raster_->palette;
    for (int y = 0; y < rows; ++y) {
        std::uint8_t *line = nullptr;
        std::int16_t bitOffset = 0;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (!raster_->rh.RH_GetLine(raster_, r0 + y * rowStep, &line, &bitOffset) || !line)
            continue; // a row the handler cannot give stays clear
        for (int x = 0; x < columns; ++x) {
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
            out[x] = hasTransparentColour_ && rgb == transparentColour_ ? 0u : (0xFF000000u | rgb);
        }
    }
    raster_->rh.RH_EndDraw(raster_);
    return image;
}

bool RasterLayer::covers(const QTransform &toScreen, const QRectF &needed) const
{
    const Picture &pic = picture_;
    if (pic.image.isNull())
        return false;
    const double xRatio = std::abs(toScreen.m11()) / pic.xScale, yRatio = std::abs(toScreen.m22()) / pic.yScale;
    const auto near = [](double ratio) { return std::abs(ratio - 1) <= SCALE_SLACK; };
    // The area is the intersection of a rectangle with the bounds; a need
    // cut from the same bounds may differ from it in the last bit.
    const double ex = 1e-9 * std::max(1.0, pic.area.width()), ey = 1e-9 * std::max(1.0, pic.area.height());
    return near(xRatio) && near(yRatio) && pic.area.adjusted(-ex, -ey, ex, ey).contains(needed);
}

void RasterLayer::prepare(const QTransform &toScreen, const QRectF &needed, QSize window) const
{
    if (!raster_ || raster_->width < 1 || raster_->height < 1 || bounds_.isEmpty())
        return;
    const QRectF want = needed.intersected(bounds_);
    if (want.isEmpty() || covers(toScreen, want))
        return;
    const double sx = std::abs(toScreen.m11()), sy = std::abs(toScreen.m22());
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy))
        return;
    QRectF area = want.adjusted(-window.width() / 4.0 / sx, -window.height() / 4.0 / sy, window.width() / 4.0 / sx,
                                window.height() / 4.0 / sy)
                      .intersected(bounds_);
    if (area.width() * sx > MOST_PICTURE_PIXELS || area.height() * sy > MOST_PICTURE_PIXELS)
        area = want; // no margin for a window this large
    Picture pic;
    pic.area = area;
    pic.xScale = std::min(sx, MOST_PICTURE_PIXELS / area.width());
    pic.yScale = std::min(sy, MOST_PICTURE_PIXELS / area.height());
    const int width = std::clamp(int(std::ceil(area.width() * pic.xScale)), 1, MOST_PICTURE_PIXELS);
    const int height = std::clamp(int(std::ceil(area.height() * pic.yScale)), 1, MOST_PICTURE_PIXELS);

    // The cells under the area, every step one so that the lines read are
    // no more than the picture's pixels.
    const int w = raster_->width, h = raster_->height;
    const double dx = bounds_.width() / w, dy = bounds_.height() / h;
    const int c0 = std::clamp(int(std::floor((area.left() - bounds_.left()) / dx)), 0, w - 1);
    const int c1 = std::clamp(int(std::ceil((area.right() - bounds_.left()) / dx)), c0 + 1, w);
    const int r0 = std::clamp(int(std::floor((bounds_.bottom() - area.bottom()) / dy)), 0, h - 1);
    const int r1 = std::clamp(int(std::ceil((bounds_.bottom() - area.top()) / dy)), r0 + 1, h);
    const int colStep = std::clamp(int(std::floor(1 / (dx * pic.xScale))), 1, w);
    const int rowStep = std::clamp(int(std::floor(1 / (dy * pic.yScale))), 1, h);
    const QImage lines = readLines(c0, r0, c1, r1, colStep, rowStep);
    pic.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (lines.isNull() || pic.image.isNull()) {
        picture_ = Picture();
        return;
    }
    pic.image.fill(Qt::transparent);
    const auto toPicture = [&](double lon, double lat) {
        return QPointF((lon - area.left()) * pic.xScale, (area.bottom() - lat) * pic.yScale);
    };
    const QRectF cells(toPicture(bounds_.left() + c0 * dx, bounds_.bottom() - r0 * dy),
                       toPicture(bounds_.left() + (c0 + lines.width() * colStep) * dx,
                                 bounds_.bottom() - (r0 + lines.height() * rowStep) * dy));
    QPainter q(&pic.image);
    q.setRenderHint(QPainter::SmoothPixmapTransform);
    // The last step may reach past the layer's edge: cut it there.
    q.setClipRect(QRectF(toPicture(bounds_.left(), bounds_.bottom()), toPicture(bounds_.right(), bounds_.top())));
    q.drawImage(cells, lines);
    q.end();
    // A picture the layer covers edge to edge is copied, not blended, at
    // every repaint after.
    bool opaque = !hasTransparentColour_;
    for (int y = 0; opaque && y < pic.image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(pic.image.constScanLine(y));
        opaque = std::all_of(row, row + pic.image.width(), [](QRgb px) { return qAlpha(px) == 255; });
    }
    if (opaque)
        pic.image.reinterpretAsFormat(QImage::Format_RGB32);
    picture_ = std::move(pic);
}

void RasterLayer::draw(QPainter &p, const QTransform &toScreen, const QRectF &visible, int screenWidth,
                       int screenHeight) const
{
    prepare(toScreen, visible, QSize(screenWidth, screenHeight));
    const Picture &pic = picture_;
    if (pic.image.isNull() || !pic.area.intersects(visible))
        return;
    const QPointF corner = toScreen.map(QPointF(pic.area.left(), pic.area.bottom()));
    const double sx = std::abs(toScreen.m11()), sy = std::abs(toScreen.m22());
    if (std::abs(sx - pic.xScale) <= 1e-9 * sx && std::abs(sy - pic.yScale) <= 1e-9 * sy)
        p.drawImage(corner, pic.image); // the scale it was made at: a copy
    else
        p.drawImage(QRectF(corner, QSizeF(pic.image.width() * sx / pic.xScale, pic.image.height() * sy / pic.yScale)),
                    pic.image);
}
