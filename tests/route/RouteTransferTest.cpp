// The route's transfer with the aircraft, step by step: each reply frame
// goes through the decoder, completes the command in flight and submits the
// next, which the test reads from the queue.
#include "route/RouteFile.h"
#include "route/RouteTransfer.h"
#include "telemetry/TelemetryDecoder.h"
#include "wire/FieldCodec.h"
#include "wire/Frame.h"
#include "wire/Protocol.h"
#include "FakeControls.h"
#include "LinkStation.h"

#include "text/LanguageTable.h"

#include <gtest/gtest.h>

namespace {

// Records what the transfer does to the route instead of showing it: mapReady follows ready,
// waypointCount follows waypoints, and each slot encodes to longitude 110+k, latitude 25 and
// altitude 100k, so the upload test can rebuild the exact bytes expected.
struct FakeRoute : RouteStore {
    bool ready = true;
    std::vector<RoutePoint> placed;
    int waypoints = 0;
    std::vector<int> encoded;
    bool mapReady() const override { return ready; }
    int waypointCount() const override { return waypoints; }
    void PlacePoint(int index, int altitude, double latitude, double longitude) override
    {
        // PlacePoint takes altitude before latitude and longitude, so the arguments are reordered
        // here into RoutePoint's order of number, latitude, longitude, altitude.
        placed.push_back({index, latitude, longitude, altitude});
    }
    WaypointBytes EncodeWaypointSlot(int k) override
    {
        encoded.push_back(k);
        return EncodeWaypoint(k, 110.0 + k, 25.0, 100 * k);
    }
};

class Transfer : public ::testing::Test {
protected:
    LinkStation station;
    TelemetryState state;
    FakeControls controls;
    FakeRoute route;
    // transfer and decoder are built from station's members, which works because members are
    // initialised in declaration order and station comes first.
    RouteTransfer transfer {station.queue, station.link};
    TelemetryDecoder decoder {state, station.queue, station.status, station.link};
    QStringList messages;

