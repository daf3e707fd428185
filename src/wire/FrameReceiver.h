#pragma once
// The downlink receiver: a byte-at-a-time state machine that finds the sync
// bytes, collects a frame by its length byte and hands over each frame whose
// end byte and checksum are right. It allocates nothing: one fixed assembly
// buffer and one delivery copy.

#include "Frame.h"

#include <cstddef>
#include <cstdint>

namespace wire {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // `body` stays valid until the call returns; the sink may change it.
    virtual void deliver(FrameBody &body) = 0;
};

class FrameReceiver {
public:
    enum State { HUNT = 0, SYNC = 1, LENGTH = 2, BODY = 3 };
    static constexpr std::size_t BUFFER_SIZE = 520;
    static constexpr std::size_t WRAP_AT = 512;
    static constexpr std::size_t MAX_READ = 128; // a larger burst is stale: dropped whole

    // What the receiver has seen since it was made: frames whose length byte
    // it took, and of those the ones it delivered. The difference failed a
    // check (checksum, end byte, length) or was cut by a dropped burst.
    struct Counts {
        std::uint64_t begun = 0;
        std::uint64_t delivered = 0;
    };

    explicit FrameReceiver(FrameSink *sink = nullptr) : sink_(sink) {}
    void setSink(FrameSink *sink) { sink_ = sink; }

    // One read's worth of bytes. Returns -1 when the burst was dropped for
    // size, else 0.
    int feedRead(const std::uint8_t *data, std::size_t count);
    void feed(std::uint8_t b);

    int rx_state = HUNT;
    int rx_remaining = 0;
    std::uint8_t rx_buffer[BUFFER_SIZE] = {};
    std::size_t rx_write = 0;
    FrameBody body_copy = {};
    Counts counts;

private:
    void frameComplete(std::uint8_t last);
    void deliverAssembled();

    FrameSink *sink_;
};

} // namespace wire
