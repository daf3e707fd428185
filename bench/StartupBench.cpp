// The station's start with a large map: the default map with a GeoJSON
// vector layer of about the given size added (100 MB by default), on the
// offscreen platform. Prints how long after the start the window was first
// painted and the map was ready, and the interface thread's longest stalls
// (the widest gaps between two ticks of a 5 ms timer): over the whole start,
// and from the end of the window's own set-up (initDialog) until a second
// after the map was ready, its first drawing included.
//   startup_bench [megabytes]
#include "app/CMapDlg.h"
#include "map/CTerrovaApp.h"
#include "terrova/MapWidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Notes the first paint of the main window.
class WatchingApplication : public QApplication {
public:
    using QApplication::QApplication;
    QObject *window = nullptr;
    QElapsedTimer *clock = nullptr;
    qint64 firstPaint = -1;
    bool notify(QObject *receiver, QEvent *e) override
    {
        const bool handled = QApplication::notify(receiver, e);
        if (firstPaint < 0 && window && receiver == window && e->type() == QEvent::Paint)
            firstPaint = clock->elapsed();
        return handled;
    }
};

// Rings of many points in plain degrees, as a GeoJSON export writes them.
bool writeLargeVectors(const QString &path, long bytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(R"({"type":"FeatureCollection","features":[)");
    constexpr int POINTS = 2000;
    QByteArray feature;
    for (int n = 0; out.size() < bytes; ++n) {
        const double x = 95 + (n * 0.37 - 30 * std::floor(n * 0.37 / 30)),
                     y = 10 + (n * 0.23 - 30 * std::floor(n * 0.23 / 30));
        feature = n ? "," : "";
        feature += R"({"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[)";
        for (int i = 0; i <= POINTS; ++i) {
            const double t = (i % POINTS) * 6.283185307 / POINTS;
            feature += (i ? ",[" : "[") + QByteArray::number(x + 0.2 * std::cos(t), 'f', 6) + "," +
                       QByteArray::number(y + 0.2 * std::sin(t), 'f', 6) + "]";
        }
        feature += "]]}}";
        out.write(feature);
    }
    out.write("]}");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    WatchingApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

    // The default map by links, with the large layer over it.
    QTemporaryDir scratch;
    const QDir data(QStringLiteral(CORVANE_DATA "/Asia Map"));
    const QDir map(scratch.filePath(QStringLiteral("Asia Map")));
    QDir().mkpath(map.path());
    for (const QString &name : data.entryList(QDir::Files))
        if (name != QLatin1String("ASIA.gst"))
            QFile::link(data.absoluteFilePath(name), map.filePath(name));
    QFile original(data.filePath(QStringLiteral("ASIA.gst"))), geoset(map.filePath(QStringLiteral("ASIA.gst")));
    if (!original.open(QIODevice::ReadOnly) || !geoset.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "no default map: run scripts/fetch-map.sh\n");
        return 1;
    }
    geoset.write(original.readAll() + "layer  = vector large.geojson fill=#c0c0a0\n");
    geoset.close();
    if (!writeLargeVectors(map.filePath(QStringLiteral("large.geojson")), long(megabytes) << 20))
        return 1;
    std::printf("a GeoJSON layer of %.1f MB over the default map\n",
                QFileInfo(map.filePath(QStringLiteral("large.geojson"))).size() / 1048576.0);
    QDir::setCurrent(scratch.path());

    CMapDlg dlg;
    QElapsedTimer clock;
    app.window = &dlg;
    app.clock = &clock;
    qint64 lastBeat = 0, longestStall = 0, longestAfter = 0, ready = -1, started = -1;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastBeat);
        if (started >= 0 && lastBeat >= started)
            longestAfter = std::max(longestAfter, now - lastBeat);
        lastBeat = now;
        if (ready < 0 && dlg.map() && dlg.map()->mapReady()) {
            ready = now;
            dlg.mapArea()->repaint(); // its first drawing with every layer
        }
        if (ready >= 0 && app.firstPaint >= 0 && now > ready + 1000)
            app.quit();
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        beat.start(5);
        dlg.initDialog();
        started = clock.elapsed();
    });
    QTimer::singleShot(120000, &app, &QApplication::quit); // a map that does not open
    app.exec();
    std::printf("initDialog returned after %lld ms\n", started);
    std::printf("window first painted after %lld ms\n", app.firstPaint);
    std::printf("map ready after %lld ms\n", ready);
    std::printf("longest stall of the interface thread: %lld ms over the start, %lld ms after initDialog\n",
                longestStall, longestAfter);
    return ready >= 0 ? 0 : 1;
}
