// Fuzzing the flight-log reader and its lines: the first four bytes are an
// offset to move to half-way through, the rest is the log file. Every line
// read is within the longest a replay takes; every frame taken has a length
// of 2 to 128 and is written back as the same line.
#include "record/LogReader.h"
#include "wire/LogLine.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The log's file, written afresh for every input.
const std::string &logPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/flightlog-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        return std::string(name);
    }();
    return path;
}

void readLines(flightlog::LogReader &reader, int most)
{
    const char *text = nullptr;
    std::size_t count = 0;
    for (int n = 0; n < most; ++n) {
        const flightlog::LogReader::Line line = reader.next(text, count);
        if (line == flightlog::LogReader::Line::End)
            return;
        if (line == flightlog::LogReader::Line::TooLong)
            continue;
        if (count >= flightlog::MAX_LINE)
            std::abort();
        wire::FrameBody body {};
        if (!flightlog::parseLine(text, count, body))
            continue;
        if (body[0] < 2 || body[0] > wire::MAX_LENGTH)
            std::abort();
        char written[flightlog::MAX_WRITTEN];
        const std::size_t length = flightlog::formatLine("#DATA1", body, written);
        wire::FrameBody again {};
        // The line as written ends with CR LF; the reader leaves out the LF.
        if (length < 2 || !flightlog::parseLine(written, length - 1, again) ||
            std::memcmp(again.bytes, body.bytes, body[0]) != 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::uint32_t offset = 0;
    std::memcpy(&offset, data, 4);
    data += 4;
    size -= 4;
    FILE *out = std::fopen(logPath().c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    flightlog::LogReader reader;
    if (!reader.open(logPath()) || reader.size() != std::int64_t(size))
        std::abort();
    readLines(reader, 1000);
    reader.seek(std::int64_t(offset % (size + 1)));
    readLines(reader, 1000);
    return 0;
}
