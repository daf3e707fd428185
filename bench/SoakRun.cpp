// A long flight for the station's memory: the simulated aircraft at K times
// real speed, the station connected with a flight log open, its resident
// memory printed once a minute. Not a benchmark of speed: a curve that must
// stay flat after warm-up. On a display when DISPLAY is set, as the
// operator runs it; otherwise on the offscreen platform.
//   soak_run [minutes] [speed]
#include "app/CMapDlg.h"
#include "record/FlightLog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const QString speed = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("10");
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QFile::link(QStringLiteral(CORVANE_DATA "/Asia Map"), QStringLiteral("Asia Map"));
    QProcess aircraft;
    aircraft.start(QCoreApplication::applicationDirPath() + "/corvane-sim",
                   {"--port", "COM1", "--ports-dir", "ports", "--speed", speed});
    if (!aircraft.waitForStarted() || !aircraft.waitForReadyRead(5000)) {
        std::fprintf(stderr, "soak_run: the simulated aircraft did not start\n");
        return 1;
    }
    CMapDlg dlg;
    dlg.confirmClose = [] { return true; };
    dlg.initDialog();
    dlg.dataLink()->toggle(1, 115200, &dlg.messages());
    if (!dlg.dataLink()->is_open() || !FlightLog::OpenFlightLog(*dlg.dataLink(), QStringLiteral("soak.log"))) {
        std::fprintf(stderr, "soak_run: cannot open the port or the flight log\n");
        return 1;
    }
    std::printf("soak: %d minutes at %s times real speed on %s\nminute  RSS MB  frames delivered\n", minutes,
                qPrintable(speed), qPrintable(QGuiApplication::platformName()));
    std::printf("%6d  %6.1f  %llu\n", 0, residentMegabytes(), 0ull);
    std::fflush(stdout);
    int minute = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        std::printf("%6d  %6.1f  %llu\n", ++minute, residentMegabytes(),
                    static_cast<unsigned long long>(dlg.dataLink()->receiver().counts.delivered));
        std::fflush(stdout);
        if (minute >= minutes)
            app.quit();
    });
    sampler.start(60 * 1000);
    app.exec();
    dlg.dataLink()->toggle(0, 0, nullptr);
    aircraft.terminate();
    aircraft.waitForFinished(3000);
    return 0;
}
