// Fuzzing a geoset with one layer file beside it: the input is the
// geoset's text, then (after the first NUL) the bytes of "layer.dat". The
// geoset is read; its vector and places layers are read as the map reads
// them and their vectors drawn over the whole world. Every arc a piece
// names and every point an arc names must be there.
#include "terrova/Geoset.h"
#include "terrova/GeosetLoader.h"

#include <QPainterPath>
#include <QTransform>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A folder of this run's own for the two files.
const std::string &folder()
{
    static const std::string path = [] {
        char name[] = "/tmp/geoset-fuzz-XXXXXX";
        const char *made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return path;
}

void writeFile(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    if (FILE *out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
}

void checkVectors(const VectorData &v)
{
    for (const VectorData::Arc &arc : v.arcs)
        if (std::uint64_t(arc.first) + arc.count > v.points.size())
            std::abort();
    for (const VectorData::Piece &piece : v.pieces) {
        if (std::uint64_t(piece.firstRef) + piece.refCount > v.refs.size())
            std::abort();
        for (std::uint32_t r = piece.firstRef; r < piece.firstRef + piece.refCount; ++r) {
            const std::int32_t ref = v.refs[r];
            if (std::uint32_t(ref < 0 ? ~ref : ref) >= v.arcs.size())
                std::abort();
        }
    }
    const QTransform toScreen = QTransform::fromScale(2, -2).translate(180, -90);
    for (const VectorData::Draw what : {VectorData::AREAS, VectorData::EDGES, VectorData::LINES})
        v.visiblePath(QRectF(-181, -91, 362, 182), toScreen, what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::uint8_t *nul = static_cast<const std::uint8_t *>(std::memchr(data, 0, size));
    const std::size_t textSize = nul ? std::size_t(nul - data) : size;
    writeFile(folder() + "/map.gst", data, textSize);
    writeFile(folder() + "/layer.dat", nul ? nul + 1 : data, nul ? size - textSize - 1 : 0);
    Geoset geoset;
    QString error;
    if (!readGeoset(QString::fromStdString(folder() + "/map.gst"), geoset, error))
        return 0;
    if (!(std::fabs(geoset.centreLongitude) <= 180) || !(std::fabs(geoset.centreLatitude) <= 90) || !(geoset.scale > 0))
        std::abort();
    for (const GeosetLayer &layer : geoset.layers) {
        // Images and grids are the map engine's, fuzzed with its modules.
        if (layer.kind != GeosetLayer::VECTOR && layer.kind != GeosetLayer::PLACES)
            continue;
        LayerData read;
        if (!readLayer(layer, read, error))
            continue;
        checkVectors(read.vectors);
        for (const MapPlace &place : read.places)
            if (!(std::fabs(place.at.x()) <= 180) || !(std::fabs(place.at.y()) <= 90) || place.population < 0)
                std::abort();
    }
    return 0;
}
