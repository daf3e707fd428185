#include "DataLink.h"

#include "PortMap.h"
#include "wire/Protocol.h"

#include <algorithm>
#include <cstring>

namespace {

// Re-arms the monitor however the drain ends.
struct RearmOnExit {
    serial::_thread_com &com;
    ~RearmOnExit() { com.rearm(); }
};

} // namespace

DataLink::DataLink() { rx_.setSink(this); }

DataLink::~DataLink() { closeLink(); }

void DataLink::closeLink()
{
    com_.close();
    open_ = false;
    closeFlightLog();
}

void DataLink::failOpen(int port)
{
    if (reportOpenFailure)
        reportOpenFailure(port);
    else
        std::fprintf(stderr, "Com%d: ERROR\n", port);
}

void DataLink::toggle(int port, int baud, platform::MessageTarget *window)
{
    if (open_) {
        closeLink();
        return;
    }
    if (port < serial::MIN_PORT || port > serial::MAX_PORT || !com_.set_line(baud)) {
        failOpen(port);
        return;
    }
    com_.port = port;
    com_.notify_window = window;
    if (!com_.open()) {
        failOpen(port);
        return;
    }
    consumer_window_ = window;
    open_ = true;
    replayStopped_ = true;
}

int DataLink::on_serial_data()
{
    if (!open_)
        return 0;
    if (com_.hung_up()) {
        const int port = com_.port;
        closeLink();
        if (onLinkLost)
            onLinkLost(port);
        return 0;
    }
    if (draining_)
        return 0; // a consumer's nested event loop: the outer drain goes on
    RearmOnExit rearm {com_};
    if (com_.clear_error()) {
        com_.purge_input();
        return 0;
    }
    // Drain in reads the receiver takes whole, until the port is empty: a
    // stalled interface thread finds more bytes waiting, not a burst to drop.
    // The bound keeps one message from holding the thread against a line
    // that never pauses; the monitor posts again for what is left.
    draining_ = true;
    int result = 0;
    for (int reads = 0; reads < MAX_DRAIN_READS && open_; ++reads) {
        const std::size_t waiting = com_.waiting();
        if (waiting == 0)
            break;
        std::uint8_t scratch[wire::FrameReceiver::MAX_READ];
        const long got = com_.read(scratch, std::min(waiting, sizeof scratch));
        if (got <= 0)
            break;
        if (receive(scratch, static_cast<std::size_t>(got)) < 0)
            result = -1;
    }
    draining_ = false;
    return result;
}

int DataLink::receive(const std::uint8_t *data, std::size_t count) { return rx_.feedRead(data, count); }

void DataLink::deliver(wire::FrameBody &body)
{
    const std::uint8_t type = rx_.rx_buffer[3];
    platform::send(consumer_window_, platform::MSG_DOWNLINK_FRAME, type, reinterpret_cast<platform::LParam>(&body));
    if (type == wire::frame::STATUS)
        for (std::size_t i = 0; i < vehicle_clock_.size(); ++i)
            vehicle_clock_[i] = rx_.rx_buffer[30 + i];
}

long DataLink::write_frame(int count, const std::int32_t *bytes)
{
    count = std::clamp(count, 0, 32);
    std::uint8_t payload[32];
    for (int i = 0; i < count; ++i)
        payload[i] = static_cast<std::uint8_t>(bytes[i]);
    const std::size_t size = wire::buildFrame(payload, static_cast<std::size_t>(count), tx_buffer_);
    if (!open_)
        return 0;
    if (com_.clear_error())
        com_.purge_output();
    return com_.write(tx_buffer_, size);
}
