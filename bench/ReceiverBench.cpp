// Throughput of the downlink receiver over a recorded-like stream: the four
// periodic frames with bursts of line noise between them, fed in reads of
// up to 128 bytes as the serial drain hands them over.
#include "wire/FrameReceiver.h"
#include "wire/Frame.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Counts the frames it is given and adds up body[1] of each, giving the loop an observable result.
struct CountingSink : wire::FrameSink {
    long frames = 0;
    unsigned checksum = 0;
    void deliver(wire::FrameBody &body) override
    {
        ++frames;
        checksum += body[1];
    }
};

std::vector<std::uint8_t> makeStream(std::size_t frames, double noiseShare, long &validFrames)
{
    // The fixed seed gives the same stream on every run.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<double> chance(0, 1);
    const std::uint8_t types[4] = {0xF1, 0xF2, 0xF3, 0xF4};
    // The payload lengths for the four types, in the same order; frame i takes entry i % 4.
    const std::size_t lengths[4] = {25, 40, 14, 8};
    std::vector<std::uint8_t> stream;
    validFrames = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        // With probability noiseShare, 1 to 24 noise bytes come before the frame.
        if (chance(random) < noiseShare) {
            const int noise = 1 + byte(random) % 24;
            for (int n = 0; n < noise; ++n) {
                int b = byte(random);
                if (b == 0xA5)
                    b = 0x00; // keep noise from opening a frame that eats the next one
                stream.push_back(static_cast<std::uint8_t>(b));
            }
        }
        std::uint8_t data[124];
        const int k = static_cast<int>(i % 4);
        for (std::size_t d = 0; d < lengths[k]; ++d)
            data[d] = static_cast<std::uint8_t>(byte(random));
        std::uint8_t out[136];
        // buildFrame returns the size it wrote into `out`; only that many bytes join the stream.
        const std::size_t size = wire::buildFrame(types[k], data, lengths[k], out);
        stream.insert(stream.end(), out, out + size);
        ++validFrames;
    }
    return stream;
}

void BM_Receiver(benchmark::State &state)
{
    // The argument is a percentage; e.g. 30 gives 0.3.
    const double noiseShare = state.range(0) / 100.0;
    long validFrames = 0;
    const std::vector<std::uint8_t> stream = makeStream(20000, noiseShare, validFrames);
    CountingSink sink;
    for (auto _ : state) {
        // A fresh receiver each iteration, so no partial frame carries over, while the sink keeps
        // counting across iterations.
        wire::FrameReceiver receiver(&sink);
        for (std::size_t at = 0; at < stream.size(); at += 128) {
            // Reads of 128 bytes; the last one takes whatever remains.
            const std::size_t n = std::min<std::size_t>(128, stream.size() - at);
            receiver.feedRead(stream.data() + at, n);
        }
        benchmark::DoNotOptimize(sink.checksum);
    }
    // The sink's count covers every iteration, so it is checked against validFrames times the
    // iteration count.
    if (sink.frames != validFrames * static_cast<long>(state.iterations()))
        state.SkipWithError("frames were lost");
    state.SetBytesProcessed(static_cast<int64_t>(stream.size()) * state.iterations());
    // kIsRate divides by the elapsed time and kInvert turns the result over, so the counter
    // reports time per frame.
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(validFrames) * state.iterations(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames"] = static_cast<double>(validFrames);
}

// The arguments are the percentage of frames preceded by noise: none, 30 and all.
BENCHMARK(BM_Receiver)->Arg(0)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
