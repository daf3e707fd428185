#include "FrameReceiver.h"

#include <cstring>

namespace wire {

int FrameReceiver::feedRead(const std::uint8_t *data, std::size_t count)
{
    if (count > MAX_READ) {
        // The reader fell behind; what is buffered is stale. The frame under
        // way keeps its state and fails its checks later.
        std::memset(rx_buffer, 0, sizeof rx_buffer);
        rx_write = 0;
        return -1;
    }
    for (std::size_t i = 0; i < count; ++i)
        feed(data[i]);
    return 0;
}

void FrameReceiver::feed(std::uint8_t b)
{
    rx_buffer[rx_write++] = b;
    if (rx_write > WRAP_AT)
        rx_write = 0;

    switch (rx_state) {
    case HUNT:
        if (b == SYNC1)
            rx_state = SYNC;
        else
            rx_write = 0;
        break;
    case SYNC:
        if (b == SYNC2) {
            rx_state = LENGTH;
        } else {
            rx_write = 0;
            rx_state = HUNT;
        }
        break;
    case LENGTH:
        if (b == 0 || b == 1) {
            rx_write = 0;
            rx_state = HUNT;
        } else {
            rx_remaining = b - 1;
            rx_state = BODY;
            ++counts.begun;
        }
        break;
    case BODY:
        if (--rx_remaining == 0)
            frameComplete(b);
        break;
    default:
        rx_write = 0;
        rx_state = HUNT;
        break;
    }
}

void FrameReceiver::frameComplete(std::uint8_t last)
{
    rx_state = HUNT;
    // After a dropped burst the buffer was zeroed under the frame, so the
    // length byte read here may be anything, 0 and 1 included: a length that
    // cannot hold a type fails like any other bad frame.
    const int length = rx_buffer[2];
    if (length >= MIN_LENGTH && last == END_BYTE &&
        checksum(rx_buffer + 2, static_cast<std::size_t>(length - 2)) == rx_buffer[length])
        deliverAssembled();
    rx_write = 0;
}

void FrameReceiver::deliverAssembled()
{
    const int length = rx_buffer[2];
    if (length > MAX_LENGTH || length < MIN_LENGTH) {
        std::memset(rx_buffer, 0, sizeof rx_buffer);
        rx_write = 0;
        return;
    }
    std::memcpy(body_copy.bytes, rx_buffer + 2, static_cast<std::size_t>(length));
    ++counts.delivered;
    if (sink_)
        sink_->deliver(body_copy);
}

} // namespace wire
