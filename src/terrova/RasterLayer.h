#pragma once
// A layer that the map engine draws: a grid opened through the grid engine,
// or an image or scene opened through a raster handler. Either way its
// handler hands over a RasterRecord and colours lines of it on request; this
// class draws the part of those lines that the view shows.
//
// Reading lines is dear (a JPEG is decoded from its top to reach a row), so
// the layer keeps a picture of what the view needs at the view's scale,
// with a margin for the pans to come; a repaint at the same scale within
// it only copies the picture.

#include <QImage>
#include <QRectF>
#include <QSize>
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

    // Makes the picture cover `needed` (longitude, latitude) at the scale of
    // `toScreen` (degrees to pixels, north up), reading the handler's lines
    // only when the picture kept does not already. The margin is a quarter
    // of `window` on each side.
    void prepare(const QTransform &toScreen, const QRectF &needed, QSize window) const;
    // Draws the part within `visible` at no more lines and columns than the
    // screen shows, smoothed where a pixel of the layer spans several of the
    // screen; pixels of the transparent colour, where there is one, let the
    // layers below show through.
    void draw(QPainter &p, const QTransform &toScreen, const QRectF &visible, int screenWidth, int screenHeight) const;

    // Where the program looks for the map engine's modules: beside itself,
    // else (installed) in ../lib/corvane.
    static QString engineFolder();

protected:
    RasterRecord *raster_ = nullptr; // owned by the subclass's handler
    QRectF bounds_;
    bool hasTransparentColour_ = false;
    std::uint32_t transparentColour_ = 0; // red x 65536 + green x 256 + blue

private:
    // The handler's lines over `cells` (columns and rows, right and bottom
    // exclusive), every `step` one, in colour.
    QImage readLines(int c0, int r0, int c1, int r1, int colStep, int rowStep) const;
    bool covers(const QTransform &toScreen, const QRectF &needed) const;

    struct Picture {
        QImage image;                  // premultiplied, clear where the layer is not; or opaque
        QRectF area;                   // what it shows: west to east, south to north
        double xScale = 0, yScale = 0; // its pixels a degree
    };
    mutable Picture picture_;
};
