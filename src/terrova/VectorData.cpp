#include "VectorData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTransform>

#include <algorithm>
#include <vector>

namespace {

using Ring = std::vector<QPointF>;

// The arcs of a topology, decoded to degrees once.
class Topology {
public:
    bool load(const QJsonObject &topology, QString &error)
    {
        double sx = 1, sy = 1, tx = 0, ty = 0;
        const QJsonObject transform = topology.value("transform").toObject();
        const bool quantised = !transform.isEmpty();
        if (quantised) {
            const QJsonArray scale = transform.value("scale").toArray();
            const QJsonArray translate = transform.value("translate").toArray();
            if (scale.size() != 2 || translate.size() != 2) {
                error = QStringLiteral("a topology transform needs a scale and a translation");
                return false;
            }
            sx = scale[0].toDouble();
            sy = scale[1].toDouble();
            tx = translate[0].toDouble();
            ty = translate[1].toDouble();
        }
        for (const QJsonValue &arcValue : topology.value("arcs").toArray()) {
            Ring arc;
            double x = 0, y = 0;
            for (const QJsonValue &position : arcValue.toArray()) {
                const QJsonArray p = position.toArray();
                if (p.size() < 2) {
                    error = QStringLiteral("an arc position needs two numbers");
                    return false;
                }
                if (quantised) { // each position is a step from the one before
                    x += p[0].toDouble();
                    y += p[1].toDouble();
                    arc.emplace_back(x * sx + tx, y * sy + ty);
                } else {
                    arc.emplace_back(p[0].toDouble(), p[1].toDouble());
                }
            }
            arcs_.push_back(std::move(arc));
        }
        return true;
    }

    // Joins arcs into one line; index ~i is arc i backwards. Consecutive
    // arcs share their end point, which is kept once.
    bool join(const QJsonArray &indices, Ring &out, QString &error) const
    {
        for (const QJsonValue &v : indices) {
            const int index = v.toInt();
            const bool reversed = index < 0;
            const std::size_t arc = static_cast<std::size_t>(reversed ? ~index : index);
            if (arc >= arcs_.size()) {
                error = QStringLiteral("arc %1 does not exist").arg(index);
                return false;
            }
            Ring points = arcs_[arc];
            if (reversed)
                std::reverse(points.begin(), points.end());
            out.insert(out.end(), points.begin() + (out.empty() || points.empty() ? 0 : 1), points.end());
        }
        return true;
    }

private:
    std::vector<Ring> arcs_;
};

void addRing(VectorData &data, const Ring &ring, bool closed)
{
    if (ring.size() < 2)
        return;
    QPainterPath &path = closed ? data.areas : data.lines;
    VectorData::Piece piece;
    double left = ring[0].x(), right = left, top = ring[0].y(), bottom = top;
    for (const QPointF &q : ring) {
        left = std::min(left, q.x());
        right = std::max(right, q.x());
        top = std::min(top, q.y());
        bottom = std::max(bottom, q.y());
    }
    piece.bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
    piece.points = ring;
    piece.closed = closed;
    data.pieces.push_back(std::move(piece));
    path.moveTo(ring[0]);
    for (std::size_t i = 1; i < ring.size(); ++i)
        path.lineTo(ring[i]);
    if (closed)
        path.closeSubpath();
}

Ring positions(const QJsonArray &coordinates)
{
    Ring ring;
    for (const QJsonValue &v : coordinates) {
        const QJsonArray p = v.toArray();
        if (p.size() >= 2)
            ring.emplace_back(p[0].toDouble(), p[1].toDouble());
    }
    return ring;
}

// One geometry, of a topology (arcs given) or of GeoJSON (coordinates).
bool addGeometry(const QJsonObject &g, const Topology *topology, VectorData &data, QString &error)
{
    const QString type = g.value("type").toString();
    if (type == QLatin1String("GeometryCollection")) {
        for (const QJsonValue &child : g.value("geometries").toArray())
            if (!addGeometry(child.toObject(), topology, data, error))
                return false;
        return true;
    }
    const bool polygon = type == QLatin1String("Polygon") || type == QLatin1String("MultiPolygon");
    const bool line = type == QLatin1String("LineString") || type == QLatin1String("MultiLineString");
    if (!polygon && !line)
        return true; // points and empty geometries draw nothing here
    const bool multi = type.startsWith(QLatin1String("Multi"));
    const QJsonArray parts = topology ? g.value("arcs").toArray() : g.value("coordinates").toArray();
    // Normalise to a list of parts, each a list of rings (lines: one "ring").
    std::vector<QJsonArray> groups;
    if (polygon)
        for (const QJsonValue &part : multi ? parts : QJsonArray {parts})
            groups.push_back(part.toArray());
    else
        for (const QJsonValue &part : multi ? parts : QJsonArray {parts})
            groups.push_back(QJsonArray {part});
    for (const QJsonArray &rings : groups) {
        for (const QJsonValue &ringValue : rings) {
            Ring ring;
            if (topology) {
                if (!topology->join(ringValue.toArray(), ring, error))
                    return false;
            } else {
                ring = positions(ringValue.toArray());
            }
            addRing(data, ring, polygon);
        }
    }
    ++data.shapes;
    return true;
}

// Sutherland-Hodgman: the ring cut to the rectangle, one edge at a time.
Ring clipRing(const Ring &ring, const QRectF &r)
{
    Ring in = ring, out;
    auto pass = [&](auto inside, auto cross) {
        out.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            const QPointF &a = in[i], &b = in[(i + 1) % in.size()];
            const bool ina = inside(a), inb = inside(b);
            if (ina)
                out.push_back(a);
            if (ina != inb)
                out.push_back(cross(a, b));
        }
        std::swap(in, out);
    };
    auto atX = [](double x) {
        return [x](const QPointF &a, const QPointF &b) {
            return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
        };
    };
    auto atY = [](double y) {
        return [y](const QPointF &a, const QPointF &b) {
            return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
        };
    };
    pass([&](const QPointF &q) { return q.x() >= r.left(); }, atX(r.left()));
    pass([&](const QPointF &q) { return q.x() <= r.right(); }, atX(r.right()));
    pass([&](const QPointF &q) { return q.y() >= r.top(); }, atY(r.top()));
    pass([&](const QPointF &q) { return q.y() <= r.bottom(); }, atY(r.bottom()));
    return in;
}

} // namespace

