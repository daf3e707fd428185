// TGA images (Truevision Targa): colour-mapped (types 1 and 9), true colour
// (2 and 10) and grey (3 and 11), the second of each pair run-length coded.
// True colour of 15 or 16 bits is delivered as stored (5-5-5, low byte
// first), of 24 and 32 bits as red, green, blue (and the fourth sample);
// grey of 8 bits, or of 16 bits (grey and alpha) as its grey byte; a colour
// map's entries of 15, 16, 24 or 32 bits become an 8-bit palette. Lines come
// in the file's order: bottom first unless the descriptor says top first.
#include "formats/common/FormatLibrary.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int HEADER_BYTES = 18;

// A 5-bit channel widened to eight bits, as most readers widen it.
std::uint8_t widen5(int v) { return std::uint8_t((v * 255 + 15) / 31); }

// A colour-map entry of `bytes` bytes as red, green, blue.
void mapEntry(const std::uint8_t *e, int bytes, std::uint8_t *rgb)
{
    if (bytes == 2) {
        const int lo = e[0], hi = e[1];
        rgb[0] = widen5((hi >> 2) & 31);
        rgb[1] = widen5(((hi & 3) << 3) | (lo >> 5));
        rgb[2] = widen5(lo & 31);
    } else {
        rgb[0] = e[2];
        rgb[1] = e[1];
        rgb[2] = e[0];
    }
}

class TgaImage : public SequentialImage {
public:
    TgaImage(std::unique_ptr<ImageStream> s) : SequentialImage(std::move(s)) {}

    int openFile(IffRecord &record)
    {
        std::uint8_t h[HEADER_BYTES];
        if (!stream->readExact(h, HEADER_BYTES))
            return IFF_NOT_FORMAT;
        const int mapType = h[1], type = h[2], depth = h[16], descriptor = h[17];
        const int mapOrigin = int(le16(h + 3)), mapLength = int(le16(h + 5)), mapEntryBits = h[7];
        width_ = int(le16(h + 12));
        const int height = int(le16(h + 14));
        if (mapType > 1 || width_ == 0 || height == 0)
            return IFF_NOT_FORMAT;
        runLength_ = type >= 9;
        const int base = runLength_ ? type - 8 : type;
        pixelBytes_ = (depth + 7) / 8;
        int kind = 0, bits = 8;
        if (base == 1 && mapType == 1 && depth == 8) {
            kind = IFF_PALETTE;
        } else if (base == 2 && (depth == 15 || depth == 16)) {
            kind = IFF_RGB;
            bits = 5;
        } else if (base == 2 && (depth == 24 || depth == 32)) {
            kind = depth == 24 ? IFF_RGB : IFF_RGBA;
        } else if (base == 3 && (depth == 8 || depth == 16)) {
            kind = IFF_GREY;
        } else {
            return IFF_UNSUPPORTED;
        }
        grey16_ = base == 3 && depth == 16;
        rightToLeft_ = (descriptor & 0x10) != 0;
        // The image's identification text, then the colour map.
        std::int64_t at = HEADER_BYTES + h[0];
        if (mapType == 1) {
            const int entryBytes = (mapEntryBits + 7) / 8;
            if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
                return IFF_NOT_FORMAT;
            std::vector<std::uint8_t> map(std::size_t(mapLength) * std::size_t(entryBytes));
            if (!stream->seek(at) || !stream->readExact(map.data(), std::int64_t(map.size())))
                return IFF_BAD_DATA;
            at += std::int64_t(map.size());
            if (kind == IFF_PALETTE) {
                // Pixel values count from the map's first entry index.
                palette.assign(256 * 3, 0);
                for (int i = 0; i < mapLength && mapOrigin + i < 256; ++i)
                    mapEntry(&map[std::size_t(i * entryBytes)], entryBytes, &palette[std::size_t(3 * (mapOrigin + i))]);
            }
        }
        dataStart_ = at;
        raw_.resize(std::size_t(width_) * std::size_t(pixelBytes_));
        samples_ = kind == IFF_RGB && bits == 8 ? 3 : kind == IFF_RGBA ? 4 : bits == 5 ? 2 : 1;
        lineBytes = width_ * samples_;
        lines = height;
        record.width = width_;
        record.height = height;
        record.kind = kind;
        record.bitsPerSample = bits;
        record.compression = runLength_ ? IFF_RUN_LENGTH : IFF_UNCOMPRESSED;
        record.lineOrder = descriptor & 0x20 ? IFF_TOP_FIRST : IFF_BOTTOM_FIRST;
        restartAt(dataStart_);
        return IFF_OK;
    }

    int readLine(int line, std::uint8_t *out) override
    {
        if (runLength_)
            return SequentialImage::readLine(line, out);
        const std::int64_t bytes = std::int64_t(raw_.size());
        if (!stream->seek(dataStart_ + std::int64_t(line) * bytes) || !stream->readExact(raw_.data(), bytes))
            return IFF_BAD_DATA;
        convert(out);
        return IFF_OK;
    }

protected:
    // Packets of 1 to 128 pixels: a run of one pixel repeated, or that many
    // pixels as they are. A packet may go on into the next line.
    int decodeLine(std::uint8_t *out) override
    {
        const int pb = pixelBytes_;
        std::uint8_t *to = raw_.data();
        int x = 0;
        while (x < width_) {
            if (state.count == 0) {
                const int head = stream->get();
                if (head < 0)
                    return IFF_BAD_DATA;
                state.count = (head & 0x7F) + 1;
                state.extra = head & 0x80;
                if (state.extra && !stream->readExact(state.value, pb))
                    return IFF_BAD_DATA;
            }
            const int n = std::min(state.count, width_ - x);
            if (state.extra) {
                for (int i = 0; i < n; ++i)
                    std::memcpy(to + (x + i) * pb, state.value, std::size_t(pb));
            } else if (!stream->readExact(to + x * pb, std::int64_t(n) * pb)) {
                return IFF_BAD_DATA;
            }
            x += n;
            state.count -= n;
        }
        convert(out);
        return IFF_OK;
    }

private:
    void convert(std::uint8_t *out)
    {
        const int pb = pixelBytes_;
        if (rightToLeft_)
            for (int a = 0, b = width_ - 1; a < b; ++a, --b)
                std::swap_ranges(raw_.data() + a * pb, raw_.data() + (a + 1) * pb, raw_.data() + b * pb);
        const std::uint8_t *in = raw_.data();
        switch (samples_) {
        case 3:
        case 4:
            for (int x = 0; x < width_; ++x, in += pb, out += samples_) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                if (samples_ == 4)
                    out[3] = in[3];
            }
            break;
        case 1:
            if (grey16_) {
                for (int x = 0; x < width_; ++x)
                    out[x] = in[2 * x];
                break;
            }
            [[fallthrough]];
        default:
            std::memcpy(out, in, std::size_t(lineBytes));
        }
    }

    int width_ = 0, pixelBytes_ = 1, samples_ = 1;
    bool runLength_ = false, rightToLeft_ = false, grey16_ = false;
    std::int64_t dataStart_ = 0;
    std::vector<std::uint8_t> raw_; // one line of file pixels
};

} // namespace

const FormatLibrary &formatLibrary()
{
    static const FormatLibrary library {openImageOf<TgaImage>, nullptr};
    return library;
}