    void SetUp() override
    {
        // English texts are loaded so the captions and messages below can be compared as literal
        // strings.
        LanguageTable::instance().LoadLanguageTable(0, LanguageTable::ENGLISH, {});
        // The captions set here are what headName reports for some requests, such as "DNLD ROU"
        // for points 0 and 99.
        for (auto [id, caption] : {std::pair {RoutePage::DownloadRoute, "DNLD ROU"},
                                   {RoutePage::UploadRoute, "UPLD ROU"},
                                   {RoutePage::ReturnPoint, "Return Pt"},
                                   {RoutePage::DescendPoint, "Descend Pt"}})
            controls.button(PAGE_ROUTE, id, caption);
        // The decoder hands route replies to the transfer, and both mark buttons on the same fake
        // controls.
        decoder.setControls(&controls);
        decoder.setRoute(&transfer);
        transfer.setControls(&controls);
        transfer.setRoute(&route);
        // Each message is kept as "caption|text", which the tests compare whole.
        transfer.showMessage = [this](const QString &caption, const QString &text) {
            messages << caption + "|" + text;
        };
    }
    // Builds a real wire frame for type and data, then passes the decoder the part from the third
    // byte on, as the body it takes from the link.
    void reply(std::uint8_t type, std::vector<std::uint8_t> data)
    {
        wire::FrameBody body {};
        std::uint8_t wireBytes[140];
        const std::size_t n = wire::buildFrame(type, data.data(), data.size(), wireBytes);
        std::copy(wireBytes + 2, wireBytes + n, body.bytes);
        decoder.onFrame(body);
    }
    // Sends a point whose fields follow from its index: point(2) carries latitude 25.02, longitude
    // 110.0 and altitude 202, the values checked after the download.
    void point(int index)
    {
        std::vector<std::uint8_t> d(11);
        d[0] = std::uint8_t(index);
        wire::putCoord32(&d[1], 25.0 + index * 0.01);
        wire::putCoord32(&d[5], 110.0);
        wire::putExt16(&d[9], 200 + index);
        reply(wire::frame::ROUTE_POINT, d);
    }
    // The command in flight: its code and its second byte.
    std::pair<int, int> head() const
    {
        const CommandRecord &h = station.queue.head();
        // The second byte is -1 when the command has only its code, as the size request 0xCA does.
        return {h.bytes[0], h.count > 1 ? h.bytes[1] : -1};
    }
    QString headName() const { return station.queue.head().nameText(); }
    FakeButton &button(int id) { return controls.button(PAGE_ROUTE, id); }
};

TEST_F(Transfer, DownloadOfThreeAsksForEachPointInTurn)
{
    // Starting a download queues the size request and clears the button's acknowledgement.
    ASSERT_TRUE(transfer.startDownload());
    EXPECT_EQ(head(), std::make_pair(0xCA, -1));
    EXPECT_FALSE(button(RoutePage::DownloadRoute).ack);
    // Every answer is read twice and taken when both readings agree.
    reply(wire::frame::ROUTE_SIZE, {3});
    EXPECT_EQ(head(), std::make_pair(0xCA, -1));
    EXPECT_EQ(station.chimes, 0); // the first reading completes its request quietly
    reply(wire::frame::ROUTE_SIZE, {3});
    EXPECT_EQ(station.chimes, 1);
    std::vector<int> asked;
    // A route of three is asked for as point 0, points 1 to 3, then point 99, each twice; points 0
    // and 99 carry the button's caption as their name.
    for (int k : {0, 1, 2, 3, 99}) {
        for (int reading = 0; reading < 2; ++reading) {
            ASSERT_EQ(station.queue.size(), 1) << k;
            ASSERT_EQ(head().first, 0xCC);
            asked.push_back(head().second);
            EXPECT_EQ(headName(), k == 0 || k == 99 ? "DNLD ROU" : QString("Download pt NO.%1").arg(k));
            EXPECT_TRUE(route.placed.empty()) << "placed before the route was whole";
            // Answers exactly the index in flight, so no reply is stray.
            point(head().second);
        }
    }
    EXPECT_EQ(asked, (std::vector<int> {0, 0, 1, 1, 2, 2, 3, 3, 99, 99}));
    // The five points are placed together only once the last reading of point 99 agrees.
    ASSERT_EQ(route.placed.size(), 5u);
    EXPECT_EQ(route.placed[2].number, 2);
    EXPECT_DOUBLE_EQ(route.placed[2].latitude, 25.02);
    EXPECT_EQ(route.placed[2].altitude, 202);
    EXPECT_EQ(messages, QStringList {"Route management|Download route is complete.Total number of points is 3."});
    EXPECT_EQ(transfer.route_download_total(), 0);
    EXPECT_FALSE(transfer.downloading());
    EXPECT_TRUE(station.queue.empty());
    EXPECT_TRUE(button(RoutePage::DownloadRoute).ack);
    EXPECT_EQ(transfer.strayReplies(), 0);
}

TEST_F(Transfer, DownloadTakesOnlyWhatAnswersTheRequestInFlight)
{
    // An empty route: nothing asked for, the size request completes.
    ASSERT_TRUE(transfer.startDownload());
    // A size of zero, read twice, ends the download with nothing asked for.
    reply(wire::frame::ROUTE_SIZE, {0});
    reply(wire::frame::ROUTE_SIZE, {0});
    EXPECT_TRUE(button(RoutePage::DownloadRoute).ack);
    EXPECT_TRUE(station.queue.empty());
    EXPECT_FALSE(transfer.downloading());

    ASSERT_TRUE(transfer.startDownload());
    reply(wire::frame::ROUTE_SIZE, {3});
    reply(wire::frame::ROUTE_SIZE, {3});
    // Two agreeing readings of point 0 move the request on to point 1.
    point(0);
    point(0);
    ASSERT_EQ(head(), std::make_pair(0xCC, 1));
    // Each of these three replies fails to match the request in flight, so it counts as stray and
    // the head stays at point 1.
    point(2);                            // not the point in flight
    point(50);                           // past the route
    reply(wire::frame::ROUTE_SIZE, {3}); // a size while points are asked for
    EXPECT_EQ(head(), std::make_pair(0xCC, 1));
    EXPECT_EQ(transfer.strayReplies(), 3);
    EXPECT_TRUE(transfer.downloading());
    EXPECT_TRUE(messages.isEmpty());

    // With the map not ready, points are not even looked at.
    route.ready = false;
    point(1);
    point(1);
    EXPECT_EQ(head(), std::make_pair(0xCC, 1));
    EXPECT_EQ(transfer.strayReplies(), 3);
}

// The aircraft's side of a download: a route of three waypoints, and the
// ways its replies go wrong on a poor link.
class DownloadFailure : public Transfer {
protected:
    enum Step {
        Answer,     // the reply to the request in flight
        WrongIndex, // a reply for another point
        Repeat,     // the last reply once more, late
        Damaged,    // the right index with a longitude the checksum let through
        PressAgain, // the operator presses DNLD ROU again
        Silent,     // no reply any more: the request is given up
    };
    // The aircraft's route size given in every size answer.
    static constexpr int N = 3;
    // The last answer, type byte first, kept so Repeat can send it again.
    std::vector<std::uint8_t> last;

