/*
 * Parses GeoJSON or TopoJSON from a JsonStream into VectorData. The data holds points; arcs as
 * spans of points; refs that name arcs, a negative ref ~k naming arc k reversed; and pieces as
 * spans of refs. Reader walks the document once and stores positions as they come. Topology rings
 * wait as pending spans until every arc is known; quantised arcs are then decoded, and each piece
 * gets its bounds, with pieces that cross the antimeridian split into new one-arc pieces.
 * visiblePath later joins a piece's arcs, clips closed pieces to the view and maps them to the
 * screen.
 */
#include "VectorData.h"

#include "JsonStream.h"
#include "MapFile.h"

#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

using Ring = std::vector<QPointF>;

// Sutherland-Hodgman: the ring cut to the rectangle, one edge at a time.
Ring clipRing(const Ring &ring, const QRectF &r)
{
    // `in` holds the latest ring: each pass writes `out` from it and then swaps the two, so four
    // passes, one per rectangle edge, leave the result in `in`.
    Ring in = ring, out;
    // For every edge a to b it keeps a when a is inside, and adds the crossing when the edge goes
    // in or out. Example with the left edge at x 0: a (-1,0) outside, b (1,2) inside adds only the
    // crossing (0,1); b itself is added as the start of the next edge.
    auto pass = [&](auto inside, auto cross) {
        out.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            // The modulo pairs the last point with the first, closing the ring; an empty ring
            // stays empty.
            const QPointF &a = in[i], &b = in[(i + 1) % in.size()];
            const bool ina = inside(a), inb = inside(b);
            if (ina)
                out.push_back(a);
            // A crossing is only asked for when a and b lie on opposite sides of the line, so the
            // divisor in atX or atY is never zero.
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
    // Here top() is the smaller y and bottom() the larger, as QRectF has them.
    pass([&](const QPointF &q) { return q.y() >= r.top(); }, atY(r.top()));
    pass([&](const QPointF &q) { return q.y() <= r.bottom(); }, atY(r.bottom()));
    return in;
}

// The parts of a line between two meridians.
std::vector<Ring> clipLine(const Ring &line, double west, double east)
{
    std::vector<Ring> parts;
    Ring current;
    // Each segment is cut to the part with west <= x <= east by narrowing its parameter t from
    // 0..1. Example: a (170,0), b (190,10), west -180, east 180: dx 20, ta -17.5, tb 0.5, so t
    // runs 0..0.5 and the part kept is (170,0) to (180,5).
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        QPointF a = line[i], b = line[i + 1];
        const double dx = b.x() - a.x();
        double t0 = 0, t1 = 1;
        // A segment along a meridian is kept whole or dropped whole.
        if (dx == 0) {
            if (a.x() < west || a.x() > east)
                continue;
        } else {
            const double ta = (west - a.x()) / dx, tb = (east - a.x()) / dx;
            t0 = std::max(t0, std::min(ta, tb));
            t1 = std::min(t1, std::max(ta, tb));
            if (t0 > t1)
                continue;
        }
        const QPointF from = a + (b - a) * t0, to = a + (b - a) * t1;
        // A kept segment that does not start where the last one ended means the line left the band
        // and came back: the part so far is kept if it has two points, and a new part starts.
        if (current.empty() || current.back() != from) {
            if (current.size() >= 2)
                parts.push_back(std::move(current));
            current = {from};
        }
        current.push_back(to);
    }
    if (current.size() >= 2)
        parts.push_back(std::move(current));
    return parts;
}

// A ring also crosses when it closes across (from 180 back to -180).
bool crossesAntimeridian(const Ring &ring, bool closed)
{
    // A step of more than 180 degrees of longitude is taken as a wrap, not as a real step.
    for (std::size_t i = 1; i < ring.size(); ++i)
        if (std::abs(ring[i].x() - ring[i - 1].x()) > 180)
            return true;
    return closed && std::abs(ring.back().x() - ring.front().x()) > 180;
}

