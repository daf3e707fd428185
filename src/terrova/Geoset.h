#pragma once
// A geoset: the map's start view and its ordered layers, in a small text
// file of its own:
//
//   # a comment starts with '#' at the start of a line or after a space
//   name   = Asia Map
//   centre = 110.0 25.0             (longitude latitude of the start view)
//   scale  = 60                     (pixels a degree of latitude)
//   layer  = raster world.jpg -180 90 180 -90   (file, west north east south)
//   layer  = vector land.geojson fill=#d8d0b0 line=#807860   (fill=none: outlines only)
//   layer  = places places.csv
//   layer  = grid n25e110.dt1     (drawn through the map engine's grid handlers)
//
// Files are named relative to the geoset's folder. Layers draw in the order
// given, the first at the bottom.

#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

struct GeosetLayer {
    enum Kind { RASTER, VECTOR, PLACES, GRID };
    Kind kind = VECTOR;
    QString file;   // absolute
    QRectF bounds;  // raster: west, north to east, south (x longitude, y latitude)
    QColor fill, line;
};

struct Geoset {
    QString path;
    QString name;
    double centreLongitude = 0, centreLatitude = 0;
    double scale = 100;
    std::vector<GeosetLayer> layers;
};

// Reads a geoset; false with `error` saying what and where when it cannot.
// Every layer file must exist.
bool readGeoset(const QString &path, Geoset &geoset, QString &error);
