#pragma once
// Where a TIFF file says it lies: its GeoTIFF tags, read with libtiff. The
// map takes a tie point with a pixel scale, or a model transformation
// without rotation, in longitude and latitude; the geo keys must not call
// the model projected or geocentric, nor its angles anything but degrees.
// A pixel-is-point raster's tie point is a pixel's centre, as GDAL reads it.
// Every count and type is checked before a value is used: a hostile file
// is refused with its name, never read past its tags.

#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

// True with no edges when the file is not a TIFF or has no GeoTIFF
// placement; false with `error` naming the file when it has one that cannot
// place it. `size` is the image's size in pixels, as its handler reads it.
// Edges run from west to east and from south to north.
bool readGeoTiffPlacement(const QString &file, QSize size, std::optional<QRectF> &edges, QString &error);
