#pragma once
// The four periodic downlink frames, built from the vehicle state.

#include "VehicleState.h"

#include <cstddef>
#include <cstdint>

namespace sim {

constexpr std::uint8_t FRAME_NAVIGATION = 0xF1;
constexpr std::uint8_t FRAME_STATUS = 0xF2;
constexpr std::uint8_t FRAME_ATTITUDE = 0xF3;
constexpr std::uint8_t FRAME_PHOTO = 0xF4;

// A frame's data laid out by body position (body[2] is the first data byte).
struct FrameData {
    std::uint8_t type = 0;
    std::uint8_t data[124] = {};
    std::size_t count = 0; // data bytes, body[2] .. body[count + 1]

    std::uint8_t *at(int bodyPosition) { return data + (bodyPosition - 2); }
};

FrameData navigationFrame(const VehicleState &s);
FrameData statusFrame(const VehicleState &s);
FrameData attitudeFrame(const VehicleState &s);
FrameData photoFrame(const VehicleState &s);

// The wire form of `frame` into `out` (frame.count + 6 bytes); returns its size.
std::size_t encode(const FrameData &frame, std::uint8_t *out);

} // namespace sim