    static std::vector<std::uint8_t> pointData(int index, double longitude = 110.0)
    {
        std::vector<std::uint8_t> d(11);
        d[0] = std::uint8_t(index);
        wire::putCoord32(&d[1], 25.0 + index * 0.01);
        wire::putCoord32(&d[5], longitude);
        wire::putExt16(&d[9], 200 + index);
        return d;
    }
    void answer(std::vector<std::uint8_t> data, std::uint8_t type)
    {
        last = data;
        last.insert(last.begin(), type);
        reply(type, data);
    }
    void run(Step step)
    {
        // k is the second byte of the request in flight, -1 while the size is asked for.
        const auto [code, k] = head();
        switch (step) {
        case Answer:
            if (code == 0xCA)
                answer({std::uint8_t(N)}, wire::frame::ROUTE_SIZE);
            else
                answer(pointData(k), wire::frame::ROUTE_POINT);
            break;
        case WrongIndex:
            answer(pointData(k + 1), wire::frame::ROUTE_POINT);
            break;
        case Repeat:
            reply(last[0], std::vector<std::uint8_t>(last.begin() + 1, last.end()));
            break;
        case Damaged:
            // The index is right but the longitude is one minute off; the expected outcome is a
            // complete download with every longitude 110.0 and no stray counted.
            answer(pointData(k, 110.0 + 1.0 / 60), wire::frame::ROUTE_POINT);
            break;
        case PressAgain:
            // A download already running refuses a second start.
            EXPECT_FALSE(transfer.startDownload());
            break;
        case Silent:
            // Retries tick by tick until the queue gives the request up, letting the transfer
            // notice each give-up; the 1000 ticks only bound the loop.
            for (int tick = 0; !station.queue.empty() && tick < 1000; ++tick) {
                station.queue.retry(tick);
                transfer.noticeGiveUp();
            }
            break;
        }
    }
};

TEST_F(DownloadFailure, EndsWithTheAircraftsRouteOrWithTheListAsItWas)
{
    // Points 0, 1, 2, 3 and 99, the order a complete download places them in.
    const std::vector<int> whole {0, 1, 2, 3, 99};
    const struct {
        const char *name;
        std::vector<Step> script; // then answered until the download ends
        int strays;
        QString message;
    } cases[] = {
        {"pressed twice", {Answer, PressAgain, Answer, Answer, PressAgain}, 0, "complete"},
        {"reply for another point", {Answer, Answer, Answer, WrongIndex, Answer, WrongIndex}, 2, "complete"},
        {"repeated reply", {Answer, Answer, Answer, Answer, Repeat, Answer, Repeat, Repeat}, 2, "complete"},
        {"damaged reply", {Answer, Answer, Answer, Damaged, Answer, Answer}, 0, "complete"},
        {"lost size",
         {Silent},
         0,
         "Download route failed: the aircraft did not tell its number of points. "
         "The waypoint list is unchanged."},
        {"lost reply",
         {Answer, Answer, Answer, Answer, Answer, Answer, Answer, Silent},
         0,
         "Download route failed: point 2 did not arrive. The waypoint list is as it was before the download."},
    };
    // The cases share one fixture, so placed points and messages are cleared and strays are
    // measured as a difference.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        route.placed.clear();
        messages.clear();
        const int straysBefore = transfer.strayReplies();
        ASSERT_TRUE(transfer.startDownload());
        for (Step step : c.script)
            run(step);
        // After the script, the request in flight is answered until the download ends; 40 rounds
        // bound the loop.
        for (int guard = 0; transfer.downloading() && !station.queue.empty() && guard < 40; ++guard)
            run(Answer);
        EXPECT_FALSE(transfer.downloading());
        EXPECT_EQ(transfer.strayReplies() - straysBefore, c.strays);
        EXPECT_TRUE(button(RoutePage::DownloadRoute).ack);
        // Completes whatever is left unanswered so the next case starts on an empty queue.
        while (!station.queue.empty()) // the next case starts on a quiet link
            station.queue.complete_head(false);
        EXPECT_EQ(messages.size(), 1) << messages.join("; ").toStdString();
        if (messages.size() != 1)
            continue;
        std::vector<int> numbers;
        for (const RoutePoint &p : route.placed)
            numbers.push_back(p.number);
        // In "lost reply", seven answers cover the size, points 0 and 1 and the first reading of
        // point 2, so Silent gives up on point 2.
        if (c.message == "complete") {
            EXPECT_EQ(messages[0], "Route management|Download route is complete.Total number of points is 3.");
            EXPECT_EQ(numbers, whole);
            for (const RoutePoint &p : route.placed) {
                EXPECT_DOUBLE_EQ(p.latitude, 25.0 + p.number * 0.01);
                EXPECT_DOUBLE_EQ(p.longitude, 110.0) << p.number;
                EXPECT_EQ(p.altitude, 200 + p.number);
            }
        } else {
            EXPECT_EQ(messages[0], "Route management|" + c.message);
            // A failed download places nothing, leaving the list as it was.
            EXPECT_TRUE(numbers.empty()); // nothing of it reached the list
        }
    }
}

