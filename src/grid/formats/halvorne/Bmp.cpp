// BMP images (Windows and OS/2 bitmaps): 1, 4 and 8-bit palette images,
// plain or run-length coded (RLE8, RLE4); 16-bit (5-5-5 delivered as
// stored, other channel masks as red, green, blue bytes), 24-bit, and
// 32-bit as red, green, blue and alpha. Rows are stored bottom first unless
// the height is negative; lines are delivered in the file's order.
#include "formats/common/FormatLibrary.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Compression codes as stored in the info header. openFile refuses any value above BI_BITFIELDS
// other than BI_ALPHABITFIELDS.
enum Compression : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// One channel of a masked pixel.
struct Channel {
    std::uint32_t mask = 0;
    // shift is the position of the mask's lowest set bit, and width is the number of set bits that
    // follow it without a gap. A zero mask leaves both at 0.
    int shift = 0, width = 0;

    // Example: mask 0x03E0 gives shift 5 and width 5. The width loop stops at bit 31, so the shift
    // inside it never reaches 32.
    explicit Channel(std::uint32_t m = 0) : mask(m)
    {
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        while (width + shift < 32 && ((m >> (shift + width)) & 1))
            ++width;
    }
    // Widened to eight bits by repeating its bits, as readers commonly do.
    std::uint8_t operator()(std::uint32_t pixel, std::uint8_t absent = 0) const
    {
        if (!width)
            return absent;
        const std::uint32_t v = (pixel & mask) >> shift;
        if (width >= 8)
            return std::uint8_t(v >> (width - 8));
        std::uint32_t r = 0;
        int n = 0;
        while (n < 8) {
            r = (r << width) | v;
            n += width;
        }
        return std::uint8_t(r >> (n - 8));
    }
};

class BmpImage : public SequentialImage {
public:
    explicit BmpImage(std::unique_ptr<ImageStream> s) : SequentialImage(std::move(s)) {}