QPainterPath VectorData::visiblePath(const QRectF &view, const QTransform &toScreen, bool closedPieces) const
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const Piece &piece : pieces) {
        // (QRectF::intersects says no for a flat rectangle, a straight line's bounds.)
        const QRectF &b = piece.bounds;
        if (piece.closed != closedPieces || b.left() > view.right() || b.right() < view.left() ||
            b.top() > view.bottom() || b.bottom() < view.top())
            continue;
        const bool whole = view.contains(piece.bounds);
        const Ring clipped = piece.closed && !whole ? clipRing(piece.points, view) : Ring();
        const Ring &ring = piece.closed && !whole ? clipped : piece.points;
        if (ring.size() < 2)
            continue;
        path.moveTo(toScreen.map(ring[0]));
        for (std::size_t i = 1; i < ring.size(); ++i)
            path.lineTo(toScreen.map(ring[i]));
        if (piece.closed)
            path.closeSubpath();
    }
    return path;
}

bool parseVectorData(const QByteArray &json, VectorData &data, QString &error)
{
    QJsonParseError parse {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (document.isNull() || !document.isObject()) {
        error = QStringLiteral("not a JSON document: %1").arg(parse.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    const QString type = root.value("type").toString();
    VectorData result;
    if (type == QLatin1String("Topology")) {
        Topology topology;
        if (!topology.load(root, error))
            return false;
        const QJsonObject objects = root.value("objects").toObject();
        for (auto it = objects.begin(); it != objects.end(); ++it)
            if (!addGeometry(it.value().toObject(), &topology, result, error))
                return false;
    } else if (type == QLatin1String("FeatureCollection")) {
        for (const QJsonValue &feature : root.value("features").toArray())
            if (!addGeometry(feature.toObject().value("geometry").toObject(), nullptr, result, error))
                return false;
    } else if (type == QLatin1String("Feature")) {
        if (!addGeometry(root.value("geometry").toObject(), nullptr, result, error))
            return false;
    } else if (!addGeometry(root, nullptr, result, error)) {
        return false;
    } else if (result.shapes == 0) {
        error = QStringLiteral("neither TopoJSON nor GeoJSON");
        return false;
    }
    data = std::move(result);
    return true;
}

bool readVectorData(const QString &path, VectorData &data, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    return parseVectorData(file.readAll(), data, error);
}