TEST_F(Transfer, UploadOfTwoSendsEachPointAfterTheLastWasStored)
{
    // With no waypoints, upload refuses and queues nothing.
    EXPECT_FALSE(transfer.startUpload()); // nothing to send
    EXPECT_TRUE(station.queue.empty());
    route.waypoints = 2;
    ASSERT_TRUE(transfer.startUpload());
    // The upload begins with 0xC0 carrying the waypoint count, 2.
    EXPECT_EQ(head(), std::make_pair(0xC0, 2));
    EXPECT_TRUE(transfer.route_upload_active());
    // The aircraft's acknowledgement of 0xC0 lets the first point be sent.
    reply(wire::frame::ACKNOWLEDGE, {0xC0, 0});
    for (int k : {1, 2}) {
        ASSERT_EQ(station.queue.size(), 1);
        const CommandRecord &h = station.queue.head();
        // Twelve bytes: 0xC1 followed by the eleven waypoint bytes of FakeRoute's encoding.
        ASSERT_EQ(h.count, 12);
        const WaypointBytes w = EncodeWaypoint(k, 110.0 + k, 25.0, 100 * k);
        EXPECT_EQ(h.bytes[0], 0xC1);
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(h.bytes[std::size_t(i + 1)], w[std::size_t(i)]);
        EXPECT_EQ(headName(), QString("Upload pt NO.%1").arg(k));
        EXPECT_FALSE(button(RoutePage::UploadRoute).ack);
        // Each point's acknowledgement queues the next; the second ends the upload.
        reply(wire::frame::ACKNOWLEDGE, {0xC1, std::uint8_t(k)});
    }
    // Only slots 1 and 2 are encoded.
    EXPECT_EQ(route.encoded, (std::vector<int> {1, 2}));
    EXPECT_EQ(messages, QStringList {"Route management|Upload route is complete.Total number of points is 2."});
    EXPECT_TRUE(button(RoutePage::UploadRoute).ack);
    EXPECT_FALSE(transfer.route_upload_active());
}

TEST_F(Transfer, PointsSentFromTheMapAreAcknowledged)
{
    route.waypoints = 3;
    button(RoutePage::ReturnPoint).ack = false;
    button(RoutePage::DescendPoint).ack = false;
    // With no upload running, acknowledgements for points 0 and 99 mark the Return Pt and Descend
    // Pt buttons and show no message.
    reply(wire::frame::ACKNOWLEDGE, {0xC1, 0}); // no upload running: the return point
    EXPECT_TRUE(button(RoutePage::ReturnPoint).ack);
    reply(wire::frame::ACKNOWLEDGE, {0xC1, 99});
    EXPECT_TRUE(button(RoutePage::DescendPoint).ack);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
