#pragma once
// Vector map data read from TopoJSON (as Natural Earth's world atlas ships
// it: quantised, delta-encoded arcs shared between shapes) or GeoJSON.
// Every position is held once, in longitude and latitude: arcs are runs of
// positions, and each area ring or line is a list of arcs. Rings and lines
// that cross the antimeridian are cut there, so that every piece lies
// within -180..180 and none is drawn the long way round.

#include "MapFile.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

struct VectorData {
    struct Arc {
        std::uint32_t first = 0, count = 0; // in points
    };
    // One ring of an area, or one line: arcs, each reversed when its
    // reference is negative (~i for arc i). Consecutive arcs share their
    // end position.
    struct Piece {
        QRectF bounds;
        std::uint32_t firstRef = 0, refCount = 0; // in refs
        bool closed = false;
    };

    std::vector<QPointF> points;
    std::vector<Arc> arcs;
    std::vector<std::int32_t> refs;
    std::vector<Piece> pieces;
    int shapes = 0;

    // The positions of one piece.
    void positions(const Piece &piece, std::vector<QPointF> &out) const;
    // What of the pieces a path is made of: the rings as areas to fill,
    // their edges to outline (without the cuts made at the antimeridian and
    // along the poles, which are no coast), or the lines.
    enum Draw { AREAS, EDGES, LINES };
    // The pieces within `view` (x longitude, y latitude) as a path through
    // `toScreen`; rings are clipped to `view`, whose edges should lie
    // outside what is shown so that the cut does not show.
    QPainterPath visiblePath(const QRectF &view, const QTransform &toScreen, Draw what) const;
};

// Reads every object of the file; false with `error` when it is not a
// readable TopoJSON or GeoJSON document, or not a regular file within the
// limit of a vector layer (MapFile.h). `data` is left alone on failure.
// `progress`, when given, hears of every piece of the file read and stops
// the reading by returning false (MapFile.h).
bool readVectorData(const QString &path, VectorData &data, QString &error, const ReadProgress &progress = {});
bool parseVectorData(const QByteArray &json, VectorData &data, QString &error);
