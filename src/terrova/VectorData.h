#pragma once
// Vector map data read from TopoJSON (as Natural Earth's world atlas ships
// it: quantised, delta-encoded arcs shared between shapes) or GeoJSON, held
// as painter paths in longitude and latitude: areas to fill and outline,
// and lines to draw.

#include <QPainterPath>
#include <QString>

struct VectorData {
    QPainterPath areas; // odd-even rings
    QPainterPath lines;
    int shapes = 0;
};

// Reads every object of the file; false with `error` when it is not a
// readable TopoJSON or GeoJSON document.
bool readVectorData(const QString &path, VectorData &data, QString &error);
bool parseVectorData(const QByteArray &json, VectorData &data, QString &error);
