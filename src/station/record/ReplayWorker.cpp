#include "ReplayWorker.h"

#include <algorithm>
#include <chrono>

ReplayWorker::ReplayWorker(ReplayControl &control, std::unique_ptr<flightlog::LogReader> reader)
    : control_(control), reader_(std::move(reader))
{
    sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

void ReplayWorker::run()
{
    using flightlog::LogReader;
    const char *text = nullptr;
    std::size_t count = 0;
    while (!control_.stopped) {
        const LogReader::Line line = reader_->next(text, count);
        if (line == LogReader::Line::End)
            break;
        lineEnded(line == LogReader::Line::Complete ? text : "", line == LogReader::Line::Complete ? count : 0);
    }
    reader_->close();
    if (!control_.stopped && endOfFile)
        endOfFile();
    control_.stopped = true;
    if (finished)
        finished();
}

void ReplayWorker::lineEnded(const char *text, std::size_t count)
{
    // A position picked since the last line: reading goes on from there,
    // and whatever is cut off before the next feed is skipped like any
    // other line that is not a frame.
    int seek = control_.seekPercent;
    const std::int64_t size = reader_->size();
    const bool jumped = seek != control_.positionPercent && size > 0;
    if (jumped)
        reader_->seek(size * std::clamp(seek, 0, 100) / 100);
    const int p = size > 0 ? int(reader_->position() * 100 / size) : 100;
    control_.positionPercent = p;
    // A pick made meanwhile stays for the next line.
    control_.seekPercent.compare_exchange_strong(seek, p);
    if (p != reported_ && reportProgress) {
        reported_ = p;
        reportProgress(p);
    }
    if (!flightlog::parseLine(text, count, frame_))
        return; // not a frame: no pause
    if (deliverFrame)
        deliverFrame(frame_);
    // The frame from before a jump is not waited on: the operator asked to
    // be elsewhere.
    if (!jumped)
        pace();
}

void ReplayWorker::pace()
{
    // A pick on the progress bar ends the wait too, so that the jump is
    // made at the end of the next line rather than a whole interval later.
    auto seekPending = [this] { return control_.seekPercent != control_.positionPercent; };
    for (int slice = 0; slice < ReplayControl::SLICES && !control_.stopped && !seekPending(); ++slice) {
        if (control_.paused) {
            control_.holding = true;
            while (control_.paused && !control_.stopped)
                sleep(ReplayControl::PAUSE_SLICE_MS);
            control_.holding = false;
            continue;
        }
        // Slow speeds sleep a slice in pieces, so that a pick lands and a
        // stop ends within a piece rather than a quarter of a long interval.
        for (int left = std::max(1, control_.intervalMs.load() / ReplayControl::SLICES);
             left > 0 && !control_.stopped && !seekPending(); left -= ReplayControl::WAKE_MS)
            sleep(std::min(left, ReplayControl::WAKE_MS));
    }
}

Replay::~Replay()
{
    control_.stopped = true;
    if (thread_.joinable())
        thread_.join();
}

bool Replay::start(const std::string &path, const std::function<void(ReplayWorker &)> &setUp)
{
    if (running())
        return false;
    waitForWorker();
    auto reader = std::make_unique<flightlog::LogReader>();
    if (!reader->open(path))
        return false;
    auto worker = std::make_shared<ReplayWorker>(control_, std::move(reader));
    if (setUp)
        setUp(*worker);
    control_.stopped = false;
    workerDone_ = false;
    thread_ = std::thread([this, worker] {
        worker->run();
        workerDone_ = true;
    });
    return true;
}

void Replay::stop()
{
    control_.stopped = true;
    waitForWorker();
}

void Replay::waitForWorker()
{
    // A stopped worker may still be finishing its line or handing over a
    // frame.
    while (!workerDone_) {
        if (pump_)
            pump_();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (thread_.joinable())
        thread_.join();
}
