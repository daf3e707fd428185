/*
 * Finds where a raster image lies in degrees, from a world file or a scene header beside it. Each
 * reader picks its side file, reads it through readMapFile, turns the figures there into the edges
 * of the image's outer pixels and hands them to edgesFromCorner. That function refuses non-finite,
 * empty or out-of-range placements. checkNotProjected then refuses an image whose .prj names a
 * projected system. Each reader sets `edges` only once every check has passed.
 */
#include "Placement.h"

#include "MapFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

// A longitude may run on past 180 E (a sheet across the antimeridian), but
// no placement spans more than the world.
constexpr double LONGITUDE_LIMIT = 360;
// Rounding in a writer's figures, at the poles.
constexpr double LATITUDE_SLACK = 1e-6;

QStringList words(const QByteArray &text)
{
    // Static, so the pattern is compiled once and then shared by every call.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QString::fromLatin1(text).split(space, Qt::SkipEmptyParts);
}

bool number(const QString &word, double &value)
{
    bool ok = false;
    value = word.toDouble(&ok);
    // Rejects a parsed NaN or infinity, so the bounds checks that follow always compare real
    // numbers.
    return ok && std::isfinite(value);
}

} // namespace

QString sideFile(const QString &image, const QString &extension)
{
    const QFileInfo info(image);
    // completeBaseName drops only the last suffix, so "dir/a.b.tif" with "prj" gives
    // "dir/a.b.prj".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + extension;
}

bool edgesFromCorner(const QString &file, double west, double north, double pixelWidth, double pixelHeight, QSize size,
                     QRectF &edges, QString &error)
{
    // For example, west 10 with pixel width 0.5 over 4 columns gives east 12.
    const double east = west + pixelWidth * size.width(), south = north - pixelHeight * size.height();
    const bool finite = std::isfinite(west) && std::isfinite(north) && std::isfinite(east) && std::isfinite(south);
    // Each test is written as !(a > b) so that a NaN also fails it.
    if (!finite || !(pixelWidth > 0) || !(pixelHeight > 0) || size.isEmpty() || !(west < east) || !(south < north)) {
        error = QStringLiteral("%1 has no usable placement").arg(file);
        return false;
    }
    // Longitudes may reach ±360 and latitudes 90, each with LATITUDE_SLACK of rounding. The span
    // check keeps a sheet that has run past 180 E from covering more than the world.
    if (west < -LONGITUDE_LIMIT || east > LONGITUDE_LIMIT || east - west > 360 + LATITUDE_SLACK ||
        south < -90 - LATITUDE_SLACK || north > 90 + LATITUDE_SLACK) {
        error = QStringLiteral("%1 is placed at %2, %3 to %4, %5, which is not longitude and latitude: "
                               "only images in degrees can be placed on this map")
                    .arg(file)
                    .arg(west)
                    .arg(north)
                    .arg(east)
                    .arg(south);
        return false;
    }
    edges = QRectF(QPointF(west, south), QPointF(east, north));
    return true;
}