    // Reads the 14-byte file header, then the info header, whose length selects the OS/2 core
    // layout (12 bytes) or the longer Windows layout. It then sets up the channel masks, the
    // palette and the line sizes, fills the record and positions the sequential decoder at the
    // pixel data.
    int openFile(IffRecord &record)
    {
        std::uint8_t file[14];
        if (!stream->readExact(file, 14))
            return IFF_NOT_FORMAT;
        std::int64_t base = 0;
        // After a 'BA' entry the real file header is read again from the next 14 bytes, and base
        // moves the palette position past that entry.
        if (file[0] == 'B' && file[1] == 'A') {
            // An OS/2 array of bitmaps: the first one follows its 14-byte entry.
            base = 14;
            if (!stream->readExact(file, 14))
                return IFF_NOT_FORMAT;
        }
        if (file[0] != 'B' || file[1] != 'M')
            return IFF_NOT_FORMAT;
        // Read as an unsigned 32-bit value into 64 bits, so it is never negative.
        const std::int64_t dataOffset = le32(file + 10);
        // Only the first 124 bytes of a longer info header are kept. Later reads seek by offset,
        // so the bytes not kept are never needed.
        std::uint8_t info[124] = {};
        if (!stream->readExact(info, 4))
            return IFF_NOT_FORMAT;
        const std::uint32_t infoBytes = le32(info);
        // Accepted sizes are 12, or 16 to 1024. At 16 bytes the width, height and bit count still
        // lie inside it.
        if (infoBytes != 12 && (infoBytes < 16 || infoBytes > 1024))
            return IFF_NOT_FORMAT;
        const std::uint32_t kept = std::min<std::uint32_t>(infoBytes, sizeof info);
        if (!stream->readExact(info + 4, kept - 4))
            return IFF_NOT_FORMAT;
        std::int64_t width = 0, height = 0;
        int bits = 0;
        std::uint32_t compression = BI_RGB, colours = 0;
        int entryBytes = 4;
        // Core header: its 16-bit sizes are unsigned, so the image is always bottom first, and
        // palette entries are three bytes (blue, green, red).
        if (infoBytes == 12) {
            width = le16(info + 4);
            height = le16(info + 6);
            bits = int(le16(info + 10));
            entryBytes = 3;
        } else {
            // Signed 32-bit here: a negative height marks top-first rows.
            width = std::int32_t(le32(info + 4));
            height = std::int32_t(le32(info + 8));
            bits = int(le16(info + 14));
            // A field the header is too short to hold keeps its default.
            compression = infoBytes >= 20 ? le32(info + 16) : BI_RGB;
            colours = infoBytes >= 36 ? le32(info + 32) : 0;
        }
        // Rejects a width that is not positive, a zero height, a zero bit count, and a height
        // whose magnitude could not be negated into range.
        if (width <= 0 || height == 0 || height == INT_MIN || width > INT_MAX || bits == 0)
            return IFF_NOT_FORMAT;
        const bool topFirst = height < 0;
        height = topFirst ? -height : height;

        // Channel masks: in the header from 52 bytes on, else after it.
        std::int64_t paletteAt = base + 14 + infoBytes;
        std::uint32_t masks[4] = {};
        // Example: a 40-byte header with BI_BITFIELDS is shorter than 52, so the three masks are
        // read from the 12 bytes after it, and the palette position moves by 12. A header of 56
        // bytes or more holds them at offset 40 and the alpha mask at 52.
        if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
            const int count = compression == BI_ALPHABITFIELDS ? 4 : 3;
            if (infoBytes >= 40 + 4u * unsigned(count)) {
                for (int i = 0; i < count; ++i)
                    masks[i] = le32(info + 40 + 4 * i);
            } else {
                std::uint8_t m[16];
                if (!stream->readExact(m, 4 * count))
                    return IFF_NOT_FORMAT;
                for (int i = 0; i < count; ++i)
                    masks[i] = le32(m + 4 * i);
                paletteAt += 4 * count;
            }
            if (infoBytes >= 56 && compression == BI_BITFIELDS)
                masks[3] = le32(info + 52);
        } else if (bits == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else if (bits == 32) {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
            masks[3] = infoBytes >= 56 ? le32(info + 52) : 0;
        }
        const bool masked = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
        if ((compression == BI_RLE8 && bits != 8) || (compression == BI_RLE4 && bits != 4) ||
            (masked && bits != 16 && bits != 32) || (compression > BI_BITFIELDS && compression != BI_ALPHABITFIELDS))
            return IFF_UNSUPPORTED;
        runLength_ = compression == BI_RLE8 || compression == BI_RLE4;
        // Run-length images may not be stored top first.
        if (runLength_ && topFirst)
            return IFF_NOT_FORMAT;
        for (int i = 0; i < 4; ++i)
            channel_[i] = Channel(masks[i]);

        int kind = 0, delivered = 8;
        switch (bits) {
        case 1:
            kind = IFF_BILEVEL;
            delivered = 1;
            break;
        case 4:
        case 8:
            kind = IFF_PALETTE;
            delivered = bits;
            break;
        case 16:
            kind = IFF_RGB;
            // 5-5-5 goes out as stored; other masks as bytes.
            delivered = masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F ? 5 : 8;
            break;
        case 24:
            kind = IFF_RGB;
            break;
        case 32:
            kind = IFF_RGBA;
            break;
        default:
            return IFF_UNSUPPORTED;
        }
        // The palette always holds 2^bits entries, zero-filled. The colour count is used only when
        // it lies between 1 and that size. Example: 8-bit with a count of 0 wants 256 four-byte
        // entries, 1024 bytes.
        if (bits <= 8) {
            const std::uint32_t most = 1u << bits;
            const std::uint32_t n = colours > 0 && colours <= most ? colours : most;
            palette.assign(std::size_t(most) * 3, 0);
            std::vector<std::uint8_t> entries(std::size_t(n) * std::size_t(entryBytes));
            // A table cut short by the pixel data keeps what it holds.
            const std::int64_t room = std::max<std::int64_t>(0, dataOffset - paletteAt);
            const std::int64_t want = std::min<std::int64_t>(std::int64_t(entries.size()), room);
            if (!stream->seek(paletteAt) || stream->read(entries.data(), want) != want)
                return IFF_BAD_DATA;
            // A trailing partial entry is ignored. Stored entries are blue, green, red and are
            // swapped to red, green, blue.
            for (std::int64_t i = 0; i < want / entryBytes; ++i) {
                palette[std::size_t(3 * i)] = entries[std::size_t(i * entryBytes + 2)];
                palette[std::size_t(3 * i + 1)] = entries[std::size_t(i * entryBytes + 1)];
                palette[std::size_t(3 * i + 2)] = entries[std::size_t(i * entryBytes)];
            }
        }
        width_ = int(width);
        bits_ = bits;
        delivered_ = delivered;
        // Stored rows are padded to a multiple of four bytes. Example: width 3 at 24 bits gives
        // (72 + 31) / 32 * 4 = 12 bytes, of which 9 are pixels.
        stride_ = ((width * bits + 31) / 32) * 4;
        const int samples = kind == IFF_RGB && delivered == 8 ? 3 : kind == IFF_RGBA ? 4 : 1;
        const std::int64_t lineBytes64 = delivered == 5 ? 2 * width
                                         : samples > 1  ? width * samples
                                                        : packedBytes(width, delivered);
        if (lineBytes64 > MAX_LINE_BYTES || stride_ > MAX_LINE_BYTES || height > INT_MAX)
            return IFF_UNSUPPORTED;
        lineBytes = int(lineBytes64);
        lines = int(height);
        // Run-length lines are decoded into one index byte per pixel; other formats hold one
        // stored row.
        raw_.resize(std::size_t(runLength_ ? width : stride_));
        dataStart_ = dataOffset; // from the start of the file, in an array too
        record.width = width_;
        record.height = lines;
        record.kind = kind;
        record.bitsPerSample = delivered;
        record.compression = runLength_ ? IFF_RUN_LENGTH : IFF_UNCOMPRESSED;
        record.lineOrder = topFirst ? IFF_TOP_FIRST : IFF_BOTTOM_FIRST;
        restartAt(dataStart_);
        return IFF_OK;
    }

