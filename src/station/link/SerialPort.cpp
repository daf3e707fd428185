/*
 * Opens serial port number `port` raw through the port map, refusing a stale link and any terminal
 * that is someone's session. Line settings are built into `dcb` by set_line and applied only at
 * open; reads and writes never block. _thread_com adds a monitor thread that polls the port
 * together with an eventfd and posts one message per arming, so the reader must call rearm after
 * reading to get the next one. Its close clears `running`, wakes the thread and joins it before
 * the handle is closed.
 */
#include "SerialPort.h"

#include "PortMap.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace serial {

namespace {

// Pairs a speed with its termios code; set_line accepts only listed speeds, so 19200 gives B19200
// while 14400 finds no entry and returns false.
struct Rate {
    int bitsPerSecond;
    speed_t code;
};

// clang-format off
constexpr Rate RATES[] = {
    {1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},
    {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
    {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
    {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000},
};
// clang-format on

// Sum of the line-error counters of a real UART; drivers without counters
// (USB adapters, pseudo-terminals) report none.
unsigned long lineErrorCount(int fd)
{
    serial_icounter_struct counts {};
    if (ioctl(fd, TIOCGICOUNT, &counts) != 0)
        return 0;
    // The sum only grows while the port stays open, so clear_error compares it with the previous
    // reading instead of using it alone.
    return static_cast<unsigned long>(counts.frame) + counts.parity + counts.overrun + counts.brk + counts.buf_overrun;
}

} // namespace

// A port opened without calling set_line still gets a complete raw setting at 19200.
_base_com::_base_com() { set_line(19200); }

_base_com::~_base_com() { _base_com::close(); }

void _base_com::close()
{
    if (handle >= 0) {
        ::close(handle);
        handle = -1;
    }
}

bool _base_com::set_line(int bitsPerSecond)
{
    const Rate *rate = nullptr;
    for (const Rate &r : RATES)
        if (r.bitsPerSecond == bitsPerSecond)
            rate = &r;
    if (!rate)
        return false;
    // Starting from an all-zero termios keeps no earlier setting; cfmakeraw then turns off echo,
    // line editing and signal characters.
    dcb = termios {};
    cfmakeraw(&dcb);
    dcb.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL makes the port ignore modem control lines, so opening and reading do not wait for
    // carrier; CREAD turns the receiver on.
    dcb.c_cflag |= CS8 | CLOCAL | CREAD;
    dcb.c_iflag &= ~(IXON | IXOFF | IXANY);
    dcb.c_cc[VMIN] = 0; // reads return at once with whatever is buffered
    dcb.c_cc[VTIME] = 0;
    cfsetispeed(&dcb, rate->code);
    cfsetospeed(&dcb, rate->code);
    // `dcb` reaches the device only in open, so calling set_line on an open port takes effect at
    // the next open.
    baud = rate->code;
    return true;
}

_asyn_com::~_asyn_com() { _base_com::close(); }

bool _asyn_com::open()
{
    // close is virtual, so for _thread_com reopening also stops the old monitor first.
    if (is_valid())
        close();
    const std::string path = portDevicePath(port);
    if (portLinkStale(port))
        return false; // its aircraft has gone; the terminal number may be anyone's now
    if (terminalInUse(path))
        return false; // someone's terminal, not a radio: never made raw or written to
    // O_NOCTTY stops the device from becoming this process's controlling terminal; O_NONBLOCK lets
    // open and every later read and write return at once.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios current {};
    if (tcgetattr(fd, &current) != 0) { // not a terminal device
        ::close(fd);
        return false;
    }
    ioctl(fd, TIOCEXCL); // not shared with other programs
    tcsetattr(fd, TCSANOW, &dcb);
    // Discards bytes that arrived before the new settings applied.
    tcflush(fd, TCIOFLUSH);
    handle = fd;
    // The baseline makes the first clear_error report only errors after this open.
    errorCounts_ = lineErrorCount(fd);
    return true;
}

std::size_t _asyn_com::waiting() const
{
    int count = 0;
    // A closed port or a failed FIONREAD counts as nothing waiting.
    if (handle < 0 || ioctl(handle, FIONREAD, &count) != 0 || count < 0)
        return 0;
    return static_cast<std::size_t>(count);
}

long _asyn_com::read(std::uint8_t *out, std::size_t count)
{
    if (handle < 0)
        return -1;
    const ssize_t got = ::read(handle, out, count);
    if (got < 0)
        return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    return got;
}

long _asyn_com::write(const std::uint8_t *data, std::size_t count)
{
    if (handle < 0)
        return -1;
    const ssize_t put = ::write(handle, data, count);
    if (put < 0)
        return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    return put;
}

bool _asyn_com::clear_error()
{
    if (handle < 0)
        return false;
    const unsigned long counts = lineErrorCount(handle);
    // Counts of 5 at open and 7 now return true and keep 7; a later call still at 7 returns false.
    const bool fresh = counts != errorCounts_;
    errorCounts_ = counts;
    return fresh;
}

void _asyn_com::purge_input()
{
    if (handle >= 0)
        tcflush(handle, TCIFLUSH);
}

void _asyn_com::purge_output()
{
    if (handle >= 0)
        tcflush(handle, TCOFLUSH);
}

// If eventfd fails, wakeFd_ stays -1 and open refuses; non-blocking lets the drain loops stop once
// the counter is empty.
_thread_com::_thread_com() { wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

_thread_com::~_thread_com()
{
    _thread_com::close();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

bool _thread_com::open()
{
    if (wakeFd_ < 0 || !_asyn_com::open())
        return false;
    std::uint64_t stale;
    // Clears any count an earlier close left, so the new monitor's first poll does not wake for
    // nothing.
    while (::read(wakeFd_, &stale, sizeof stale) > 0) {
    }
    // Set before the thread starts, so its first poll already watches the port.
    running = true;
    armed_ = true;
    hungUp_ = false;
    try {
        // std::thread throws when no thread can start; the port is then closed and open fails.
        thread_ = std::thread(&_thread_com::monitor, this);
    } catch (...) {
        running = false;
        _base_com::close();
        return false;
    }
    return true;
}

void _thread_com::close()
{
    if (!is_valid())
        return;
    // Cleared before wake so the woken monitor leaves its loop.
    running = false;
    wake();
    if (thread_.joinable())
        thread_.join();
    // The handle closes only after the join, so the monitor never polls a closed or reused
    // descriptor.
    _base_com::close();
}

void _thread_com::notify_received()
{
    if (notify_window)
        platform::post(notify_window, platform::MSG_SERIAL_DATA, static_cast<platform::WParam>(port), 0);
}

void _thread_com::rearm()
{
    // Only a change from disarmed to armed wakes the monitor, which may be blocked in poll on the
    // eventfd alone; repeated rearm calls write nothing.
    if (!armed_.exchange(true))
        wake();
}

void _thread_com::wake()
{
    const std::uint64_t one = 1;
    // A failed write is ignored, since any nonzero counter already wakes poll.
    [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
}

void _thread_com::monitor()
{
    // fds[0] is the wake-up descriptor, fds[1] the port; the port is watched
    // only while the reader has taken the last notification.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {handle, POLLIN, 0}};
    while (running) {
        // While disarmed the port is left out, so unread bytes cannot wake the monitor.
        const nfds_t count = armed_ ? 2 : 1;
        fds[0].revents = fds[1].revents = 0;
        // Waits without timeout; any error other than EINTR ends the monitor without setting
        // hungUp_.
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A wake-up takes precedence: the loop re-tests `running` and re-reads armed_ before
        // watching the port again.
        if (fds[0].revents & POLLIN) {
            std::uint64_t drained;
            while (::read(wakeFd_, &drained, sizeof drained) > 0) {
            }
            continue;
        }
        if (count < 2)
            continue;
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            hungUp_ = true;
            armed_ = false;
            notify_received();
            break;
        }
        if (fds[1].revents & POLLIN) {
            // With notify_threshold 10 and 4 bytes waiting, the monitor sleeps 1 ms and polls
            // again, since POLLIN stays set.
            if (waiting() > notify_threshold) {
                // Disarming before posting means a rearm arriving right after the message still
                // re-enables watching.
                armed_ = false;
                notify_received();
            } else {
                // Readable but nothing to read yet: do not spin on it.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
}

} // namespace serial
