#include "Simulator.h"

#include "TelemetryFrames.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <poll.h>

namespace sim {

using Clock = std::chrono::steady_clock;

Simulator::Simulator(const SimOptions &options, std::FILE *out)
    : options_(options), out_(out), model_(FlightPlan {}, options.seed), faults_(options.seed + 1),
      acksToDrop_(options.dropAcks)
{
    uplink_.setSink(this);
}

bool Simulator::open(std::string &error)
{
    if (!port_.open(options_.portsFolder, options_.portName)) {
        error = port_.error();
        return false;
    }
    return true;
}

void Simulator::announce()
{
    std::fprintf(out_, "corvane-sim: %s -> %s (%s)\n", options_.portName.c_str(), port_.devicePath().c_str(),
                 port_.linkPath().c_str());
    std::fflush(out_);
}

void Simulator::deliver(wire::FrameBody &body)
{
    ++counters_.uplinkFrames;
    if (options_.verbose) {
        std::fprintf(out_, "corvane-sim: uplink frame 0x%02X, %d bytes\n", body.type(), body.length());
        std::fflush(out_);
    }
    const std::vector<FrameData> replies = autopilot_.onCommand(body);
    if (options_.silent)
        return;
    for (const FrameData &reply : replies) {
        if (reply.type == wire::frame::ACKNOWLEDGE && acksToDrop_ > 0) {
            --acksToDrop_;
            continue;
        }
        send(reply);
        ++counters_.replies;
    }
}

void Simulator::pollUplink(int timeoutMs)
{
    pollfd pfd {port_.masterFd(), POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0 || !(pfd.revents & POLLIN))
        return;
    std::uint8_t buffer[256];
    long n;
    while ((n = port_.read(buffer, sizeof buffer)) > 0)
        for (long i = 0; i < n; ++i)
            uplink_.feed(buffer[i]);
}

void Simulator::waitForLine(std::size_t bytes)
{
    if (options_.baud <= 0)
        return;
    // A radio delivers at its line rate, ten bits a byte: frames that fall
    // due together (or after a stall) follow each other, not all at once.
    std::this_thread::sleep_until(lineFreeAt_);
    const auto now = Clock::now();
    lineFreeAt_ = std::max(now, lineFreeAt_) + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(bytes * 10.0 / options_.baud));
}

void Simulator::send(const FrameData &frame)
{
    std::uint8_t wireBytes[136];
    const std::size_t size = encode(frame, wireBytes);
    if (options_.corrupt > 0) {
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        std::uniform_int_distribution<int> bit(0, 7);
        for (std::size_t i = 0; i < size; ++i)
            if (chance(faults_) < options_.corrupt) {
                wireBytes[i] ^= static_cast<std::uint8_t>(1 << bit(faults_));
                ++counters_.corruptedBytes;
            }
    }
    bool written;
    if (options_.chunky) {
        written = port_.hasRoomFor(size);
        std::uniform_int_distribution<std::size_t> piece(1, 48);
        for (std::size_t at = 0; written && at < size;) {
            const std::size_t count = std::min(piece(faults_), size - at);
            waitForLine(count);
            written = port_.writeAll(wireBytes + at, count);
            at += count;
        }
    } else {
        waitForLine(size);
        written = port_.writeFrame(wireBytes, size);
    }
    if (!written)
        ++counters_.dropped;
    else if (frame.type >= FRAME_NAVIGATION && frame.type <= FRAME_PHOTO)
        ++counters_.sent[frame.type - FRAME_NAVIGATION];
}

void Simulator::emitSlot(long slot)
{
    model_.step(SLOT);
    const VehicleState &s = model_.state();
    switch (slot % 4) {
    case 0:
        send(navigationFrame(s));
        break;
    case 1:
        if ((slot / 4) % 5 == 0)
            send(statusFrame(s));
        break;
    case 2:
        send(attitudeFrame(s));
        break;
    case 3:
        if (model_.takePhotoEvent())
            send(photoFrame(s));
        break;
    }
}

int Simulator::run(const std::atomic<bool> &stop)
{
    if (options_.waitUplink)
        while (!stop && counters_.uplinkFrames == 0)
            pollUplink(50);

    const auto start = Clock::now();
    const auto slotReal = std::chrono::duration<double>(SLOT / options_.speed);
    const long slots = options_.duration < 0 ? -1 : static_cast<long>(options_.duration / SLOT + 0.5);
    for (long slot = 0; !stop && (slots < 0 || slot < slots); ++slot) {
        const auto due = start + std::chrono::duration_cast<Clock::duration>(slotReal * slot);
        for (auto now = Clock::now(); now < due && !stop; now = Clock::now()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
            pollUplink(static_cast<int>(left.count()));
            if (left.count() == 0)
                break;
        }
        emitSlot(slot);
        pollUplink(0);
    }
    printSummary();

    // Stay on the line a while so the station reads the last frames.
    const auto lingerEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(options_.linger));
    while (!stop && Clock::now() < lingerEnd)
        pollUplink(50);
    return 0;
}

void Simulator::printSummary()
{
    std::fprintf(out_,
                 "corvane-sim: flew %.1f s; sent F1 %llu F2 %llu F3 %llu F4 %llu; dropped %llu; "
                 "uplink frames %llu; replies %llu; corrupted bytes %llu\n",
                 model_.elapsed(), static_cast<unsigned long long>(counters_.sent[0]),
                 static_cast<unsigned long long>(counters_.sent[1]),
                 static_cast<unsigned long long>(counters_.sent[2]),
                 static_cast<unsigned long long>(counters_.sent[3]),
                 static_cast<unsigned long long>(counters_.dropped),
                 static_cast<unsigned long long>(counters_.uplinkFrames),
                 static_cast<unsigned long long>(counters_.replies),
                 static_cast<unsigned long long>(counters_.corruptedBytes));
    std::fflush(out_);
}

} // namespace sim
