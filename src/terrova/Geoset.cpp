/*
 * Parses a geoset text file line by line into a local Geoset and moves it into `out` only when
 * every line is good and a centre was given, so `out` is left as it was on any failure. After
 * comments are stripped, each non-blank line is `key = words`. Name, centre and scale overwrite
 * earlier values, while each layer line appends a GeosetLayer once its kind, file, optional edges
 * and options have been checked. Errors name the file and the line where reading stopped.
 */
#include "Geoset.h"

#include "MapFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

// Accepts only finite numbers, because NaN would slip through the range checks below: every
// comparison with NaN is false.
bool toNumber(const QString &text, double &value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

bool readGeoset(const QString &path, Geoset &out, QString &error)
{
    QByteArray text;
    if (!readMapFile(path, mapfiles::GEOSET, text, error))
        return false;
    const QDir folder = QFileInfo(path).absoluteDir();
    Geoset geoset;
    geoset.path = QFileInfo(path).absoluteFilePath();
    bool haveCentre = false;
    QTextStream in(&text);
    int number = 0;
    // Captures `number` by reference, so the message names the line being read when it fails; it
    // returns false so callers can write `return fail(...)`.
    auto fail = [&](const QString &why) {
        error = QStringLiteral("%1 line %2: %3").arg(QFileInfo(path).fileName()).arg(number).arg(why);
        return false;
    };
    while (!in.atEnd()) {
        const QString raw = in.readLine(4096);
        ++number;
        // A comment starts with '#' at the start of a line or after a space;
        // a colour such as fill=#d8d0b0 is not one.
        static const QRegularExpression comment(QStringLiteral("(^|\\s)#.*$"));
        // Example: "scale = 60 # pixels" becomes "scale = 60", while "fill=#d8d0b0" keeps its '#'
        // because an '=' comes before it.
        const QString line = QString(raw).remove(comment).trimmed();
        if (line.isEmpty())
            continue;
        const int equals = line.indexOf('=');
        if (equals < 0)
            return fail(QStringLiteral("expected 'setting = value'"));
        const QString key = line.left(equals).trimmed();
        // Values are split on runs of white space, so "centre = 110.0   25.0" gives the two words
        // 110.0 and 25.0.
        const QStringList words =
            line.mid(equals + 1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return fail(QStringLiteral("'%1' has no value").arg(key));
        if (key == QLatin1String("name")) {
            // The name takes the whole rest of the line with its inner spaces, so "Asia Map" stays
            // one value.
            geoset.name = line.mid(equals + 1).trimmed();
        } else if (key == QLatin1String("centre")) {
            if (words.size() != 2 || !toNumber(words[0], geoset.centreLongitude) ||
                !toNumber(words[1], geoset.centreLatitude) || std::abs(geoset.centreLongitude) > 180 ||
                std::abs(geoset.centreLatitude) > 90)
                return fail(QStringLiteral("centre needs a longitude and a latitude in degrees"));
            haveCentre = true;
        } else if (key == QLatin1String("scale")) {
            if (words.size() != 1 || !toNumber(words[0], geoset.scale) || geoset.scale <= 0)
                return fail(QStringLiteral("scale needs a positive number of pixels a degree"));
        } else if (key == QLatin1String("layer")) {
            if (words.size() < 2)
                return fail(QStringLiteral("a layer needs a kind and a file"));
            GeosetLayer layer;
            // clang-format off
            static const std::pair<const char *, GeosetLayer::Kind> KINDS[] = {
                {"raster", GeosetLayer::RASTER}, {"scene", GeosetLayer::SCENE}, {"vector", GeosetLayer::VECTOR},
                {"places", GeosetLayer::PLACES}, {"grid", GeosetLayer::GRID}};
            // clang-format on
            const auto kind = std::find_if(std::begin(KINDS), std::end(KINDS),
                                           [&](const auto &k) { return words[0] == QLatin1String(k.first); });
            if (kind == std::end(KINDS))
                return fail(QStringLiteral("unknown layer kind '%1'").arg(words[0]));
            layer.kind = kind->second;
            // Layer files resolve against the geoset's own folder, so "world.jpg" means the file
            // beside the geoset.
            layer.file = folder.absoluteFilePath(words[1]);
            if (!QFileInfo::exists(layer.file))
                return fail(QStringLiteral("no file %1").arg(words[1]));
            int next = 2;
            double w;
            const bool imagery = layer.kind == GeosetLayer::RASTER || layer.kind == GeosetLayer::SCENE;
            // A numeric third word starts the four edges; otherwise options begin right after the
            // file. Example: "raster world.jpg -180 90 180 -90" gives w -180, n 90, e 180, s -90,
            // while "raster sheet.tif" leaves the layer to place itself.
            if (imagery && words.size() > 2 && toNumber(words[2], w)) {
                double n, e, s;
                if (words.size() < 6 || !toNumber(words[3], n) || !toNumber(words[4], e) || !toNumber(words[5], s) ||
                    !(w < e) || !(s < n))
                    return fail(QStringLiteral("a %1 layer needs its west, north, east and south edges, or none")
                                    .arg(words[0]));
                // The rectangle runs from west,north to east,south, so its height is negative
                // (here -180); HandlerLayer normalizes it before use.
                layer.bounds = QRectF(QPointF(w, n), QPointF(e, s));
                layer.hasBounds = true;
                next = 6;
            }
            double opacity = 1;
            for (int i = next; i < words.size(); ++i) {
                const QString option = words[i];
                const QString name = option.section('=', 0, 0), value = option.section('=', 1);
                // Every option is parsed as a colour here but only fill and line use it; "none"
                // becomes fully transparent, which gives outlines only.
                QColor colour = value == QLatin1String("none") ? QColor(Qt::transparent) : QColor(value);
                const bool isColour = name == QLatin1String("fill") || name == QLatin1String("line");
                if (!option.contains('='))
                    return fail(QStringLiteral("unknown layer option '%1'").arg(option));
                if (isColour && !colour.isValid())
                    return fail(QStringLiteral("'%1' is not a colour").arg(option));
                // A later fill or line replaces an earlier one. For fill-opacity only the last
                // good value counts, and it is applied after the loop, so it may come before or
                // after fill.
                if (name == QLatin1String("fill"))
                    layer.fill = colour;
                else if (name == QLatin1String("line"))
                    layer.line = colour;
                else if (name == QLatin1String("fill-opacity") && toNumber(value, opacity) && opacity >= 0 &&
                         opacity <= 1)
                    continue;
                else if (name == QLatin1String("fill-opacity"))
                    return fail(QStringLiteral("fill-opacity is a number from 0 to 1"));
                else
                    return fail(QStringLiteral("unknown layer option '%1'").arg(option));
            }
            // Example: fill=#e0e8c0 fill-opacity=0.2 turns the fill's alpha from 1 to 0.2; an
            // opacity of 1 leaves the colour as given.
            if (opacity < 1) {
                if (!layer.fill.isValid())
                    return fail(QStringLiteral("fill-opacity needs a fill colour"));
                layer.fill.setAlphaF(float(layer.fill.alphaF() * opacity));
            }
            geoset.layers.push_back(layer);
        } else {
            return fail(QStringLiteral("unknown setting '%1'").arg(key));
        }
    }
    if (!haveCentre) {
        error = QStringLiteral("%1: no centre").arg(QFileInfo(path).fileName());
        return false;
    }
    out = std::move(geoset);
    return true;
}
