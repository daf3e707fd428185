// Repaints of the map at 1280 x 800 over the default map, with a full load
// of the station's features: 510 track legs, 98 labelled waypoints with
// their route legs, 510 photo marks and the aircraft. Software rendering.
//   map_repaint_bench [repaints]
// "full" redraws the geography too (after a pan: the world image's picture
// is kept), "zoom" after a zoom (the world image is read again through its
// raster handler), "overlays" is the usual repaint, when only the features
// have changed. Each is measured with the default map as it is and again
// without its world image layer.
//   map_repaint_bench load [megabytes]
// writes a quantised TopoJSON of about that size (100 by default) and reads
// it as a vector layer, printing the time and the peak memory it took.
#include "map/CTerrovaApp.h"
#include "MapLoading.h"
#include "terrova/FeatureLayer.h"
#include "terrova/MapWidget.h"
#include "terrova/VectorData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void report(const char *what, std::vector<double> ms)
{
    const auto worst = std::max_element(ms.begin(), ms.end());
    const long at = worst - ms.begin();
    const double first = ms.front();
    std::sort(ms.begin(), ms.end());
    std::printf("%-9s median %6.2f ms  95%% %6.2f ms  worst %6.2f ms (repaint %ld of %zu; the first took %.2f)\n", what,
                ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), at + 1, ms.size(), first);
}

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    return status.readAll().split(' ').value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// A world of small islands, each one ring of its own arc of quantised steps.
int loadBench(int megabytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.json"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        constexpr int POINTS = 1000;
        const long target = long(megabytes) * 1024 * 1024;
        out.write(R"({"type":"Topology","transform":{"scale":[0.0001,0.0001],"translate":[-180,-80]},"arcs":[)");
        int arcs = 0;
        QByteArray arc;
        while (out.size() < target) {
            arc = arcs ? "," : "";
            arc += QByteArray("[[") + QByteArray::number((arcs * 37) % 3500000) + "," +
                   QByteArray::number((arcs * 11) % 1500000) + "]";
            for (int i = 1; i < POINTS; ++i) {
                const double t = i * 6.2831853 / POINTS;
                arc += ",[" + QByteArray::number(int(std::round(-90 * std::sin(t)))) + "," +
                       QByteArray::number(int(std::round(90 * std::cos(t)))) + "]";
            }
            arc += "]";
            out.write(arc);
            ++arcs;
        }
        out.write(R"(],"objects":{"land":{"type":"GeometryCollection","geometries":[)");
        for (int i = 0; i < arcs; ++i)
            out.write((i ? "," : "") + QByteArray(R"({"type":"Polygon","arcs":[[)") + QByteArray::number(i) + "]]}");
        out.write("]}}}");
        std::printf("a TopoJSON of %.1f MB: %d rings of %d points\n", out.size() / 1048576.0, arcs, POINTS);
    }
    const long before = residentKilobytes();
    QElapsedTimer clock;
    clock.start();
    VectorData data;
    QString error;
    const bool ok = readVectorData(path, data, error);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!ok) {
        std::fprintf(stderr, "not read: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("read in %.2f s; peak memory %.0f MB (%.0f MB before reading), %.0f MB held after\n", seconds,
                peakKilobytes() / 1024.0, before / 1024.0, residentKilobytes() / 1024.0);
    return 0;
}

// Repaints of the default map, or of `geoset` opened in its place, at
// 1280 x 800.
int measure(const QString &geoset, int runs)
{
    QWidget window;
    window.resize(1280, 800);
    CTerrovaApp map;
    map.CreateMap(QRect(0, 0, 1280, 800), &window);
    waitForMap(map.control());
    if (!geoset.isEmpty()) {
        map.OpenGeoset(geoset);
        waitForMap(map.control());
    }
    if (!map.mapReady()) {
        std::fprintf(stderr, "the default map did not open: run scripts/fetch-map.sh\n");
        return 1;
    }
    window.show();
    map.CentreMap(110.0, 25.0);

    // A survey flight over the view: a lawnmower track, photos along it,
    // a route of 98 waypoints across it.
    for (int i = 0; i < 512; ++i) {
        const double t = i / 511.0;
        const double longitude = 109.2 + 1.6 * t;
        const double latitude = 24.5 + 0.25 * std::sin(t * 40);
        map.UpdateAircraft(std::fmod(i * 7.0, 360.0), 200, latitude, longitude);
        map.AddPhotoMark(longitude, latitude + 0.02);
    }
    double previousLongitude = 0, previousLatitude = 0;
    for (int n = 1; n <= 98; ++n) {
        const double longitude = 109.2 + 1.6 * ((n - 1) % 14) / 13.0;
        const double latitude = 24.6 + 0.1 * ((n - 1) / 14);
        map.AddSymbol(60, 0xFF00FF, 0, n, 200 + n, longitude, latitude);
        if (n > 1)
            map.AddLine(2, 0x0000C0, 1, previousLongitude, previousLatitude, longitude, latitude);
        previousLongitude = longitude;
        previousLatitude = latitude;
    }
    std::printf("features on the animation layer: %d\n", map.animationLayer()->count());

    MapWidget *widget = map.control();
    QImage target(widget->size(), QImage::Format_ARGB32_Premultiplied);
    auto repaint = [&] {
        QElapsedTimer clock;
        clock.start();
        widget->render(&target);
        return clock.nsecsElapsed() / 1e6;
    };
    repaint(); // warm caches and fonts
    std::vector<double> full, zoom, overlays;
    for (int i = 0; i < runs; ++i) {
        // Moving the view by a pixel's worth invalidates the drawn geography.
        map.CentreMap(110.0 + (i % 2) * 1e-4, 25.0);
        full.push_back(repaint());
        overlays.push_back(repaint());
    }
    for (int i = 0; i < runs; ++i) {
        // A wheel step in and out again: a new scale every time.
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent wheel(centre, centre, QPoint(), QPoint(0, i % 2 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &wheel);
        zoom.push_back(repaint());
    }
    report("full", full);
    report("zoom", zoom);
    report("overlays", overlays);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "load") == 0)
        return loadBench(argc > 2 ? std::max(1, std::atoi(argv[2])) : 100);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    QDir::setCurrent(qEnvironmentVariableIsSet("MAPDIR") ? qEnvironmentVariable("MAPDIR")
                                                         : QStringLiteral(CORVANE_DATA));

    // The default map without its image: the same files, by links.
    QTemporaryDir bare;
    const QDir data(QStringLiteral("Asia Map"));
    for (const QString &name : data.entryList(QDir::Files))
        QFile::link(data.absoluteFilePath(name), bare.filePath(name));
    QFile geoset(data.filePath(QStringLiteral("ASIA.gst")));
    QByteArray lines;
    if (geoset.open(QIODevice::ReadOnly))
        for (const QByteArray &line : geoset.readAll().split('\n'))
            if (!line.contains("raster"))
                lines += line + '\n';
    QFile::remove(bare.filePath(QStringLiteral("ASIA.gst")));
    QFile copy(bare.filePath(QStringLiteral("ASIA.gst")));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(lines) != lines.size())
        return 1;
    copy.close();

    for (const bool image : {true, false}) {
        std::printf("%s\n", image ? "the default map, with the world image through its raster handler:"
                                  : "the default map without the world image:");
        if (measure(image ? QString() : copy.fileName(), runs) != 0)
            return 1;
    }
    return 0;
}