bool readWorldFile(const QString &image, QSize size, std::optional<QRectF> &edges, QString &error)
{
    edges.reset();
    const QString extension = QFileInfo(image).suffix();
    QStringList names;
    if (!extension.isEmpty()) {
        // For "tif" this builds "tfw", and with the loop below the candidates become tfw, TFW,
        // tifw, TIFW and then wld. The first file found wins. An image with no suffix tries only
        // wld and WLD.
        const QString shortName = QString(extension.front()) + extension.back() + QLatin1Char('w');
        for (const QString &e : {shortName, extension + QLatin1Char('w')})
            names << e << e.toLower() << e.toUpper();
    }
    names << QStringLiteral("wld") << QStringLiteral("WLD");
    QString world;
    for (const QString &name : names)
        if (QFileInfo::exists(sideFile(image, name))) {
            world = sideFile(image, name);
            break;
        }
    // No world file is not an error: the caller gets true with `edges` empty.
    if (world.isEmpty())
        return true;
    QByteArray text;
    if (!readMapFile(world, mapfiles::SIDE_FILE, text, error))
        return false;
    // Six figures: pixel width, two rotations, pixel height (negative for
    // north up), and the centre of the top-left pixel.
    const QStringList w = words(text);
    double v[6];
    for (int i = 0; i < 6; ++i)
        if (w.size() < 6 || !number(w[i], v[i])) {
            error = QStringLiteral("%1 is not a world file: it needs six numbers").arg(world);
            return false;
        }
    if (v[1] != 0 || v[2] != 0) {
        error = QStringLiteral("%1 turns the image: only images with north up can be placed").arg(world);
        return false;
    }
    if (v[3] >= 0) {
        error = QStringLiteral("%1 does not have north up: its pixel height must be negative").arg(world);
        return false;
    }
    QRectF placed;
    // The figures give the centre of the corner pixel, so half a pixel is moved outward. For
    // example, with v = 0.5, 0, 0, -0.5, 10.25, 50.25, west is 10.25 - 0.25 = 10 and north is
    // 50.25 + 0.25 = 50.5.
    if (!edgesFromCorner(world, v[4] - v[0] / 2, v[5] - v[3] / 2, v[0], -v[3], size, placed, error) ||
        !checkNotProjected(image, error))
        return false;
    edges = placed;
    return true;
}

bool readHeaderPlacement(const QString &scene, QSize size, std::optional<QRectF> &edges, QString &error)
{
    edges.reset();
    const QString header = sideFile(scene, QStringLiteral("hdr"));
    QByteArray text;
    if (!readMapFile(header, mapfiles::SIDE_FILE, text, error))
        return false;
    static const char *const KEYS[] = {"ULXMAP", "ULYMAP", "XDIM", "YDIM"};
    double values[4];
    bool found[4] = {};
    int count = 0;
    // A key counts only as the first word of a line, in any case. A repeated key keeps its last
    // value but is counted once.
    for (const QByteArray &line : text.split('\n')) {
        const QStringList w = words(line);
        for (int k = 0; k < 4 && w.size() >= 1; ++k) {
            if (w[0].compare(QLatin1String(KEYS[k]), Qt::CaseInsensitive) != 0)
                continue;
            if (w.size() != 2 || !number(w[1], values[k])) {
                error = QStringLiteral("%1: %2 needs one number").arg(header, QLatin1String(KEYS[k]));
                return false;
            }
            count += !found[k];
            found[k] = true;
        }
    }
    if (count == 0)
        return true;
    if (count < 4) {
        error = QStringLiteral("%1 places the scene only in part: it needs ULXMAP, ULYMAP, XDIM and YDIM").arg(header);
        return false;
    }
    QRectF placed;
    // Here YDIM is positive, so north is ULYMAP + YDIM/2. For example, 50.25 with 0.5 gives 50.5.
    if (!edgesFromCorner(header, values[0] - values[2] / 2, values[1] + values[3] / 2, values[2], values[3], size,
                         placed, error) ||
        !checkNotProjected(scene, error))
        return false;
    edges = placed;
    return true;
}

bool checkNotProjected(const QString &image, QString &error)
{
    const QString projection = sideFile(image, QStringLiteral("prj"));
    // With no .prj beside the image, nothing contradicts degrees, so the check passes.
    if (!QFileInfo::exists(projection))
        return true;
    QByteArray text;
    if (!readMapFile(projection, mapfiles::SIDE_FILE, text, error))
        return false;
    // Well-known text: a projected system begins PROJCS (or PROJCRS).
    static const QRegularExpression projected(QStringLiteral("\\bPROJ(CS|CRS|ECTEDCRS)\\s*\\["),
                                              QRegularExpression::CaseInsensitiveOption);
    // The pattern matches PROJCS[, PROJCRS[ or PROJECTEDCRS[ as a whole word. Geographic systems,
    // which begin GEOGCS, pass.
    if (QString::fromLatin1(text).contains(projected)) {
        error = QStringLiteral("%1 says the image is projected: only images in longitude and latitude can be "
                               "placed on this map")
                    .arg(projection);
        return false;
    }
    return true;
}
