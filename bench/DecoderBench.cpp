// Decode cost per frame type: the telemetry handler on frames as the
// simulated aircraft builds them, without receivers attached.
#include "link/CommandQueue.h"
#include "link/DataLink.h"
#include "sim/FlightModel.h"
#include "wire/Frame.h"
#include "telemetry/TelemetryDecoder.h"
#include "sim/TelemetryFrames.h"

#include <benchmark/benchmark.h>

namespace {

// Encodes the frame with sim::encode into a 136-byte buffer and keeps every byte after the first
// two as the body, so the decoder sees the body just as it is built.
wire::FrameBody bodyOf(const sim::FrameData &f)
{
    std::uint8_t out[136];
    const std::size_t n = sim::encode(f, out);
    wire::FrameBody body {};
    std::copy(out + 2, out + n, body.bytes);
    return body;
}

// Builds a frame of the given type and count, with `first` placed at index 2 and the rest left as
// FrameData makes it.
sim::FrameData reply(std::uint8_t type, std::size_t count, std::uint8_t first)
{
    sim::FrameData f;
    f.type = type;
    f.count = count;
    *f.at(2) = first;
    return f;
}

void BM_Decode(benchmark::State &state)
{
    sim::FlightModel model;
    model.step(1.0);
    const sim::VehicleState &s = model.state();
    // Eight frames in all; the benchmark argument picks one by index.
    const sim::FrameData frames[] = {sim::navigationFrame(s), sim::statusFrame(s),  sim::attitudeFrame(s),
                                     sim::photoFrame(s),      reply(0xFA, 2, 0xD4), reply(0x81, 4, 1),
                                     reply(0xDB, 1, 0x15),    reply(0xDD, 1, 0x81)};
    // Built once, outside the timed loop, so each iteration times only the copy and the decode.
    const wire::FrameBody original = bodyOf(frames[state.range(0)]);

    TelemetryState telemetry;
    StatusMessage status;
    CommandQueue queue;
    DataLink link;
    TelemetryDecoder decoder(telemetry, queue, status, link);
    telemetry.position_valid = true;
    wire::FrameBody body = original;
    for (auto _ : state) {
        body = original; // the 0xF2 handler may rewrite its leg
        decoder.onFrame(body);
        benchmark::DoNotOptimize(telemetry);
    }
    // Labels each run with the body's type as two upper-case hex digits.
    state.SetLabel(QString::asprintf("0x%02X", original.type()).toStdString());
}

// Registers arguments 0 to 7, one run for each entry of `frames`.
BENCHMARK(BM_Decode)->DenseRange(0, 7);

} // namespace

BENCHMARK_MAIN();
