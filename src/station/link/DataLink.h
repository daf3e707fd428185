#pragma once
// The one link to the aircraft: the serial port with its monitor thread, the
// downlink receiver, and the vehicle clock. The main window owns it and
// opens and closes it with toggle().

#include "wire/FrameReceiver.h"
#include "FlightLogFile.h"
#include "SerialPort.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>

class DataLink : public wire::FrameSink {
public:
    DataLink();
    ~DataLink() override;
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    // Opens COM<port> at `baud` and reports to `window`; on an open link it
    // closes it (and the flight log) whatever is passed.
    void toggle(int port, int baud, platform::MessageTarget *window);
    bool is_open() const { return open_; }

    // The serial-data handler: drains what the port holds into the receiver.
    // Returns -1 when a burst was dropped for size, else 0.
    int on_serial_data();
    // The receiver's half of on_serial_data, for bytes already read.
    int receive(const std::uint8_t *data, std::size_t count);

    // Frames `count` command bytes (the low byte of each) into the transmit
    // buffer and, when the port is open, writes it without waiting. A line
    // error first discards what the driver still holds to send. Returns the
    // bytes the port took (0 while closed).
    long write_frame(int count, const std::int32_t *bytes);

    // Called with the port number when the port cannot be opened. The main
    // window shows the failure box; without one the failure goes to stderr.
    std::function<void(int port)> reportOpenFailure;
    // Called when an open port went away under the link (unplugged, or the
    // far end of a pseudo-terminal closed). The link is closed by then.
    std::function<void(int port)> onLinkLost;

    // The port itself, for writing raw bytes and for tests.
    serial::_thread_com &com() { return com_; }
    const wire::FrameReceiver &receiver() const { return rx_; }
    // The window that takes each delivered frame (message 1212); toggle
    // makes it the window it reports to.
    void setConsumerWindow(platform::MessageTarget *window) { consumer_window_ = window; }
    // hour, minute, second, month, day, year of the vehicle, from its status
    // frames; all 0 until the first.
    const std::array<std::int32_t, 6> &vehicle_clock() const { return vehicle_clock_; }
    void setVehicleClock(const std::array<std::int32_t, 6> &clock) { vehicle_clock_ = clock; }
    // The recorder's open flight log (null when none): the link keeps it
    // and closes it with the port. Attaching one closes the one before.
    std::FILE *flightLog() const { return log_.file(); }
    void attachFlightLog(std::FILE *file) { log_.attach(file); }
    void closeFlightLog() { log_.close(); }
    FlightLogFile &flightLogFile() { return log_; }
    // Set while no replay runs; a running replay stops when it sees it set.
    bool replayStopped() const { return replayStopped_; }
    void setReplayStopped(bool stopped) { replayStopped_ = stopped; }
    std::atomic<bool> &replayStoppedFlag() { return replayStopped_; }

    // Reads of one drain at most: 8 KB, more than a port's buffer holds.
    static constexpr int MAX_DRAIN_READS = 64;

private:
    void deliver(wire::FrameBody &body) override;
    void closeLink();
    void failOpen(int port);

    serial::_thread_com com_;
    wire::FrameReceiver rx_;
    platform::MessageTarget *consumer_window_ = nullptr;
    std::array<std::int32_t, 6> vehicle_clock_ {};
    FlightLogFile log_;
    std::atomic<bool> replayStopped_ {true};
    std::uint8_t tx_buffer_[256] = {};
    bool open_ = false;
    bool draining_ = false;
};
