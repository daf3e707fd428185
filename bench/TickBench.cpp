// One minute of the station flying with the simulated aircraft, or idle
// without a link: the time of each whole tick (flight display, status panel,
// strip, retries) and the station's processor use over the minute. On a
// display (DISPLAY set, for example a virtual X screen) the station draws
// to it, as an operator sees it; otherwise on the offscreen platform.
//   tick_bench [seconds] [idle]
#include "app/CMapDlg.h"
#include "MapLoading.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// Times every delivery of the window's own tick.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    QObject *window = nullptr;
    int tickId = 0;
    std::vector<double> ms;
    bool notify(QObject *receiver, QEvent *e) override
    {
        if (receiver != window || e->type() != QEvent::Timer || static_cast<QTimerEvent *>(e)->timerId() != tickId)
            return QApplication::notify(receiver, e);
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, e);
        ms.push_back(clock.nsecsElapsed() / 1e6);
        return handled;
    }
};

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const bool idle = argc > 2 && QByteArray(argv[2]) == "idle";
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    // The station opens its default map from here, as it does in run/.
    QFile::link(QStringLiteral(CORVANE_DATA "/Asia Map"), QStringLiteral("Asia Map"));
    const QString bin = QCoreApplication::applicationDirPath();
    QProcess aircraft;
    aircraft.start(bin + "/corvane-sim", {"--port", "COM1", "--ports-dir", "ports"});
    if (!aircraft.waitForStarted() || !aircraft.waitForReadyRead(5000)) {
        std::fprintf(stderr, "tick_bench: the simulated aircraft did not start\n");
        return 1;
    }
    CMapDlg dlg;
    dlg.confirmClose = [] { return true; }; // the run ends without an operator
    dlg.initDialog();
    waitForMap(dlg.mapArea()); // the ticks are timed with the map there
    if (!idle)
        dlg.dataLink()->toggle(1, 115200, &dlg.messages());
    if (!idle && !dlg.dataLink()->is_open()) {
        std::fprintf(stderr, "tick_bench: cannot open the port\n");
        return 1;
    }
    app.window = &dlg;
    app.tickId = dlg.tickTimerId();
    std::vector<double> &ms = app.ms;
    QElapsedTimer wall;
    const double cpuStart = cpuSeconds();
    wall.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = cpuSeconds() - cpuStart;
    const double elapsed = wall.elapsed() / 1000.0;

    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms.empty() ? 0.0 : ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    std::printf("ticks: %zu over %.1f s on %s (%s)\n", ms.size(), elapsed, qPrintable(QGuiApplication::platformName()),
                idle                             ? "idle, no link"
                : dlg.telemetry().position_valid ? "flying, telemetry flowing"
                                                 : "telemetry absent");
    std::printf("tick time: median %.3f ms, 99th percentile %.3f ms, max %.3f ms (budget 25 ms)\n", at(0.5), at(0.99),
                at(1.0));
    std::printf("station CPU: %.1f%% of one core\n", 100.0 * cpu / elapsed);
    if (dlg.dataLink()->is_open())
        dlg.dataLink()->toggle(0, 0, nullptr);
    aircraft.terminate();
    aircraft.waitForFinished(3000);
    return 0;
}
