/*
 * Drives the simulated aircraft in 25 ms slots of simulated time. Each slot steps the flight model
 * and may yield one telemetry frame, which send encodes, optionally corrupts, paces to the baud
 * rate and writes to the port. Between slots pollUplink feeds the station's bytes to the frame
 * receiver, whose completed frames arrive in deliver and go to the autopilot, whose replies are
 * sent the same way. open must succeed before run; writeLog steps the same slots without a port
 * and writes the frames to a file. Counters gathered on the way are printed when run ends.
 */
#include "Simulator.h"

#include "TelemetryFrames.h"
#include "wire/LogLine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <poll.h>

namespace sim {

using Clock = std::chrono::steady_clock;

Simulator::Simulator(const SimOptions &options, std::FILE *out)
    : options_(options), out_(out), model_(FlightPlan {}, options.seed), faults_(options.seed + 1),
      acksToDrop_(options.dropAcks)
{
    // Completed uplink frames come back through deliver.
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
    // Every frame is counted and handed to the autopilot even when silent, so commands still take
    // effect; silent withholds only the replies.
    ++counters_.uplinkFrames;
    if (options_.verbose) {
        std::fprintf(out_, "corvane-sim: uplink frame 0x%02X, %d bytes\n", body.type(), body.length());
        std::fflush(out_);
    }
    const std::vector<FrameData> replies = autopilot_.onCommand(body);
    if (options_.silent)
        return;
    for (const FrameData &reply : replies) {
        // With --drop-acks 2 the first two ACKNOWLEDGE replies are skipped and all later ones
        // sent; other reply types are never dropped.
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
    // After up to timeoutMs of waiting, the master is drained until read returns 0 or -1, each
    // byte fed to the receiver.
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
    // Ten bits a byte: a 40-byte frame at 115200 baud books 400 bits, about 3.47 ms. The max with
    // now keeps an idle line from banking time for a later burst.
    lineFreeAt_ = std::max(now, lineFreeAt_) + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(bytes * 10.0 / options_.baud));
}

void Simulator::send(const FrameData &frame)
{
    // encode writes count + 6 bytes; with at most 124 data bytes that is 130, which fits.
    std::uint8_t wireBytes[136];
    const std::size_t size = encode(frame, wireBytes);
    // Each byte independently, with probability corrupt, has one random bit flipped.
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
        // Room is checked once for the whole frame; the pieces then go out with writeAll, each
        // after its own line time.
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
    // A frame counts as dropped when there was no room or a write failed; sent frames are counted
    // by type, F1 in sent[0] through F4 in sent[3].
    if (!written)
        ++counters_.dropped;
    else if (frame.type >= FRAME_NAVIGATION && frame.type <= FRAME_PHOTO)
        ++counters_.sent[frame.type - FRAME_NAVIGATION];
}

bool Simulator::slotFrame(long slot, FrameData &frame)
{
    // The model steps every slot, whether or not a frame results.
    model_.step(SLOT);
    const VehicleState &s = model_.state();
    // Navigation (slot 0) and attitude (slot 2) of each 4-slot round go out ten times a simulated
    // second. Status needs slot / 4 divisible by 5 (slots 1, 21, 41…), twice a second; photo only
    // when the model reports a new one.
    switch (slot % 4) {
    case 0:
        frame = navigationFrame(s);
        return true;
    case 1:
        if ((slot / 4) % 5 != 0)
            return false;
        frame = statusFrame(s);
        return true;
    case 2:
        frame = attitudeFrame(s);
        return true;
    default:
        if (!model_.takePhotoEvent())
            return false;
        frame = photoFrame(s);
        return true;
    }
}

void Simulator::emitSlot(long slot)
{
    FrameData frame;
    if (slotFrame(slot, frame))
        send(frame);
}

int Simulator::writeLog(const std::string &path)
{
    std::FILE *log = std::fopen(path.c_str(), "wb");
    if (!log) {
        std::fprintf(stderr, "corvane-sim: cannot create %s\n", path.c_str());
        return 1;
    }
    // The station's recording of this flight: every periodic frame's body,
    // in the station's own log line.
    const double seconds = options_.duration < 0 ? 3600.0 : options_.duration;
    // Rounded to whole slots: 10 s gives 400, the default hour 144000.
    const long slots = static_cast<long>(seconds / SLOT + 0.5);
    std::uint64_t lines = 0;
    for (long slot = 0; slot < slots; ++slot) {
        FrameData frame;
        if (!slotFrame(slot, frame))
            continue;
        std::uint8_t wireBytes[136];
        encode(frame, wireBytes);
        wire::FrameBody body {};
        // The body is taken from the third wire byte on, its length read from that byte and capped
        // at the body's size.
        std::memcpy(body.bytes, wireBytes + 2, std::min<std::size_t>(wireBytes[2], sizeof body.bytes));
        char tag[12];
        // Frame kinds are numbered from 1: navigation writes #DATA1, photo #DATA4.
        std::snprintf(tag, sizeof tag, "#DATA%d", body.type() - FRAME_NAVIGATION + 1);
        char line[flightlog::MAX_WRITTEN];
        std::fwrite(line, 1, flightlog::formatLine(tag, body, line), log);
        ++lines;
    }
    // Flush and stream errors are checked before closing, so a failed write returns 1.
    const bool written = std::fflush(log) == 0 && !std::ferror(log);
    if (std::fclose(log) != 0 || !written) {
        std::fprintf(stderr, "corvane-sim: writing %s failed\n", path.c_str());
        return 1;
    }
    std::fprintf(out_, "corvane-sim: wrote %llu frames of %.0f s to %s\n", static_cast<unsigned long long>(lines),
                 seconds, path.c_str());
    std::fflush(out_);
    return 0;
}

int Simulator::run(const std::atomic<bool> &stop)
{
    if (options_.waitUplink)
        while (!stop && counters_.uplinkFrames == 0)
            pollUplink(50);

    const auto start = Clock::now();
    const auto slotReal = std::chrono::duration<double>(SLOT / options_.speed);
    // A negative duration gives -1 slots, which the loop treats as endless.
    const long slots = options_.duration < 0 ? -1 : static_cast<long>(options_.duration / SLOT + 0.5);
    for (long slot = 0; !stop && (slots < 0 || slot < slots); ++slot) {
        // Due times are measured from start, not from the previous slot, so lateness does not add
        // up; after a stall, overdue slots go out back to back.
        const auto due = start + std::chrono::duration_cast<Clock::duration>(slotReal * slot);
        for (auto now = Clock::now(); now < due && !stop; now = Clock::now()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
            pollUplink(static_cast<int>(left.count()));
            // Under 1 ms left, the wait rounds to zero, so the slot is sent at once instead of
            // spinning.
            if (left.count() == 0)
                break;
        }
        emitSlot(slot);
        // Picks up any replies the frame just sent provoked.
        pollUplink(0);
    }
    printSummary();

    // Stay on the line a while so the station reads the last frames.
    const auto lingerEnd =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.linger));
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
                 static_cast<unsigned long long>(counters_.sent[1]), static_cast<unsigned long long>(counters_.sent[2]),
                 static_cast<unsigned long long>(counters_.sent[3]), static_cast<unsigned long long>(counters_.dropped),
                 static_cast<unsigned long long>(counters_.uplinkFrames),
                 static_cast<unsigned long long>(counters_.replies),
                 static_cast<unsigned long long>(counters_.corruptedBytes));
    std::fflush(out_);
}

} // namespace sim