// A ring or line that steps across the antimeridian (from 179.9 to -179.9,
// say) made continuous, then cut into pieces within -180..180. A ring that
// goes once round the world (Antarctica's coast) encloses a pole: it is
// closed along the pole before it is cut.
std::vector<Ring> cutAtAntimeridian(const Ring &ring, bool closed)
{
    Ring u = ring;
    for (std::size_t i = 1; i < u.size(); ++i) {
        // Steps are taken from the original ring, reduced into -180..180, and added to the
        // unwrapped point before. Example: 179.9 then -179.9: dx -359.8, rounds to -1 turn,
        // becomes 0.2, so the second point is placed at 180.1.
        double dx = ring[i].x() - ring[i - 1].x();
        dx -= 360 * std::round(dx / 360);
        u[i].setX(u[i - 1].x() + dx);
    }
    // Once unwrapped, a closed ring whose end lies more than 180 from its start has gone round the
    // world. The sign of the summed latitudes picks the pole, and the two added points close the
    // ring along it.
    if (closed && std::abs(u.back().x() - u.front().x()) > 180) {
        double latitudes = 0;
        for (const QPointF &q : u)
            latitudes += q.y();
        const double pole = latitudes < 0 ? -90 : 90;
        const double endX = u.back().x(), startX = u.front().x();
        u.emplace_back(endX, pole);
        u.emplace_back(startX, pole);
    }
    double west = u[0].x(), east = west;
    for (const QPointF &q : u) {
        west = std::min(west, q.x());
        east = std::max(east, q.x());
    }
    std::vector<Ring> pieces;
    // k numbers each 360-degree band, centred on 360k, that the unwrapped extent reaches. Example:
    // west 170, east 190.1 gives floor(350/360) 0 and floor(370.1/360) 1, so bands 0 and 1; each
    // band's pieces are then shifted back by 360k.
    for (int k = int(std::floor((west + 180) / 360)); k <= int(std::floor((east + 180) / 360)); ++k) {
        const double shift = 360.0 * k;
        std::vector<Ring> cut;
        if (closed)
            cut.push_back(clipRing(u, QRectF(QPointF(shift - 180, -1000), QPointF(shift + 180, 1000))));
        else
            cut = clipLine(u, shift - 180, shift + 180);
        for (Ring &piece : cut) {
            // Clipping can leave fewer points than a ring (three) or a line (two) needs; such
            // pieces are dropped.
            if (piece.size() < (closed ? 3u : 2u))
                continue;
            for (QPointF &q : piece)
                q.setX(std::clamp(q.x() - shift, -180.0, 180.0));
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

// The ring must not be empty; top is the smallest y, the southern edge in degrees.
QRectF boundsOf(const Ring &ring)
{
    double left = ring[0].x(), right = left, top = ring[0].y(), bottom = top;
    for (const QPointF &q : ring) {
        left = std::min(left, q.x());
        right = std::max(right, q.x());
        top = std::min(top, q.y());
        bottom = std::max(bottom, q.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Reads a document into VectorData. A geometry's "type" may come after its
// coordinates and a topology's "objects" before its "arcs", so positions
// are kept as they come and rings of arcs are settled at the end.
class Reader {
public:
    Reader(JsonStream &in, VectorData &data) : in_(in), data_(data) {}

    // Succeeds only for a JSON object. On success the data holds every piece with its bounds; on
    // failure `error` says why and the data may be partly built.
    bool read(QString &error)
    {
        if (in_.peek() != JsonStream::OBJECT) {
            error = QStringLiteral("not a JSON document: %1")
                        .arg(in_.failed() ? in_.error() : QStringLiteral("expected an object"));
            return false;
        }
        Geometry root;
        QByteArray key;
        // The document's own marks let a top-level geometry that draws nothing give back its
        // positions.
        mark(root);
        in_.enterObject();
        // A document may itself be a geometry; "arcs" at its top are a
        // topology's.
        while (in_.nextKey(key)) {
            // With topology false, "arcs" is not a geometry key here, so at the top it falls
            // through to the topology's arc list.
            if (geometryKey(key, root, false))
                continue;
            if (key == "transform")
                readTransform();
            else if (key == "arcs")
                readTopologyArcs();
            else if (key == "objects")
                readObjects();
            else if (key == "features")
                readFeatures();
            else if (key == "geometry")
                readGeometry(false);
            else
                in_.skipValue();
        }
        if (!in_.failed() && !in_.atEnd())
            in_.fail(QStringLiteral("more after the document"));
        if (in_.failed()) {
            // A fault of the source or of the content is reported as it stands, a content fault in
            // why_ first; only a JSON syntax fault gets the "not a JSON document" prefix.
            error = in_.sourceFailed() || !why_.isEmpty() ? (why_.isEmpty() ? in_.error() : why_)
                                                          : QStringLiteral("not a JSON document: %1").arg(in_.error());
            return false;
        }
        // The root is finished only now, since its "type" may come after its coordinates.
        finish(root, false);
        // Must follow finish(root), which may add pending rings of its own.
        if (!settleTopology())
            return fail(error);
        // A document that built no shapes is accepted only as an empty container; a lone Point
        // document, which builds none, is refused.
        if (data_.shapes == 0 && root.type != "Topology" && root.type != "FeatureCollection" &&
            root.type != "Feature" && root.type != "GeometryCollection") {
            error = QStringLiteral("neither TopoJSON nor GeoJSON");
            return false;
        }
        // Last, because it needs every piece's arcs settled and decoded.
        cutPieces();
        return true;
    }

private:
    // A geometry with no "type" key keeps an empty type, which finish treats as drawing nothing.
    struct Geometry {
        QByteArray type;
        // What the data held before it: a geometry that draws nothing gives
        // its positions back when nothing was built on them.
        std::size_t pointsStart = 0, arcsStart = 0, piecesStart = 0, pendingStart = 0;
        // `runs` are spans of points, one per ring or line; `rings` are (start, count) spans of
        // topologyRefs_.
        std::vector<VectorData::Arc> runs;                      // GeoJSON: arrays of positions
        std::vector<std::pair<std::size_t, std::size_t>> rings; // topology: spans of topologyRefs_
    };

    // For faults found after reading, where why_ is already set.
    bool fail(QString &error)
    {
        error = why_;
        return false;
    }
    // A fault of the document's content rather than of its JSON.
    bool invalid(const QString &why)
    {
        // Only the first content fault is kept: later ones that follow from it do not replace the
        // message.
        if (why_.isEmpty())
            why_ = why;
        return in_.fail(why);
    }

    void readTransform()
    {
        QByteArray key;
        std::vector<double> scale, translate;
        in_.enterObject();
        while (in_.nextKey(key)) {
            // Keys other than "scale" and "translate" are skipped.
            std::vector<double> *into = key == "scale" ? &scale : key == "translate" ? &translate : nullptr;
            if (!into) {
                in_.skipValue();
                continue;
            }
            in_.enterArray();
            double v = 0;
            while (in_.nextElement() && in_.readNumber(v))
                into->push_back(v);
        }
        if (in_.failed())
            return;
        // Without exactly two numbers in each, the transform is a fault and the arcs stay
        // unscaled.
        if (scale.size() != 2 || translate.size() != 2) {
            invalid(QStringLiteral("a topology transform needs a scale and a translation"));
            return;
        }
        quantised_ = true;
        // Order: x scale, y scale, x translation, y translation, as settleTopology uses them.
        transform_ = {scale[0], scale[1], translate[0], translate[1]};
    }

    // One position: at least two numbers, of which the first two count.
    bool readPosition()
    {
        // Numbers past the second, such as an elevation, are read into `extra` and dropped.
        double v[2] = {0, 0};
        int n = 0;
        in_.enterArray();
        double extra = 0;
        while (in_.nextElement()) {
            if (!in_.readNumber(n < 2 ? v[n] : extra))
                return false;
            ++n;
        }
        if (in_.failed())
            return false;
        if (n < 2)
            return invalid(QStringLiteral("an arc position needs two numbers"));
        data_.points.emplace_back(v[0], v[1]);
        return true;
    }

    void readTopologyArcs()
    {
        // Topology indices count from here, since geometries read earlier may already have added
        // arcs.
        topologyFirst_ = data_.arcs.size();
        in_.enterArray();
        while (in_.nextElement()) {
            VectorData::Arc arc {std::uint32_t(data_.points.size()), 0};
            in_.enterArray();
            // Reading stops at the first bad position; the arc keeps the positions read before it.
            while (in_.nextElement() && readPosition())
                ++arc.count;
            data_.arcs.push_back(arc);
        }
        topologyCount_ = data_.arcs.size() - topologyFirst_;
        haveArcs_ = true;
    }

    void readObjects()
    {
        QByteArray name;
        in_.enterObject();
        // Object names are not kept; every value is read as a topology geometry.
        while (in_.nextKey(name))
            readGeometry(true);
    }

    void readFeatures()
    {
        QByteArray key;
        in_.enterArray();
        while (in_.nextElement()) {
            if (in_.peek() != JsonStream::OBJECT) {
                in_.skipValue();
                continue;
            }
            in_.enterObject();
            while (in_.nextKey(key))
                key == "geometry" ? readGeometry(false) : void(in_.skipValue());
        }
    }

    void readGeometries(bool topology)
    {
        in_.enterArray();
        while (in_.nextElement())
            readGeometry(topology);
    }

    void readGeometry(bool topology)
    {
        if (in_.peek() != JsonStream::OBJECT) {
            in_.skipValue(); // a feature without geometry ("geometry": null)
            return;
        }
        Geometry g;
        QByteArray key;
        // Each geometry marks its own start, so one that draws nothing gives back only what it
        // took.
        mark(g);
        in_.enterObject();
        while (in_.nextKey(key))
            if (!geometryKey(key, g, topology))
                in_.skipValue();
        if (!in_.failed())
            finish(g, topology);
    }

    // Reads the value of one of a geometry's own keys; false for any other.
    bool geometryKey(const QByteArray &key, Geometry &g, bool topology)
    {
        // "arcs" counts here only inside a topology's objects. Children of "geometries" are read
        // and finished each on their own, with the same topology flag.
        if (key == "type")
            in_.readString(g.type);
        else if (key == "coordinates")
            readNested(false, g);
        else if (key == "arcs" && topology)
            readNested(true, g);
        else if (key == "geometries")
            readGeometries(topology);
        else
            return false;
        return true;
    }

    void mark(Geometry &g) const
    {
        g.pointsStart = data_.points.size();
        g.arcsStart = data_.arcs.size();
        g.piecesStart = data_.pieces.size();
        g.pendingStart = pending_.size();
    }

    // EMPTY for a non-array, an empty array or a failure; LEAF for an array of numbers; CONTAINER
    // for an array of arrays.
    enum Nested { EMPTY, LEAF, CONTAINER };

    // Nested arrays of positions (GeoJSON coordinates) or of arc indices
    // (topology arcs). Every array of positions is one ring or line, and so
    // is every array of arc indices.
    Nested readNested(bool arcIndices, Geometry &g)
    {
        if (in_.peek() != JsonStream::ARRAY) {
            in_.skipValue();
            return EMPTY;
        }
        in_.enterArray();
        if (!in_.nextElement())
            return EMPTY;
        // The first element decides: when it is a number, the whole array is read as numbers, a
        // position or a list of arc indices.
        if (in_.peek() == JsonStream::NUMBER) {
            if (arcIndices) {
                const std::size_t start = topologyRefs_.size();
                double v = 0;
                do {
                    if (!in_.readNumber(v))
                        return EMPTY;
                    // An index must be whole and fit in 32 bits. A negative one is kept as it is:
                    // -1, that is ~0, names arc 0 reversed, and it is resolved in settleTopology.
                    if (v != std::floor(v) || std::abs(v) > std::numeric_limits<std::int32_t>::max()) {
                        invalid(QStringLiteral("an arc index is not a whole number"));
                        return EMPTY;
                    }
                    topologyRefs_.push_back(std::int32_t(v));
                } while (in_.nextElement());
                g.rings.emplace_back(start, topologyRefs_.size() - start);
            } else {
                // One position: its numbers are read as a whole.
                double v[2] = {0, 0}, extra = 0;
                int n = 0;
                do {
                    if (!in_.readNumber(n < 2 ? v[n] : extra))
                        return EMPTY;
                    ++n;
                } while (in_.nextElement());
                if (n < 2) {
                    invalid(QStringLiteral("an arc position needs two numbers"));
                    return EMPTY;
                }
                // The position goes straight into points; its parent array counts it.
                data_.points.emplace_back(v[0], v[1]);
            }
            return LEAF;
        }
        // A run's points are contiguous only because each LEAF child adds exactly one point, which
        // is why mixing positions with deeper arrays is refused below.
        const std::uint32_t runStart = std::uint32_t(data_.points.size());
        std::uint32_t positions = 0;
        bool containers = false;
        do {
            const Nested child = readNested(arcIndices, g);
            if (in_.failed())
                return EMPTY;
            // Among arc indices a LEAF child is a whole ring, so it counts as a container, not a
            // position.
            positions += !arcIndices && child == LEAF;
            containers |= child == CONTAINER || (arcIndices && child == LEAF);
        } while (in_.nextElement());
        if (positions && containers) {
            invalid(QStringLiteral("positions and rings mixed in one array"));
            return EMPTY;
        }
        // Example: [[0,0],[1,0],[1,1]] adds three points and one run {runStart, 3}.
        if (positions)
            g.runs.push_back({runStart, positions});
        return CONTAINER;
    }

    void finish(const Geometry &g, bool topology)
    {
        const bool polygon = g.type == "Polygon" || g.type == "MultiPolygon";
        const bool line = g.type == "LineString" || g.type == "MultiLineString";
        if (!polygon && !line) {
            // Points draw nothing here: give back what they took.
            if (data_.arcs.size() == g.arcsStart && data_.pieces.size() == g.piecesStart &&
                pending_.size() == g.pendingStart)
                data_.points.resize(g.pointsStart);
            return;
        }
        if (topology) {
            // Topology rings wait in pending_: the arcs may not be read yet and the indices are
            // not yet checked.
            for (const auto &[start, count] : g.rings)
                pending_.push_back({std::uint32_t(start), std::uint32_t(count), polygon});
        } else {
            // Every GeoJSON run becomes its own arc, ref and one-ref piece; a polygon's holes are
            // separate closed pieces, which the odd-even fill of visiblePath cuts out.
            for (const VectorData::Arc &run : g.runs) {
                VectorData::Piece piece;
                piece.firstRef = std::uint32_t(data_.refs.size());
                piece.refCount = 1;
                piece.closed = polygon;
                data_.refs.push_back(std::int32_t(data_.arcs.size()));
                data_.arcs.push_back(run);
                data_.pieces.push_back(piece);
            }
        }
        // Counts drawing geometries, not pieces.
        ++data_.shapes;
    }

    // Topology rings name arcs by their place in the topology: checked and
    // turned into arcs of the data, and the quantised arcs decoded.
    bool settleTopology()
    {
        // Quantised positions are steps: each is added to a running sum, then scaled and
        // translated. Example: scale (0.5,0.5), translate (10,20), steps (2,4),(1,-1): sums
        // (2,4),(3,3) give (11,22),(11.5,21.5).
        if (quantised_ && haveArcs_) {
            for (std::size_t a = topologyFirst_; a < topologyFirst_ + topologyCount_; ++a) {
                const VectorData::Arc arc = data_.arcs[a];
                double x = 0, y = 0; // each position is a step from the one before
                for (std::uint32_t i = arc.first; i < arc.first + arc.count; ++i) {
                    QPointF &q = data_.points[i];
                    x += q.x();
                    y += q.y();
                    q = QPointF(x * transform_[0] + transform_[2], y * transform_[1] + transform_[3]);
                }
            }
        }
        for (const Pending &p : pending_) {
            VectorData::Piece piece;
            piece.firstRef = std::uint32_t(data_.refs.size());
            piece.refCount = p.count;
            piece.closed = p.closed;
            for (std::uint32_t i = p.start; i < p.start + p.count; ++i) {
                const std::int32_t index = topologyRefs_[i];
                // Example: -3 is ~2, arc 2 reversed.
                const std::size_t arc = std::size_t(index < 0 ? ~std::int64_t(index) : index);
                // An index past the topology's arcs fails the whole read; with no arcs read, every
                // index fails.
                if (arc >= topologyCount_) {
                    why_ = QStringLiteral("arc %1 does not exist").arg(index);
                    return false;
                }
                // Rebased onto the data's arcs, the reversal put back. Example: topologyFirst_ 5
                // and -3: arc 2, own 7, stored as ~7, that is -8.
                const std::int32_t own = std::int32_t(topologyFirst_ + arc);
                data_.refs.push_back(index < 0 ? ~own : own);
            }
            data_.pieces.push_back(piece);
        }
        // Both are only needed until here.
        topologyRefs_ = {};
        pending_ = {};
        return true;
    }

    // Bounds for every piece; those that cross the antimeridian are
    // replaced by their cut pieces, each on an arc of its own.
    void cutPieces()
    {
        std::vector<VectorData::Piece> kept;
        kept.reserve(data_.pieces.size());
        Ring ring;
        for (const VectorData::Piece &piece : data_.pieces) {
            data_.positions(piece, ring);
            // Pieces with fewer than two positions are dropped altogether.
            if (ring.size() < 2)
                continue;
            if (!crossesAntimeridian(ring, piece.closed)) {
                VectorData::Piece p = piece;
                p.bounds = boundsOf(ring);
                kept.push_back(p);
                continue;
            }
            // The cut pieces take new points and arcs at the end; the arcs of the piece they
            // replace are left in place.
            for (const Ring &cut : cutAtAntimeridian(ring, piece.closed)) {
                VectorData::Piece p;
                p.bounds = boundsOf(cut);
                p.closed = piece.closed;
                p.firstRef = std::uint32_t(data_.refs.size());
                p.refCount = 1;
                data_.refs.push_back(std::int32_t(data_.arcs.size()));
                data_.arcs.push_back({std::uint32_t(data_.points.size()), std::uint32_t(cut.size())});
                data_.points.insert(data_.points.end(), cut.begin(), cut.end());
                kept.push_back(p);
            }
        }
        data_.pieces = std::move(kept);
    }

    // A span of topologyRefs_ and whether the ring is closed.
    struct Pending {
        std::uint32_t start, count;
        bool closed;
    };

    JsonStream &in_;
    VectorData &data_;
    QString why_;
    bool quantised_ = false, haveArcs_ = false;
    // Identity until a valid transform is read.
    std::array<double, 4> transform_ {1, 1, 0, 0};
    std::size_t topologyFirst_ = 0, topologyCount_ = 0;
    std::vector<std::int32_t> topologyRefs_;
    std::vector<Pending> pending_;
};

bool parse(JsonStream &in, VectorData &data, QString &error)
{
    // Built apart so that `data` is left as it was when the read fails.
    VectorData result;
    Reader reader(in, result);
    if (!reader.read(error))
        return false;
    data = std::move(result);
    return true;
}

} // namespace

// Joins a piece's arcs. From the second arc on, the point the arc shares with the one before is
// skipped: the first point of a forward arc, the last of a reversed one. Example: arc (A,B,C),
// then (E,D,C) reversed, gives A,B,C,D,E.
void VectorData::positions(const Piece &piece, std::vector<QPointF> &out) const
{
    out.clear();
    for (std::uint32_t r = piece.firstRef; r < piece.firstRef + piece.refCount; ++r) {
        const std::int32_t ref = refs[r];
        const bool reversed = ref < 0;
        const Arc &arc = arcs[std::size_t(reversed ? ~ref : ref)];
        // An empty arc adds nothing and does not change what the next arc skips.
        if (arc.count == 0)
            continue;
        const bool skipFirst = !out.empty();
        if (reversed) {
            for (std::uint32_t i = arc.count - (skipFirst ? 1 : 0); i-- > 0;)
                out.push_back(points[arc.first + i]);
        } else {
            out.insert(out.end(), points.begin() + arc.first + (skipFirst ? 1 : 0),
                       points.begin() + arc.first + arc.count);
        }
    }
}

// Pieces of the kind asked for (open ones for LINES, closed for the others), mapped to the screen
// in one odd-even path. EDGES draws rings as outlines, leaving out the edges that cutting made.
QPainterPath VectorData::visiblePath(const QRectF &view, const QTransform &toScreen, Draw what) const
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const bool closedPieces = what != LINES;
    // An edge along the antimeridian or a pole is where a ring was cut.
    auto cutEdge = [](const QPointF &a, const QPointF &b) {
        // Exact comparison works because cutting sets such points exactly: clamped to 180 and
        // placed on the pole at 90.
        return (a.x() == b.x() && std::abs(a.x()) == 180) || (a.y() == b.y() && std::abs(a.y()) == 90);
    };
    Ring ring;
    for (const Piece &piece : pieces) {
        // (QRectF::intersects says no for a flat rectangle, a straight line's bounds.)
        const QRectF &b = piece.bounds;
        if (piece.closed != closedPieces || b.left() > view.right() || b.right() < view.left() ||
            b.top() > view.bottom() || b.bottom() < view.top())
            continue;
        positions(piece, ring);
        // Only closed pieces that reach outside the view are clipped; lines are drawn whole.
        if (piece.closed && !view.contains(piece.bounds))
            ring = clipRing(ring, view);
        if (ring.size() < 2)
            continue;
        if (what == EDGES) {
            // Repeating the first point lets the ring's closing edge be tested too.
            ring.push_back(ring.front());
            bool open = false;
            for (std::size_t i = 1; i < ring.size(); ++i) {
                // A cut edge ends the current stroke; the next edge kept starts a new one with
                // moveTo.
                if (cutEdge(ring[i - 1], ring[i])) {
                    open = false;
                    continue;
                }
                if (!open)
                    path.moveTo(toScreen.map(ring[i - 1]));
                path.lineTo(toScreen.map(ring[i]));
                open = true;
            }
            continue;
        }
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
    JsonStream in(json);
    return parse(in, data, error);
}

bool readVectorData(const QString &path, VectorData &data, QString &error, const ReadProgress &progress)
{
    MapFile file;
    if (!file.open(path, mapfiles::VECTOR, error))
        return false;
    // Each read's byte count goes to `progress`; a false answer stops reading with "reading
    // stopped" and -1 to the stream.
    JsonStream in([&](char *buffer, std::int64_t size, QString &why) {
        const std::int64_t n = file.read(buffer, size, why);
        if (n > 0 && progress && !progress(n)) {
            why = QStringLiteral("reading stopped");
            return std::int64_t(-1);
        }
        return n;
    });
    if (parse(in, data, error))
        return true;
    // The path leads the message so that the caller can tell which file failed.
    error = QStringLiteral("%1: %2").arg(path, error);
    return false;
}
