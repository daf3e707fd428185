// The downlink receiver, fed one read at a time, delivering through the real
// message layer to a consumer window.
#include "link/DataLink.h"
#include "wire/Frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame of any length byte, checksum and end byte computed here.
Bytes rawFrame(int length, std::uint8_t type, std::uint8_t fill = 0x11, std::uint8_t end = 0xAA)
{
    Bytes f = {0xA5, 0x5A, static_cast<std::uint8_t>(length), type};
    for (int i = 4; i < length; ++i)
        f.push_back(fill);
    unsigned sum = 0;
    // The length byte counts every byte before the checksum, sync bytes included, so f has exactly
    // length bytes here. The checksum is the low byte of the sum from the length byte through the
    // data; for TYPE_ONLY that is 0x04 + 0x82 = 0x86.
    for (int i = 2; i < length; ++i)
        sum += f[i];
    f.push_back(static_cast<std::uint8_t>(sum));
    f.push_back(end);
    return f;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Delivered bodies start at the length byte, so the type sits at index 1 and the body ends with
// the checksum and end byte.
Bytes bodyOf(const Bytes &wireFrame) { return Bytes(wireFrame.begin() + 2, wireFrame.end()); }

struct Consumer {
    platform::MessageTarget window;
    std::vector<Bytes> bodies;
    std::vector<int> types;
    Consumer()
    {
        // The frame type arrives in the WParam and a FrameBody pointer in the LParam; length()
        // bytes are copied out of it inside the handler.
        window.setHandler(platform::MSG_DOWNLINK_FRAME, [this](platform::WParam w, platform::LParam l) {
            const auto *body = reinterpret_cast<const wire::FrameBody *>(l);
            bodies.emplace_back(body->bytes, body->bytes + body->length());
            types.push_back(static_cast<int>(w));
            return platform::LResult(0);
        });
    }
};

struct ReceiverCase {
    const char *name;
    std::vector<Bytes> reads;
    std::vector<Bytes> delivered; // bodies, in order
    // Expected return of the last receive call; only the oversized-read case expects -1.
    int lastReturn = 0;
};

const Bytes TYPE_ONLY = {0xA5, 0x5A, 0x04, 0x82, 0x86, 0xAA};
const Bytes F1 = rawFrame(29, 0xF1, 0x21);
const Bytes BIGGEST = rawFrame(128, 0x70, 0x03);
const Bytes TOO_LONG = rawFrame(129, 0x70, 0x03);

std::vector<ReceiverCase> receiverCases()
{
    // wrongEnd keeps the valid checksum 0x86 and changes only the end byte, so the end byte is
    // checked on its own; wrongSum turns 0x86 into 0x87 and leaves the end byte intact.
    Bytes wrongEnd = TYPE_ONLY;
    wrongEnd[5] = 0xAB;
    Bytes wrongSum = TYPE_ONLY;
    wrongSum[4] = 0x87;
    // F1 is 31 bytes (length 29, plus checksum and end), so 98 zeros make this burst exactly 129
    // bytes, one more than the table expects a read to keep; dropping its first zero gives the
    // 128-byte case.
    Bytes burst = concat({Bytes(129 - F1.size(), 0x00), F1});
    // The 128 and 129 frames are split at 65 bytes, so each read stays within the read limit and
    // only the frame's own length decides whether it is delivered.
    return {
        {"type only, empty data", {TYPE_ONLY}, {{0x04, 0x82, 0x86, 0xAA}}},
        {"noise before a frame", {concat({{0x00, 0x13, 0xA5, 0x37, 0xFF, 0x5A}, F1})}, {bodyOf(F1)}},
        {"second A5 in sync state loses the frame", {concat({{0xA5}, TYPE_ONLY})}, {}},
        {"length 129 is assembled but not delivered",
         {Bytes(TOO_LONG.begin(), TOO_LONG.begin() + 65), Bytes(TOO_LONG.begin() + 65, TOO_LONG.end())},
         {}},
        {"longest frame, length 128, in two reads",
         {Bytes(BIGGEST.begin(), BIGGEST.begin() + 65), Bytes(BIGGEST.begin() + 65, BIGGEST.end())},
         {bodyOf(BIGGEST)}},
        {"wrong end byte with right checksum", {wrongEnd}, {}},
        {"wrong checksum", {wrongSum}, {}},
        {"length 0 and 1 restart the hunt",
         {concat({{0xA5, 0x5A, 0x00, 0xA5, 0x5A, 0x01}, TYPE_ONLY})},
         {bodyOf(TYPE_ONLY)}},
        {"split across reads",
         {Bytes(F1.begin(), F1.begin() + 2), Bytes(F1.begin() + 2, F1.begin() + 3), Bytes(F1.begin() + 3, F1.end() - 1),
          Bytes(F1.end() - 1, F1.end())},
         {bodyOf(F1)}},
        {"frames back to back in one read",
         {concat({TYPE_ONLY, F1, TYPE_ONLY})},
         {bodyOf(TYPE_ONLY), bodyOf(F1), bodyOf(TYPE_ONLY)}},
        {"a read of 129 bytes is dropped whole", {burst}, {}, -1},
        {"a read of 128 bytes is kept", {Bytes(burst.begin() + 1, burst.end())}, {bodyOf(F1)}},
        {"the hunt goes on after a dropped read", {burst, TYPE_ONLY}, {bodyOf(TYPE_ONLY)}},
    };
}

TEST(FrameReceiver, CasesTable)
{
    for (const ReceiverCase &c : receiverCases()) {
        SCOPED_TRACE(c.name);
        // A fresh link and consumer for each case, so receiver state never carries from one case
        // into the next.
        DataLink link;
        Consumer consumer;
        link.setConsumerWindow(&consumer.window);
        // Only the return of the final read is compared.
        int last = 0;
        for (const Bytes &read : c.reads)
            last = link.receive(read.data(), read.size());
        EXPECT_EQ(last, c.lastReturn);
        EXPECT_EQ(consumer.bodies, c.delivered);
        // The type passed in the WParam must equal byte 1 of the same body.
        for (std::size_t i = 0; i < consumer.types.size(); ++i)
            EXPECT_EQ(consumer.types[i], consumer.bodies[i][1]);
    }
}

// A burst dropped for size zeroes the assembly buffer under a frame in
// progress; the frame's remaining bytes then complete it over zeros, so its
// length byte reads 0 or 1. Wherever the cut falls, the cut frame is lost,
// nothing else is, and the receiver counts it as begun but not delivered.
TEST(FrameReceiver, BurstDroppedInsideAFrame)
{
    const Bytes cut = rawFrame(29, 0xF1, 0x00); // zero data: the worst length bytes
    const Bytes burst(129, 0x00);
    // L is 29, so feeding L bytes leaves the checksum and end byte unfed, and L + 1 leaves only
    // the end byte.
    const int L = cut[2];
    struct DropCase {
        const char *name;
        std::size_t before; // bytes of the cut frame fed before the burst
        bool cutDelivered;
    };
    // clang-format off
    const DropCase cases[] = {
        {"before the frame", 0, true},    {"after the first sync byte", 1, false},
        {"after both sync bytes", 2, false}, {"after the length byte", 3, false},
        {"after the type", 4, false},     {"inside the data", 5, false},
        {"half way", 16, false},          {"before the checksum", std::size_t(L), false},
        {"before the end byte", std::size_t(L + 1), false},
    };
    // clang-format on
    for (const DropCase &c : cases) {
        SCOPED_TRACE(c.name);
        DataLink link;
        Consumer consumer;
        link.setConsumerWindow(&consumer.window);
        // With before 0 this feeds nothing, so the burst lands between frames and the cut frame
        // arrives whole afterwards.
        link.receive(cut.data(), c.before);
        // 129 bytes is over the read limit, so every case expects the whole burst to be refused
        // with -1.
        EXPECT_EQ(link.receive(burst.data(), burst.size()), -1);
        // The three good frames after the cut one must all arrive, whatever happened to it.
        const Bytes rest = concat({Bytes(cut.begin() + long(c.before), cut.end()), F1, TYPE_ONLY, F1});
        link.receive(rest.data(), rest.size());

        std::vector<Bytes> expected = {bodyOf(F1), bodyOf(TYPE_ONLY), bodyOf(F1)};
        if (c.cutDelivered)
            expected.insert(expected.begin(), bodyOf(cut));
        EXPECT_EQ(consumer.bodies, expected);
        // Four begun in every case: the cut frame and the three after it.
        EXPECT_EQ(link.receiver().counts.begun, 4u);
        EXPECT_EQ(link.receiver().counts.delivered, c.cutDelivered ? 4u : 3u);
    }
}

TEST(FrameReceiver, StatusFrameSetsVehicleClockAfterDelivery)
{
    // Length 44 gives a 46-byte frame, with the checksum at index 44 and the end byte at 45.
    Bytes f2 = rawFrame(44, 0xF2, 0x00);
    const std::uint8_t clock[6] = {12, 30, 5, 6, 21, 13};
    // The six clock values go at frame offsets 30 to 35, which are body offsets 28 to 33.
    for (int i = 0; i < 6; ++i)
        f2[2 + 28 + i] = clock[i];
    // The data changed after rawFrame summed it, so the checksum over indices 2 to 43 is computed
    // again.
    unsigned sum = 0;
    for (int i = 2; i < 44; ++i)
        sum += f2[i];
    f2[44] = static_cast<std::uint8_t>(sum);

    DataLink link;
    Consumer consumer;
    link.setConsumerWindow(&consumer.window);
    std::array<std::int32_t, 6> seenDuringDelivery {};
    // Replaces the Consumer's recording handler with one that samples the clock while the frame is
    // being delivered.
    consumer.window.setHandler(platform::MSG_DOWNLINK_FRAME, [&](platform::WParam, platform::LParam) {
        seenDuringDelivery = link.vehicle_clock();
        return platform::LResult(0);
    });
    ASSERT_EQ(link.receive(f2.data(), f2.size()), 0);
    EXPECT_EQ(seenDuringDelivery, (std::array<std::int32_t, 6> {})); // copied after the consumer returns
    EXPECT_EQ(link.vehicle_clock(), (std::array<std::int32_t, 6> {12, 30, 5, 6, 21, 13}));

    // Other frame types leave the clock alone.
    link.receive(TYPE_ONLY.data(), TYPE_ONLY.size());
    // TYPE_ONLY is type 0x82, and the clock still holds the 12 that the status frame wrote.
    EXPECT_EQ(link.vehicle_clock()[0], 12);
}

TEST(FrameReceiver, NoiseNeverEscapesTheBuffer)
{
    // Long runs of sync-like and length bytes drive every state without a
    // valid frame; the write position must stay inside the buffer.
    DataLink link;
    Consumer consumer;
    link.setConsumerWindow(&consumer.window);
    // A fixed seed, so every run feeds the same bytes.
    std::uint32_t seed = 12345;
    for (int read = 0; read < 20000; ++read) {
        std::uint8_t chunk[100];
        for (std::uint8_t &b : chunk) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte of each step picks the value: below 40 gives 0xA5, 40 to 79 gives 0x5A,
            // 80 to 99 gives 0xFF, and 100 to 255 pass through as they are; a pick of 200, for
            // example, stays 0xC8.
            const std::uint8_t pick = seed >> 24;
            b = pick < 40 ? 0xA5 : pick < 80 ? 0x5A : pick < 100 ? 0xFF : pick;
        }
        // Reads of 100 bytes stay within the read limit, so none of them is dropped for size.
        link.receive(chunk, sizeof chunk);
        // Checked after every read, not only at the end.
        ASSERT_LE(link.receiver().rx_write, wire::FrameReceiver::WRAP_AT);
    }
    for (const Bytes &body : consumer.bodies) {
        // Anything the noise got through as a frame must still hold at least length, type,
        // checksum and end byte, and end in 0xAA.
        ASSERT_GE(body.size(), 4u);
        EXPECT_EQ(body.back(), 0xAA);
    }
    // And it still finds a clean frame afterwards.
    const std::size_t before = consumer.bodies.size();
    // 300 zeros, more than a one-byte length can cover, come before TYPE_ONLY; they are fed as
    // reads of 100, 100, 100 and 6 bytes.
    const Bytes tail = concat({Bytes(300, 0x00), TYPE_ONLY});
    for (std::size_t at = 0; at < tail.size(); at += 100)
        link.receive(tail.data() + at, std::min<std::size_t>(100, tail.size() - at));
    ASSERT_GT(consumer.bodies.size(), before);
    // The last delivered body must be the clean frame.
    EXPECT_EQ(consumer.bodies.back(), bodyOf(TYPE_ONLY));
}

} // namespace
