// Fuzzing the downlink from the port to the vehicle state: the input is a
// run of reads, each a count byte n and then n bytes (reads up to 255 bytes,
// as a drain of old took them), fed to the receiver one read at a time.
// Every frame it delivers goes through the decoder as message 1212 takes
// it, acknowledgements completing a queued command included.
#include "link/CommandQueue.h"
#include "link/DataLink.h"
#include "telemetry/TelemetryDecoder.h"
#include "platform/Messages.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Sender : CommandSender {
    bool flag = true;
    bool acknowledged() const override { return flag; }
    void setAcknowledged(bool a) override { flag = a; }
    QString caption() const override { return QStringLiteral("fuzz"); }
};

struct Downlink {
    platform::MessageTarget window;
    DataLink link;
    TelemetryState state;
    StatusMessage status;
    CommandQueue queue;
    TelemetryDecoder decoder {state, queue, status, link};
    Sender sender;

    Downlink()
    {
        link.setConsumerWindow(&window);
        window.setHandler(platform::MSG_DOWNLINK_FRAME, [this](platform::WParam, platform::LParam l) {
            decoder.onFrame(*reinterpret_cast<wire::FrameBody *>(l));
            return platform::LResult(0);
        });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Downlink *downlink = new Downlink;
    // A command waits for its acknowledgement, so that path is open too.
    CommandRecord pending;
    pending.sender = &downlink->sender;
    pending.count = 2;
    pending.bytes[0] = 0xD2;
    downlink->sender.flag = false;
    downlink->queue.enqueue(pending);

    std::size_t at = 0;
    while (at < size) {
        const std::size_t wanted = data[at++];
        const std::size_t count = std::min(wanted, size - at);
        downlink->link.receive(data + at, count);
        at += count;
    }
    // The state machine stays inside its buffer whatever came.
    if (downlink->link.receiver().rx_write > wire::FrameReceiver::WRAP_AT)
        std::abort();
    while (!downlink->queue.empty())
        downlink->queue.retry(0);
    return 0;
}
