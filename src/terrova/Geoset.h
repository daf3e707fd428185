#pragma once
// A geoset: the map's start view and its ordered layers, in a small text
// file of its own:
//
//   # a comment starts with '#' at the start of a line or after a space
//   name   = Asia Map
//   centre = 110.0 25.0             (longitude latitude of the start view)
//   scale  = 60                     (pixels a degree of latitude)
//   layer  = raster world.jpg -180 90 180 -90   (file, west north east south)
//   layer  = raster sheet.tif     (placed by its GeoTIFF tags or world file)
//   layer  = scene pass.bil       (a satellite scene: header and side files beside it)
//   layer  = vector land.geojson fill=#d8d0b0 line=#807860   (fill=none: outlines only)
//   layer  = vector land.geojson fill=#e0e8c0 fill-opacity=0.2  (a tint: what is below shows through)
//   layer  = places places.csv
//   layer  = grid n25e110.dt1     (drawn through the map engine's grid handlers)
//
// Raster and scene layers are drawn through the map engine's raster
// handlers. Their edges, when the line gives them, place them; otherwise
// the file places itself: GeoTIFF tags (a tie point and pixel scale in
// longitude and latitude), a world file beside it (x.tfw, x.jgw, x.bpw,
// x.gfw, x.blw ... or x.wld: pixel width, two rotations that must be 0,
// pixel height (negative), then the centre of the top-left pixel) or, for
// a scene, ULXMAP, ULYMAP, XDIM and YDIM in its header.
//
// Files are named relative to the geoset's folder. Layers draw in the order
// given, the first at the bottom.

#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

struct GeosetLayer {
    enum Kind { RASTER, SCENE, VECTOR, PLACES, GRID };
    Kind kind = VECTOR;
    QString file; // absolute
    // Raster and scene: west, north to east, south (x longitude, y latitude)
    // when the line gives the edges; else the file places itself.
    bool hasBounds = false;
    QRectF bounds;
    QColor fill, line; // the fill's alpha carries its opacity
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
