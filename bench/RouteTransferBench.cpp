// A full route of 98 waypoints uploaded to the simulated aircraft and
// downloaded back over a pseudo-terminal, at the radio's line rates of 9600
// and 115200 bit/s, beside the time the line itself needs for the transfer's
// bytes; then the same at 115200 with 5% of the aircraft's bytes corrupted,
// checking that every point arrives as it was sent.
//   route_transfer_bench [bit/s ...]
#include "link/CommandQueue.h"
#include "link/DataLink.h"
#include "route/RouteTransfer.h"
#include "telemetry/TelemetryDecoder.h"
#include "platform/Messages.h"
#include "MessageLoop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Stands in for a route page button; its acknowledged flag starts true and is only changed through
// setAcknowledged.
struct Button : CommandSender {
    bool ack = true;
    QString name;
    bool acknowledged() const override { return ack; }
    void setAcknowledged(bool a) override { ack = a; }
    QString caption() const override { return name; }
};

struct Buttons : SenderDirectory {
    Button download, upload, other;
    CommandSender *sender(int page, int id) override
    {
        if (page != PAGE_ROUTE)
            return nullptr;
        // Only the route page answers. The download and upload ids get their own buttons, and
        // every other id on that page shares `other`.
        return id == RoutePage::DownloadRoute ? &download : id == RoutePage::UploadRoute ? &upload : &other;
    }
};

// The route as the station keeps it, without a map.
struct Route : RouteStore {
    // Point k (1-based) is held at index k-1, so EncodeWaypointSlot and the comparison after the
    // download use the same order.
    std::vector<std::array<double, 3>> points; // latitude, longitude, altitude of 1..n
    std::vector<std::array<double, 3>> received;
    bool mapReady() const override { return true; }
    int waypointCount() const override { return int(points.size()); }
    void PlacePoint(int index, int altitude, double latitude, double longitude) override
    {
        // Points outside 1..98 are dropped and the rest are appended in arrival order. The later
        // comparison therefore holds only if each point arrives once and in sequence.
        if (index >= 1 && index <= 98)
            received.push_back({latitude, longitude, double(altitude)});
    }
    WaypointBytes EncodeWaypointSlot(int k) override
    {
        // k is 1-based, as the route numbers its waypoints.
        const auto &p = points[std::size_t(k - 1)];
        // Passes p[1] before p[0], the reverse of how the point is stored.
        return EncodeWaypoint(k, p[1], p[0], int(p[2]));
    }
};

struct Run {
    double upload = 0, download = 0; // seconds
    bool complete = false, identical = false;
};

