/*
 * Reads a raster's placement from its GeoTIFF tags. libtiff is opened on a MapFile through client
 * callbacks that read at a tracked offset with pread and refuse writes, with its messages silenced
 * and its allocations capped. values fetches each tag only after checking its type, element size
 * and count. readGeoTiffPlacement then checks the geo keys, turns a tie point and scale, or a
 * transformation matrix, into the top-left corner and pixel size, and hands these to
 * edgesFromCorner.
 */
#include "GeoTiff.h"

#include "MapFile.h"
#include "Placement.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// The GeoTIFF tags and keys the map reads.
enum : ttag_t {
    TAG_PIXEL_SCALE = 33550,
    TAG_TIE_POINTS = 33922,
    TAG_TRANSFORMATION = 34264,
    TAG_GEO_KEYS = 34735,
};
enum : std::uint16_t {
    KEY_MODEL_TYPE = 1024,
    KEY_RASTER_TYPE = 1025,
    KEY_ANGULAR_UNITS = 2054,
    KEY_PROJECTED_SYSTEM = 3072,
};
enum : std::uint16_t { MODEL_PROJECTED = 1, MODEL_GEOGRAPHIC = 2, MODEL_GEOCENTRIC = 3 };
constexpr std::uint16_t RASTER_PIXEL_IS_POINT = 2;
constexpr std::uint16_t ANGLES_IN_DEGREES[] = {9102, 9122};
// The tags of a placement are a few numbers; a file claiming more is not
// read for them.
constexpr std::uint32_t MOST_VALUES = 65536;
constexpr tmsize_t MOST_MEMORY = tmsize_t(16) << 20;

struct Source {
    const MapFile *file;
    std::int64_t at = 0;
};

tmsize_t readProc(thandle_t h, void *buffer, tmsize_t size)
{
    auto *s = static_cast<Source *>(h);
    // pread leaves the descriptor's own offset alone; only `at` moves, and only by the bytes
    // actually read.
    const ssize_t n = ::pread(s->file->descriptor(), buffer, std::size_t(size), off_t(s->at));
    if (n > 0)
        s->at += n;
    return n < 0 ? -1 : tmsize_t(n);
}
tmsize_t writeProc(thandle_t, void *, tmsize_t) { return -1; }
toff_t seekProc(thandle_t h, toff_t offset, int whence)
{
    auto *s = static_cast<Source *>(h);
    // SEEK_SET counts from 0, SEEK_CUR from `at` and SEEK_END from the file's size; a target
    // before the start fails and leaves `at` as it was.
    const std::int64_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->file->size() : 0;
    const std::int64_t to = base + std::int64_t(offset);
    if (to < 0)
        return toff_t(-1);
    s->at = to;
    return toff_t(to);
}
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return toff_t(static_cast<Source *>(h)->file->size()); }
int mapProc(thandle_t, void **, toff_t *) { return 0; }
void unmapProc(thandle_t, void *, toff_t) {}
// Returns 1, so libtiff calls no other handler; failures show only through return values.
int quiet(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// A tag's values, when the file has the tag with values of `type`; a tag
// of another type or without a count is `bad`.
template <typename T> struct Values {
    const T *data = nullptr;
    std::uint32_t count = 0;
    bool bad = false;
};

template <typename T> Values<T> values(TIFF *tif, ttag_t tag, TIFFDataType type)
{
    Values<T> v;
    const TIFFField *field = TIFFFindField(tif, tag, TIFF_ANY);
    if (!field)
        return v;
    // A type, count mode or element size other than the one expected would make the data pointer
    // mean something else, so the tag is refused rather than read.
    if (TIFFFieldDataType(field) != type || !TIFFFieldPassCount(field) || TIFFFieldSetGetSize(field) != sizeof(T)) {
        v.bad = true;
        return v;
    }
    void *data = nullptr;
    int got = 0;
    // Tags read as TIFF_VARIABLE2 hand back a 32-bit count and the others a 16-bit one; the
    // count's width must match what libtiff writes.
    if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
        std::uint32_t n = 0;
        got = TIFFGetField(tif, tag, &n, &data);
        v.count = n;
    } else {
        std::uint16_t n = 0;
        got = TIFFGetField(tif, tag, &n, &data);
        v.count = n;
    }
    if (!got || !data) {
        v.count = 0;
        return v;
    }
    v.data = static_cast<const T *>(data);
    // More than 65536 values marks the tag bad, so a file cannot make the loops below walk a huge
    // array.
    v.bad = v.count > MOST_VALUES;
    return v;
}

class TiffFile {
public:
    ~TiffFile()
    {
        if (tif)
            TIFFClose(tif);
    }
    TIFF *tif = nullptr;
};

} // namespace

