#pragma once
// The serial port: a numbered terminal device opened raw (8 data bits, no
// parity, one stop bit, no flow control) at the chosen speed, read without
// blocking, written without waiting, and watched by a monitor thread that
// tells a window when bytes are waiting.

#include "platform/Messages.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <termios.h>
#include <thread>

namespace serial {

class _base_com {
public:
    _base_com();
    virtual bool open() = 0;
    virtual ~_base_com();
    // Closes the device if open.
    virtual void close();

    bool is_valid() const { return handle >= 0; }

    int port = 0;    // 1..1024 while open
    int handle = -1; // the open device, -1 when closed
    termios dcb {};  // line settings applied at open
    speed_t baud = B19200;

    // Writes into `dcb`: the speed (false when the system has no such rate),
    // 8 data bits, no parity, one stop bit, no flow control, raw input.
    bool set_line(int bitsPerSecond);
};

class _asyn_com : public _base_com {
public:
    ~_asyn_com() override;
    // Opens COM<port> through the port map, exclusive, non-blocking; applies
    // `dcb`, then purges both directions.
    bool open() override;

    // Bytes the driver holds for reading.
    std::size_t waiting() const;
    // Reads what is buffered, at most `count`; never blocks. -1 on failure.
    long read(std::uint8_t *out, std::size_t count);
    // Queues `count` bytes; never waits for the line. Returns what the driver
    // took (short when its buffer is full), -1 on failure.
    long write(const std::uint8_t *data, std::size_t count);
    // True when the device reported framing, parity, overrun or break errors
    // since the last call.
    bool clear_error();
    void purge_input();
    void purge_output();

private:
    unsigned long errorCounts_ = 0;
};

class _thread_com : public _asyn_com {
public:
    _thread_com();
    bool open() override;
    ~_thread_com() override;
    // Stops the monitor (it wakes at once), then closes the device.
    void close() override;
    // Posts the serial-data message to `notify_window`.
    virtual void notify_received();

    // The reader calls this once it has taken what it wanted: the monitor
    // then watches for the next bytes. Until then it does not post again, so
    // unread bytes never make it spin.
    void rearm();
    // Set by the monitor when the device hung up (unplugged, or the other end
    // of a pseudo-terminal closed); the monitor has stopped.
    bool hung_up() const { return hungUp_.load(); }

    platform::MessageTarget *notify_window = nullptr;
    unsigned notify_threshold = 0;
    std::atomic<bool> running {false};

private:
    void monitor();
    void wake();

    std::thread thread_;
    int wakeFd_ = -1;
    std::atomic<bool> armed_ {true};
    std::atomic<bool> hungUp_ {false};
};

} // namespace serial