// Runs one upload followed by one download against a fresh simulator and reports both durations.
// If the simulator does not start, the returned Run still has zero times and complete false.
Run transfer(int baud, double corrupt)
{
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    // The simulator's relative "ports" directory resolves inside this temporary folder, so each
    // run gets its own pseudo-terminal.
    QDir::setCurrent(folder.path());
    QProcess aircraft;
    QStringList options = {"--port", "COM1", "--ports-dir", "ports", "--baud", QString::number(baud)};
    if (corrupt > 0)
        options << "--corrupt" << QString::number(corrupt);
    aircraft.start(QCoreApplication::applicationDirPath() + "/corvane-sim", options);
    Run run;
    QByteArray announced;
    // Output is accumulated because "->" can arrive split across reads. The wait gives up after
    // 5000 ms.
    if (!aircraft.waitForStarted() || !processUntil(
                                          [&] {
                                              announced += aircraft.readAllStandardOutput();
                                              return announced.contains("->");
                                          },
                                          5000)) {
        std::fprintf(stderr, "the simulated aircraft did not start\n");
        return run;
    }

    platform::MessageTarget window;
    platform::setMainWindow(&window);
    DataLink link;
    TelemetryState state;
    StatusMessage status;
    CommandQueue queue;
    TelemetryDecoder decoder {state, queue, status, link};
    RouteTransfer route {queue, link};
    Buttons buttons;
    Route store;
    QString finished;
    bool told = false;    // the completion message, whatever language it is in
    bool givenUp = false; // a request went unanswered six times: the transfer ends there
    // A Failed outcome sets told as well as givenUp, so the wait below ends at once instead of
    // running for ten minutes.
    queue.onOutcome = [&](CommandOutcome outcome, const QString &, int) {
        if (outcome == CommandOutcome::Failed)
            givenUp = told = true;
    };
    route.setControls(&buttons);
    route.setRoute(&store);
    route.showMessage = [&](const QString &, const QString &text) {
        finished = text;
        told = true;
    };
    decoder.setRoute(&route);
    window.setHandler(platform::MSG_SERIAL_DATA,
                      [&](platform::WParam, platform::LParam) { return link.on_serial_data(); });
    window.setHandler(platform::MSG_DOWNLINK_FRAME, [&](platform::WParam, platform::LParam l) {
        decoder.onFrame(*reinterpret_cast<wire::FrameBody *>(l));
        return platform::LResult(0);
    });
    window.setHandler(platform::MSG_QUEUE_COMMAND, [&](platform::WParam w, platform::LParam) {
        queue.enqueue(*reinterpret_cast<const CommandRecord *>(w));
        return platform::LResult(0);
    });
    int tick = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    // Every 25 ms the queue gets the current tick for its retries. The counter wraps at 40000,
    // which is 1000 s of ticks.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        queue.retry(tick);
        tick = (tick + 1) % 40000;
    });
    timer.start(25);
    link.toggle(1, baud, &window);
    for (int k = 0; k < 98; ++k)
        store.points.push_back({25.0 + (k / 14) * 0.002, 110.0 + (k % 14) * 0.002, 200.0 + k});

    QElapsedTimer clock;
    clock.start();
    route.startUpload();
    // Complete only if the completion message came within 600 s and no request was given up.
    run.complete = processUntil([&] { return told; }, 600000) && !givenUp;
    run.upload = clock.nsecsElapsed() / 1e9;
    if (!run.complete)
        std::fprintf(stderr, "upload at %d bit/s did not finish: \"%s\"\n", baud, qPrintable(finished));
    // Lets the upload's last commands leave the queue before the download starts, so the two
    // transfers do not overlap.
    processUntil([&] { return queue.empty(); }, 5000);
    clock.restart();
    told = givenUp = false;
    route.startDownload();
    // Chains in the upload's result, so one failure marks the whole run incomplete.
    run.complete = processUntil([&] { return told; }, 600000) && !givenUp && run.complete;
    run.download = clock.nsecsElapsed() / 1e9;
    run.identical = store.received.size() == store.points.size();
    for (std::size_t i = 0; run.identical && i < store.points.size(); ++i)
        run.identical = std::fabs(store.received[i][0] - store.points[i][0]) < 2e-6 &&
                        std::fabs(store.received[i][1] - store.points[i][1]) < 2e-6 &&
                        store.received[i][2] == store.points[i][2];
    timer.stop();
    link.toggle(0, 0, nullptr);
    platform::setMainWindow(nullptr);
    aircraft.terminate();
    aircraft.waitForFinished(3000);
    QDir::setCurrent(previous);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Bytes on the wire for n waypoints, both directions: the upload's start
    // and points with their acknowledgements, the download's size and point
    // requests with their answers.
    const int n = 98;
    // For n = 98: upload is 7 + 8 + 98 × 25 = 2465 bytes, and download is 6 + 7 + 100 × 24 = 2413
    // bytes.
    const int uploadBytes = 7 + 8 + n * (17 + 8);
    const int downloadBytes = 6 + 7 + (n + 2) * (7 + 17);
    std::printf("98 waypoints: %d bytes to upload, %d to download (acknowledgements and answers included)\n",
                uploadBytes, downloadBytes);
    std::printf("%8s %10s %10s %12s %8s %s\n", "bit/s", "upload s", "download s", "line bound s", "ratio", "");
    std::vector<int> rates;
    for (int i = 1; i < argc; ++i)
        rates.push_back(std::atoi(argv[i]));
    if (rates.empty())
        rates = {9600, 115200};
    for (int baud : rates) {
        const Run r = transfer(baud, 0);
        // Allows ten bits on the line per byte. At 9600 bit/s, 4878 bytes take 48780 / 9600 ≈ 5.08
        // s; at 115200 bit/s they take about 0.42 s.
        const double bound = (uploadBytes + downloadBytes) * 10.0 / baud;
        std::printf("%8d %10.2f %10.2f %12.2f %8.1f %s\n", baud, r.upload, r.download, bound,
                    (r.upload + r.download) / bound, r.complete && r.identical ? "complete, identical" : "INCOMPLETE");
    }
    // The corrupted run is always at 115200, whatever rates were given.
    const Run noisy = transfer(115200, 0.05);
    std::printf("115200 bit/s, 5%% of the aircraft's bytes corrupted: upload %.2f s, download %.2f s, %s\n",
                noisy.upload, noisy.download,
                noisy.complete && noisy.identical ? "complete, every point as sent" : "INCOMPLETE");
    // Exits with 0 even when a run is incomplete; the verdict is only in the printed lines.
    return 0;
}
