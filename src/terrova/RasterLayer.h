#pragma once
// A layer that the map engine draws: a grid opened through the grid engine,
// or an image opened through a raster handler. Either way its handler hands
// over a RasterRecord and colours lines of it on request; this class draws
// the part of those lines that the view shows.

#include <QRectF>
#include <QString>

#include <cstdint>

class QPainter;
class QTransform;
struct RasterRecord;

class RasterLayer {
public:
    RasterLayer() = default;
    virtual ~RasterLayer() = default;
    RasterLayer(const RasterLayer &) = delete;
    RasterLayer &operator=(const RasterLayer &) = delete;

    // False with `error` when no handler reads the file or it cannot be
    // placed on this map.
    virtual bool open(const QString &file, QString &error) = 0;
    // West to east, south to north, in degrees.
    QRectF bounds() const { return bounds_; }
    // Draws the part within `visible` (longitude, latitude) at no more lines
    // and columns than the screen shows; pixels of the transparent colour,
    // where there is one, let the layers below show through.
    void draw(QPainter &p, const QTransform &toScreen, const QRectF &visible, int screenWidth,
              int screenHeight) const;

protected:
    RasterRecord *raster_ = nullptr; // owned by the subclass's handler
    QRectF bounds_;
    bool hasTransparentColour_ = false;
    std::uint32_t transparentColour_ = 0; // red x 65536 + green x 256 + blue
};
