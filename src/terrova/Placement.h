#pragma once
// Where an image lies when its geoset line does not say: a world file beside
// it, or the placement keywords of a scene's header. Both give the centre of
// the top-left pixel and the size of a pixel. This map is in longitude and
// latitude, so they must be degrees: a projection file beside the image that
// names a projected system, or a placement no longitude and latitude can
// have, is refused with the file's name.
//
// Edges are returned as the raster layers keep them: x from west to east,
// y from south to north.

#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

// The file beside `image` with its extension replaced by `extension`.
QString sideFile(const QString &image, const QString &extension);

// Edges from the corner of the top-left pixel and a pixel's size in
// degrees (both positive); false with `error` naming `file` when they are
// not finite or the image would not lie in longitude and latitude.
bool edgesFromCorner(const QString &file, double west, double north, double pixelWidth, double pixelHeight, QSize size,
                     QRectF &edges, QString &error);

// A world file beside `image`: x.tfw for x.tif (the extension's first and
// last letters and a w), x.tifw, or x.wld. True with no edges when there is
// none; false with `error` when there is one that cannot place the image.
bool readWorldFile(const QString &image, QSize size, std::optional<QRectF> &edges, QString &error);

// ULXMAP, ULYMAP, XDIM and YDIM of a scene's header (x.hdr beside x.bil),
// as GDAL writes them. True with no edges when the header has none of them.
bool readHeaderPlacement(const QString &scene, QSize size, std::optional<QRectF> &edges, QString &error);

// False with `error` when a projection file beside `image` (x.prj) names a
// projected coordinate system, or cannot be read.
bool checkNotProjected(const QString &image, QString &error);
