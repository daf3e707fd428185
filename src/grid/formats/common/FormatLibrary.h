#pragma once
// What every format library shares: the six exported functions, the four
// open images with their handles and last errors, and the control codes
// every library answers (last error, line size, palette, line layout). A
// library module links this with its own `formatLibrary()`.

#include "IffRecords.h"
#include "formats/common/ImageStream.h"

#include <cstdint>
#include <memory>
#include <vector>

// One open image. Lines are delivered packed: one bit per pixel (most
// significant first), two 4-bit pixels a byte (high nibble first), or whole
// bytes per sample, with colour samples in the order red, green, blue.
class IffImage {
public:
    virtual ~IffImage() = default;

    // Line `line` (from 0, in the file's order) into `out`, lineBytes bytes.
    virtual int readLine(int line, std::uint8_t *out) = 0;
    // The next line of an image being created.
    virtual int writeLine(const std::uint8_t *) { return IFF_UNSUPPORTED; }
    // Called once when the image is closed: a writer completes its file.
    virtual int finish() { return IFF_OK; }
    // Control codes beyond those every library answers.
    virtual int control(int /*code*/, int /*value*/, void * /*out*/) { return IFF_UNSUPPORTED; }

    int lines = 0;                     // lines that may be read or written
    int lineBytes = 0;                 // bytes of one delivered line
    std::vector<std::uint8_t> palette; // red, green, blue an entry; empty when the image has none
};

struct FormatLibrary {
    // Opens `stream` (already open for reading, or for writing when `mode`
    // is IFF_CREATE) and fills the record; null with `error` set on failure.
    std::unique_ptr<IffImage> (*open)(std::unique_ptr<ImageStream> stream, int mode, IffRecord &record, int &error);
    // Whether it can create an image of the record's size, kind and bits;
    // null for a library that only reads. Asked before the file is made, so
    // that a refused create leaves an existing file as it was.
    bool (*writes)(const IffRecord &record);
};

const FormatLibrary &formatLibrary();

// FormatLibrary::open for an image class whose openFile(record) reads the
// header and fills the record, giving an IffError.
template <typename Image>
std::unique_ptr<IffImage> openImageOf(std::unique_ptr<ImageStream> stream, int, IffRecord &record, int &error)
{
    auto image = std::make_unique<Image>(std::move(stream));
    error = image->openFile(record);
    return error == IFF_OK ? std::move(image) : nullptr;
}

// The longest line a library delivers; wider images are refused rather
// than allocated on a damaged header's word.
constexpr std::int64_t MAX_LINE_BYTES = std::int64_t(1) << 24;

// Little-endian fields of a header.
inline unsigned le16(const std::uint8_t *p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
inline std::uint32_t le32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Bytes of a packed line of `width` pixels of `bits` bits.
inline std::int64_t packedBytes(std::int64_t width, int bits) { return (width * bits + 7) / 8; }

// A decoder that can only go forward (run-length data): it remembers where
// lines it has passed began, so that going back costs one seek and a few
// lines decoded again, and going forward decodes the lines between. It
// remembers every `stride_` th line, and takes every other one of them away
// (doubling the stride) when it holds too many, so that a file claiming
// millions of lines does not make it keep millions of positions.
class SequentialImage : public IffImage {
public:
    explicit SequentialImage(std::unique_ptr<ImageStream> s) : stream(std::move(s)) {}
    int readLine(int line, std::uint8_t *out) override;

protected:
    // What a decoder carries from one line into the next besides the file
    // position: a run that goes on, or lines yet to be skipped.
    struct State {
        std::int64_t position = 0;
        std::int32_t count = 0;
        std::int32_t extra = 0;
        std::uint8_t value[4] = {};
    };
    // The next line from `state` and the stream's position.
    virtual int decodeLine(std::uint8_t *out) = 0;
    // Starts again at the first line, which begins at `position`.
    void restartAt(std::int64_t position);

    std::unique_ptr<ImageStream> stream;
    State state;

private:
    static constexpr std::size_t MAX_STARTS = 4096;
    std::vector<State> starts_; // where lines 0, stride_, 2 x stride_, ... began
    int stride_ = 1;
    int current_ = 0; // the line the decoder stands at
    std::vector<std::uint8_t> skipped_;
};
