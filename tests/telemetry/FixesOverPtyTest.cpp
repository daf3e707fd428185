// Positions as the map receives them: a genuine flight log loses no fix,
// and a flight over a link that damages one byte in twenty draws no spike,
// though damaged frames pass their checksum now and then.
#include "telemetry/TelemetryDecoder.h"
#include "wire/FieldCodec.h"
#include "wire/LogLine.h"
#include "FakeControls.h"
#include "LinkStation.h"
#include "MessageLoop.h"
#include "Pty.h"
#include "SimProcess.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// Metres from the centre of the aircraft's circle, 25 N 110 E.
double fromCentre(double latitude, double longitude)
{
    // Flat-earth distance with the same metres per degree and cos 25° shrink as the filter test's
    // places.
    const double north = (latitude - 25.0) * 111195.0;
    const double east = (longitude - 110.0) * 111195.0 * std::cos(25.0 * M_PI / 180.0);
    return std::hypot(north, east);
}

// Frames of type 0xF1 count as fixes only with bit 0x40 of their third byte set.
bool isFix(const wire::FrameBody &body) { return body.type() == 0xF1 && (body[2] & 0x40); }

TEST(Fixes, AGenuineLogLosesNone)
{
    ScratchFolder scratch;
    QProcess sim;
    // The simulator is found through CORVANE_BIN and writes flight.log, relative to the working
    // directory, then exits.
    sim.start(qEnvironmentVariable("CORVANE_BIN") + "/corvane-sim",
              {"--write-log", "flight.log", "--duration", "1800"});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0);
    QFile file("flight.log");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    TelemetryState state;
    CommandQueue queue;
    StatusMessage status;
    DataLink link;
    FakeMap map;
    TelemetryDecoder decoder(state, queue, status, link);
    decoder.setMap(&map);
    // Fixes are read from the frames themselves, before the decoder sees them, so the map can be
    // checked against what was sent.
    std::vector<std::pair<double, double>> fixes;
    long photos = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        wire::FrameBody body {};
        // Lines that do not parse, such as an empty piece after a final newline, are skipped and
        // reach neither the counts nor the decoder.
        if (!flightlog::parseLine(line.constData(), std::size_t(line.size()), body))
            continue;
        if (isFix(body))
            fixes.emplace_back(wire::getCoord32(body.bytes + 5), wire::getCoord32(body.bytes + 9));
        photos += body.type() == 0xF4;
        decoder.onFrame(body);
    }
    // 18000 fixes over 1800 seconds: ten a second.
    ASSERT_EQ(fixes.size(), 18000u);
    // Every fix drawn, in its order (the first once the second agreed with it).
    ASSERT_EQ(map.aircraft.size(), fixes.size());
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        // Exact equality: the map must get the decoded values unchanged, with no smoothing.
        ASSERT_EQ(map.aircraft[i].latitude, fixes[i].first) << i;
        ASSERT_EQ(map.aircraft[i].longitude, fixes[i].second) << i;
    }
    EXPECT_EQ(long(map.photos.size()), photos);
    EXPECT_EQ(decoder.rejectedFrames(), 0);
}

TEST(Fixes, ADamagingLinkDrawsNoSpike)
{
    ScratchFolder scratch;
    SimProcess aircraft(1, {"--speed", "20", "--baud", "0", "--duration", "400", "--corrupt", "0.05", "--wait-uplink"});
    ASSERT_TRUE(aircraft.ready()) << aircraft.output().toStdString();
    LinkStation station;
    TelemetryState state;
    TelemetryDecoder decoder {state, station.queue, station.status, station.link};
    FakeMap map;
    decoder.setMap(&map);
    long fixesReceived = 0, spikesReceived = 0;
    // Fixes and spikes are counted before the decoder judges the frame, so the counts cover
    // everything the link delivered.
    station.onFrame = [&](wire::FrameBody &body) {
        if (isFix(body)) {
            ++fixesReceived;
            // A fix more than 1000 m from the centre counts as a spike.
            spikesReceived += fromCentre(wire::getCoord32(body.bytes + 5), wire::getCoord32(body.bytes + 9)) > 1000;
        }
        decoder.onFrame(body);
    };
    station.link.toggle(1, 115200, &station.window);
    ASSERT_TRUE(station.link.is_open());
    std::uint8_t hello[8];
    // An empty frame of type 0x80 fits the 8-byte buffer; the write must send every byte of it.
    const std::size_t size = wire::buildFrame(0x80, nullptr, 0, hello);
    ASSERT_EQ(station.link.com().write(hello, size), long(size));
    const QRegularExpression summary(QStringLiteral("flew [0-9.]+ s"));
    // Waits up to 120 s for the simulator's summary line, then 500 ms more so frames still in
    // transit reach the decoder.
    ASSERT_TRUE(processUntil([&] { return summary.match(aircraft.output()).hasMatch(); }, 120000));
    processFor(500);

    long spikesDrawn = 0;
    for (const FakeMap::Aircraft &a : map.aircraft)
        spikesDrawn += fromCentre(a.latitude, a.longitude) > 1000;
    std::printf("fixes received %ld (%ld of them spikes); drawn %zu, spikes drawn %ld; set aside %lld\n", fixesReceived,
                spikesReceived, map.aircraft.size(), spikesDrawn, static_cast<long long>(decoder.rejectedFrames()));
    EXPECT_GT(spikesReceived, 0) << "the link damaged no fix into a spike: the test shows nothing";
    EXPECT_EQ(spikesDrawn, 0);
    // Every spike received must be set aside; the count may also hold other frames the decoder
    // refused.
    EXPECT_GE(decoder.rejectedFrames(), spikesReceived);
    // What was set aside is the damage, not the flight.
    EXPECT_GT(long(map.aircraft.size()), fixesReceived * 9 / 10);
}

} // namespace
