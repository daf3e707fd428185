#pragma once
// Vector map data read from TopoJSON (as Natural Earth's world atlas ships
// it: quantised, delta-encoded arcs shared between shapes) or GeoJSON, held
// as painter paths in longitude and latitude: areas to fill and outline,
// and lines to draw.

#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <vector>

struct VectorData {
    // One ring of an area, or one line, with its bounds: what a view needs
    // is found and clipped piece by piece.
    struct Piece {
        QRectF bounds;
        std::vector<QPointF> points;
        bool closed = false;
    };

    QPainterPath areas; // odd-even rings
    QPainterPath lines;
    std::vector<Piece> pieces;
    int shapes = 0;

    // The pieces within `view` (x longitude, y latitude) as a path through
    // `toScreen`; rings are clipped to `view`, whose edges should lie
    // outside what is shown so that the cut does not show.
    QPainterPath visiblePath(const QRectF &view, const QTransform &toScreen, bool closedPieces) const;
};

// Reads every object of the file; false with `error` when it is not a
// readable TopoJSON or GeoJSON document.
bool readVectorData(const QString &path, VectorData &data, QString &error);
bool parseVectorData(const QByteArray &json, VectorData &data, QString &error);