bool readGeoTiffPlacement(const QString &path, QSize size, std::optional<QRectF> &edges, QString &error)
{
    edges.reset();
    MapFile file;
    if (!file.open(path, mapfiles::RASTER, error))
        return false;
    char magic[4] = {};
    Source source {&file};
    // Checks the little- and big-endian signatures of classic TIFF and BigTIFF before libtiff sees
    // the file; anything else is no TIFF and leaves edges empty.
    if (readProc(&source, magic, 4) != 4 ||
        (std::memcmp(magic, "II*\0", 4) != 0 && std::memcmp(magic, "MM\0*", 4) != 0 &&
         std::memcmp(magic, "II+\0", 4) != 0 && std::memcmp(magic, "MM\0+", 4) != 0))
        return true; // not a TIFF
    source.at = 0;
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options) {
        error = QStringLiteral("out of memory reading %1").arg(path);
        return false;
    }
    // Caps any single allocation at 16 MiB (16 << 20 bytes).
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, MOST_MEMORY);
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TiffFile tiff;
    tiff.tif = TIFFClientOpenExt("placement", "rm", &source, readProc, writeProc, seekProc, closeProc, sizeProc,
                                 mapProc, unmapProc, options);
    TIFFOpenOptionsFree(options);
    auto refuse = [&](const QString &why) {
        error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    if (!tiff.tif)
        return refuse(QStringLiteral("its TIFF directory cannot be read"));
    TIFF *tif = tiff.tif;

    const auto scale = values<double>(tif, TAG_PIXEL_SCALE, TIFF_DOUBLE);
    const auto ties = values<double>(tif, TAG_TIE_POINTS, TIFF_DOUBLE);
    const auto matrix = values<double>(tif, TAG_TRANSFORMATION, TIFF_DOUBLE);
    const auto keys = values<std::uint16_t>(tif, TAG_GEO_KEYS, TIFF_SHORT);
    if (scale.bad || ties.bad || matrix.bad || keys.bad)
        return refuse(QStringLiteral("its GeoTIFF tags are damaged"));
    // Without scale, tie points or matrix the file has no GeoTIFF placement, even when it has geo
    // keys.
    if (!scale.count && !ties.count && !matrix.count)
        return true; // a plain TIFF: placed some other way, if at all

    // The geo keys: a header of four shorts (version 1, revisions, the
    // number of keys), then four shorts a key: id, where its value is (0:
    // in the key itself), count, value.
    std::uint16_t model = 0, rasterType = 0, angles = 0;
    bool projectedSystem = false;
    if (keys.count) {
        // Refuses a short header, a version other than 1, or a key count whose entries would run
        // past the tag's values.
        if (keys.count < 4 || keys.data[0] != 1 || 4 + 4 * std::uint32_t(keys.data[3]) > keys.count)
            return refuse(QStringLiteral("its GeoTIFF keys are damaged"));
        for (std::uint32_t k = 0; k < keys.data[3]; ++k) {
            const std::uint16_t *key = keys.data + 4 + 4 * k;
            // Only a key whose value sits in the entry itself, with count 1, is read; the others
            // are skipped after the projected-system check.
            const bool inline_ = key[1] == 0 && key[2] == 1;
            if (key[0] == KEY_PROJECTED_SYSTEM)
                projectedSystem = true;
            if (!inline_)
                continue;
            if (key[0] == KEY_MODEL_TYPE)
                model = key[3];
            else if (key[0] == KEY_RASTER_TYPE)
                rasterType = key[3];
            else if (key[0] == KEY_ANGULAR_UNITS)
                angles = key[3];
        }
    }
    // An unset model with a projected-system key counts as projected: model 0 with that key is
    // refused, model 2 with it is accepted.
    if (model == MODEL_PROJECTED || model == MODEL_GEOCENTRIC || (model != MODEL_GEOGRAPHIC && projectedSystem))
        return refuse(QStringLiteral("it is projected, and only images in longitude and latitude can be placed on "
                                     "this map"));
    if (angles &&
        std::find(std::begin(ANGLES_IN_DEGREES), std::end(ANGLES_IN_DEGREES), angles) == std::end(ANGLES_IN_DEGREES))
        return refuse(QStringLiteral("its longitudes and latitudes are not in degrees"));

    // The corner of the top-left pixel and a pixel's size.
    double west = 0, north = 0, width = 0, height = 0;
    if (scale.count && ties.count) {
        if (scale.count < 2 || ties.count < 6 || ties.count % 6 != 0)
            return refuse(QStringLiteral("its tie point or pixel scale is incomplete"));
        // The first tie point places the image; the scale gives the rest.
        const double *t = ties.data;
        width = scale.data[0];
        height = scale.data[1];
        // Tie point (i, j, k, x, y, z) puts pixel (i, j) at (x, y); with i 10, j 20, x 30, y 50
        // and scale 0.01, west is 29.9 and north 50.2.
        west = t[3] - t[0] * width;
        north = t[4] + t[1] * height;
    } else if (matrix.count) {
        if (matrix.count != 16)
            return refuse(QStringLiteral("its model transformation is incomplete"));
        const double *m = matrix.data;
        // m[1] and m[4] are the cross terms that would turn the image, so any non-zero value is
        // refused.
        if (m[1] != 0 || m[4] != 0)
            return refuse(QStringLiteral("it is turned: only images with north up can be placed"));
        width = m[0];
        // Row numbers grow southwards, so a north-up matrix has a negative m[5] and height comes
        // out positive.
        height = -m[5];
        west = m[3];
        north = m[7];
    } else {
        return refuse(QStringLiteral("it is placed by control points alone, which this map cannot draw"));
    }
    if (rasterType == RASTER_PIXEL_IS_POINT) {
        // The tie point was the pixel's centre; moving half a pixel west and north reaches its
        // corner.
        west -= width / 2;
        north += height / 2;
    }
    std::uint32_t tiffWidth = 0, tiffHeight = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &tiffWidth) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &tiffHeight) ||
        tiffWidth != std::uint32_t(size.width()) || tiffHeight != std::uint32_t(size.height()))
        return refuse(QStringLiteral("its GeoTIFF tags describe an image of another size"));
    // A negative height means latitudes grow downwards in the image.
    if (height < 0)
        return refuse(QStringLiteral("it does not have north up"));
    QRectF placed;
    if (!edgesFromCorner(path, west, north, width, height, size, placed, error))
        return false;
    edges = placed;
    return true;
}
