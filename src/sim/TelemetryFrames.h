#pragma once
// The four periodic downlink frames, built from the vehicle state.

#include "VehicleState.h"
#include "wire/Protocol.h"

#include <cstddef>
#include <cstdint>

namespace sim {

// The aircraft writes its frames from its own layouts below; only the names
// of the frame types are shared with the station.
constexpr std::uint8_t FRAME_NAVIGATION = wire::frame::NAVIGATION;
constexpr std::uint8_t FRAME_STATUS = wire::frame::STATUS;
constexpr std::uint8_t FRAME_ATTITUDE = wire::frame::ATTITUDE;
constexpr std::uint8_t FRAME_PHOTO = wire::frame::PHOTO;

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
