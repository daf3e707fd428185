// A recording station reduced to its recorder: frames numbered from 0 at
// about 200 a second into the log named on the command line, the number of
// each printed once it is recorded, and the tick's flush, until killed.
#include "link/DataLink.h"
#include "record/FlightLog.h"

#include <QCoreApplication>

#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    DataLink link;
    FlightLog log(link);
    if (!FlightLog::OpenFlightLog(link, QString::fromLocal8Bit(argv[1])))
        return 1;
    for (int n = 0;; ++n) {
        wire::FrameBody body {};
        const int bytes[] = {8, 0xF1, n >> 16 & 0xFF, n >> 8 & 0xFF, n & 0xFF, 1, 2, 0xAA};
        for (std::size_t i = 0; i < 8; ++i)
            body[i] = std::uint8_t(bytes[i]);
        log.record("#DATA1", 8, body);
        link.flightLogFile().flushIfDue(FlightLogFile::Clock::now());
        std::printf("%d\n", n);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