    int readLine(int line, std::uint8_t *out) override
    {
        if (runLength_)
            return SequentialImage::readLine(line, out);
        if (!stream->seek(dataStart_ + std::int64_t(line) * stride_) ||
            !stream->readExact(raw_.data(), packedBytes(width_, bits_)))
            return IFF_BAD_DATA;
        convert(out);
        return IFF_OK;
    }

protected:
    // One line of RLE8 or RLE4 into raw_, one palette index a byte. Pixels
    // the codes leave out (by a jump or an early end) are index 0. A jump
    // to a later line leaves `state.count` blank lines and the column where
    // the line after them goes on in `state.extra`.
    int decodeLine(std::uint8_t *out) override
    {
        // Clearing first makes every pixel the codes skip index 0.
        std::fill(raw_.begin(), raw_.end(), 0);
        // This line is one of the blank lines left by a jump or by the end-of-picture code.
        if (state.count > 0) {
            --state.count;
            convert(out);
            return IFF_OK;
        }
        const bool nibbles = bits_ == 4;
        // The column where a jump left the previous line.
        std::int64_t x = state.extra;
        state.extra = 0;
        // Pixels past the width are dropped but still advance x, so an overlong run cannot write
        // outside raw_.
        const auto set = [&](int index) {
            if (x < width_)
                raw_[std::size_t(x)] = std::uint8_t(index);
            ++x;
        };
        for (;;) {
            const int n = stream->get(), v = stream->get();
            if (n < 0 || v < 0)
                return IFF_BAD_DATA;
            if (n > 0) {
                for (int i = 0; i < n; ++i)
                    set(nibbles ? (i % 2 ? v & 15 : v >> 4) : v);
                continue;
            }
            if (v == 0) // end of line
                break;
            // INT_MAX works as "every remaining line".
            if (v == 1) { // end of the picture: every line after is blank
                state.count = INT_MAX;
                break;
            }
            if (v == 2) {
                const int dx = stream->get(), dy = stream->get();
                if (dx < 0 || dy < 0)
                    return IFF_BAD_DATA;
                if (dy == 0) {
                    x += dx;
                    continue;
                }
                // Example: x = 4, dx = 2, dy = 3 returns this line, then two blank lines, and the
                // next line starts at column 6. The column is capped at the width.
                state.count = dy - 1;
                state.extra = std::int32_t(std::min<std::int64_t>(x + dx, width_));
                break;
            }
            // As they are: v pixels, padded to a whole 16-bit word.
            const int bytes = nibbles ? (v + 1) / 2 : v;
            for (int i = 0; i < bytes; ++i) {
                const int b = stream->get();
                if (b < 0)
                    return IFF_BAD_DATA;
                if (nibbles) {
                    set(b >> 4);
                    if (2 * i + 1 < v)
                        set(b & 15);
                } else {
                    set(b);
                }
            }
            if (bytes % 2 && stream->get() < 0)
                return IFF_BAD_DATA;
        }
        convert(out);
        return IFF_OK;
    }

private:
    // Run-length index bytes are copied (8-bit) or packed two to a byte, high nibble first
    // (4-bit). Stored rows: 16-bit 5-5-5 is copied as little-endian words, other masks are widened
    // through the channels, 24-bit blue-green-red is reversed, and 1, 4 and 8-bit rows are copied.
    void convert(std::uint8_t *out) const
    {
        const std::uint8_t *in = raw_.data();
        if (runLength_) {
            if (bits_ == 8) {
                std::memcpy(out, in, std::size_t(width_));
            } else {
                std::memset(out, 0, std::size_t(lineBytes));
                for (int x = 0; x < width_; ++x)
                    out[x / 2] |= std::uint8_t(x % 2 ? in[x] : in[x] << 4);
            }
            return;
        }
        switch (bits_) {
        case 16:
            if (delivered_ == 5) {
                std::memcpy(out, in, std::size_t(lineBytes));
                break;
            }
            for (int x = 0; x < width_; ++x, out += 3) {
                const std::uint32_t p = le16(in + 2 * x);
                out[0] = channel_[0](p), out[1] = channel_[1](p), out[2] = channel_[2](p);
            }
            break;
        case 24:
            for (int x = 0; x < width_; ++x, in += 3, out += 3)
                out[0] = in[2], out[1] = in[1], out[2] = in[0];
            break;
        case 32:
            for (int x = 0; x < width_; ++x, out += 4) {
                const std::uint32_t p = le32(in + 4 * x);
                out[0] = channel_[0](p), out[1] = channel_[1](p), out[2] = channel_[2](p);
                // With no alpha mask the alpha channel has width 0, so every pixel is opaque.
                out[3] = channel_[3](p, 255);
            }
            break;
        default:
            std::memcpy(out, in, std::size_t(lineBytes));
        }
    }

    int width_ = 0, bits_ = 0, delivered_ = 0;
    // stride_ is the padded stored row size; dataStart_ is the absolute offset of the first row.
    std::int64_t stride_ = 0, dataStart_ = 0;
    bool runLength_ = false;
    // Red, green, blue and alpha, in that order.
    Channel channel_[4];
    std::vector<std::uint8_t> raw_; // a stored row, or a decoded one of indexes
};

} // namespace

// The library opens files only; the writer test is null.
const FormatLibrary &formatLibrary()
{
    static const FormatLibrary library {openImageOf<BmpImage>, nullptr};
    return library;
}
