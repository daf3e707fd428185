// A ten-minute simulated flight, run faster than real time, read by the
// station's link over a pseudo-terminal: every frame the aircraft sends is
// delivered, intact, though the radio hands the stream over in pieces cut
// at any byte and the interface thread now and then stalls for 200 ms.
#include "link/DataLink.h"
#include "wire/FieldCodec.h"
#include "wire/Frame.h"
#include "LinkStation.h"
#include "MessageLoop.h"
#include "Pty.h"
#include "SimProcess.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>

namespace {

TEST(FlightOverPty, EveryFrameOfATenMinuteFlightArrives)
{
    ScratchFolder scratch;
    SimProcess aircraft(
        1, {"--speed", "5", "--baud", "115200", "--duration", "600", "--linger", "60", "--wait-uplink", "--chunky"});
    ASSERT_TRUE(aircraft.ready()) << aircraft.output().toStdString();

    LinkStation station;
    DataLink &link = station.link;
    std::array<long, 4> received {};
    long offCircle = 0;
    long delivered = 0;
    station.onFrame = [&](wire::FrameBody &body) {
        // A dialog, a resize or a busy machine holds the interface thread.
        if (++delivered % 1000 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int type = body.type();
        if (type >= 0xF1 && type <= 0xF4)
            ++received[type - 0xF1];
        if (type == 0xF1) {
            // Every position lies on the 400 m circle about 25 N 110 E.
            const double north = (wire::getCoord32(&body.bytes[5]) - 25.0) * 111195.0;
            const double east = (wire::getCoord32(&body.bytes[9]) - 110.0) * 111195.0 * std::cos(25.0 * M_PI / 180);
            if (std::fabs(std::hypot(north, east) - 400.0) > 5.0)
                ++offCircle;
        }
    };
    link.toggle(1, 115200, &station.window);
    ASSERT_TRUE(link.is_open());

    // The aircraft starts flying when the station first speaks.
    std::uint8_t hello[8];
    const std::size_t size = wire::buildFrame(0x80, nullptr, 0, hello);
    ASSERT_EQ(link.com().write(hello, size), static_cast<long>(size));

    const QRegularExpression summary(
        QStringLiteral("sent F1 (\\d+) F2 (\\d+) F3 (\\d+) F4 (\\d+); dropped (\\d+); uplink frames (\\d+)"));
    QRegularExpressionMatch match;
    ASSERT_TRUE(processUntil([&] { return (match = summary.match(aircraft.output())).hasMatch(); }, 300000))
        << aircraft.output().toStdString();
    std::array<long, 4> sent {};
    for (int i = 0; i < 4; ++i)
        sent[i] = match.captured(i + 1).toLong();
    EXPECT_EQ(match.captured(5).toLong(), 0);
    EXPECT_EQ(match.captured(6).toLong(), 1);
    EXPECT_EQ(sent, (std::array<long, 4> {6000, 1200, 6000, 120}));

    processUntil([&] { return received == sent; }, 10000);
    EXPECT_EQ(received, sent);
    EXPECT_EQ(offCircle, 0);
    EXPECT_EQ(station.drops, 0);                                     // no read was thrown away for size
    EXPECT_NE(link.vehicle_clock()[5] + link.vehicle_clock()[3], 0); // year and month arrived
}

} // namespace
