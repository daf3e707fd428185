// Field encodings of the link, decoded from known bytes and encoded back.
#include "wire/FieldCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace wire;

TEST(FieldCodec, Coord32)
{
    struct Case {
        std::uint8_t bytes[4];
        double degrees;
    } cases[] = {
        {{0x80, 0x00, 0x13, 0x88}, -(0.5 / 60.0)},
        {{0x00, 0x3C, 0x00, 0x00}, 1.0},
        {{0x14, 0x50, 0x00, 0x00}, 5200.0 / 60.0},
    };
    // Each case's bytes hold the sign in the top bit, whole minutes in the rest of the first two
    // bytes and ten-thousandths of a minute in the last two: 0x1450 is 5200 minutes, 0x1388 is 0.5
    // minutes. Encoding must give back exactly these bytes.
    for (const Case &c : cases) {
        EXPECT_NEAR(getCoord32(c.bytes), c.degrees, 1e-12);
        std::uint8_t back[4];
        putCoord32(back, c.degrees);
        EXPECT_EQ(std::memcmp(back, c.bytes, 4), 0) << c.degrees;
    }
    // Round trip keeps a ten-thousandth of a minute (about 0.2 m).
    for (double deg : {25.123456, -110.987654, 0.0, 179.99999, -0.00001}) {
        std::uint8_t b[4];
        putCoord32(b, deg);
        // 1/600000 degree is one ten-thousandth of a minute, the finest step the low word holds.
        EXPECT_NEAR(getCoord32(b), deg, 1.0 / 600000.0) << deg;
    }
}

TEST(FieldCodec, Ext16)
{
    struct Case {
        unsigned code;
        double metres;
        // clang-format off
    } cases[] = {{0, 0},         {49999, 4999.9}, {50000, 5000},    {50001, 5001},
                 {59999, 14999}, {60000, 0},      {60005, -0.5},    {65535, -553.5}};
    // clang-format on
    for (const Case &c : cases) {
        // Codes are read big-endian. The table spans three ranges: below 50000 tenths of a metre,
        // 50000 to 59999 whole metres from 5000 (59999 gives 14999), and from 60000 negative
        // tenths (65535 gives -553.5).
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(c.code >> 8), static_cast<std::uint8_t>(c.code)};
        EXPECT_NEAR(getExt16(b), c.metres, 1e-9) << c.code;
        if (c.code == 60000)
            continue; // zero has two codes; the encoder writes 0
        std::uint8_t back[2];
        putExt16(back, c.metres);
        EXPECT_EQ(getU16(back), c.code) << c.metres;
    }
}

TEST(FieldCodec, SignMagnitudeAndLittleEndian)
{
    const std::uint8_t negFive[2] = {0x80, 0x05}, five[2] = {0x00, 0x05}, minusZero[2] = {0x80, 0x00};
    EXPECT_EQ(getSm16(negFive), -5);
    EXPECT_EQ(getSm16(five), 5);
    EXPECT_EQ(getSm16(minusZero), 0);
    std::uint8_t b[4];
    putSm16(b, -5);
    EXPECT_EQ(getU16(b), 0x8005u);
    putSm16(b, -40000);
    // A magnitude too large for 15 bits is clamped to 32767, not wrapped.
    EXPECT_EQ(getSm16(b), -32767);

    const std::uint8_t million[4] = {0x40, 0x42, 0x0F, 0x00};
    EXPECT_EQ(getLe32(million), 1000000);
    putLe32(b, -2);
    EXPECT_EQ(getLe32(b), -2);
    // The least significant byte comes first, so -2 starts with 0xFE.
    EXPECT_EQ(b[0], 0xFE);
    const std::uint8_t s8[1] = {0xF6};
    EXPECT_EQ(getS8(s8), -10);
}

} // namespace
