// Repaints of the map at 1280 x 800 over the default map, with a full load
// of the station's features: 510 track legs, 98 labelled waypoints with
// their route legs, 510 photo marks and the aircraft. Software rendering.
//   map_repaint_bench [repaints]
// "full" redraws the geography too (after a pan or zoom); "overlays" is the
// usual repaint, when only the features have changed.
#include "CTerrovaApp.h"
#include "FeatureLayer.h"
#include "MapWidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

void report(const char *what, std::vector<double> ms)
{
    const auto worst = std::max_element(ms.begin(), ms.end());
    const long at = worst - ms.begin();
    const double first = ms.front();
    std::sort(ms.begin(), ms.end());
    std::printf("%-9s median %6.2f ms  95%% %6.2f ms  worst %6.2f ms (repaint %ld of %zu; the first took %.2f)\n",
                what, ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), at + 1, ms.size(), first);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    QDir::setCurrent(qEnvironmentVariableIsSet("MAPDIR") ? qEnvironmentVariable("MAPDIR") : QStringLiteral(CORVANE_DATA));

    QWidget window;
    window.resize(1280, 800);
    CTerrovaApp map;
    map.CreateMap(QRect(0, 0, 1280, 800), &window);
    if (!map.mapReady) {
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
    for (int n = 1; n <= 98; ++n) {
        const double longitude = 109.2 + 1.6 * ((n - 1) % 14) / 13.0;
        const double latitude = 24.6 + 0.1 * ((n - 1) / 14);
        map.points[std::size_t(n)].symbolId = map.AddSymbol(60, 0xFF00FF, 0, n, 200 + n, longitude, latitude);
        if (n > 1)
            map.AddLine(2, 0x0000C0, 1, map.points[std::size_t(n - 1)].longitude,
                        map.points[std::size_t(n - 1)].latitude, longitude, latitude);
        map.points[std::size_t(n)].longitude = longitude;
        map.points[std::size_t(n)].latitude = latitude;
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
    std::vector<double> full, overlays;
    for (int i = 0; i < runs; ++i) {
        // Moving the view by a pixel's worth invalidates the drawn geography.
        map.CentreMap(110.0 + (i % 2) * 1e-4, 25.0);
        full.push_back(repaint());
        overlays.push_back(repaint());
    }
    report("full", full);
    report("overlays", overlays);
    return 0;
}
