// TIFF images through libtiff: grey (black or white is zero) and palette
// images of 1, 2, 4, 8 or 16 bits, and RGB of 8 or 16 bits with or without
// further samples, in strips or tiles, samples together or in planes, with
// any compression libtiff decodes (JPEG-compressed YCbCr comes out as RGB).
// 16-bit samples are delivered as 8-bit, 2-bit ones widened. RGB in planes
// is delivered as three planes of lines, plane k of row r at line
// k x height + r. Strips and rows of tiles are decoded whole and kept, one
// for each plane, so that reading plane after plane costs no decoding twice.
#include "formats/common/FormatLibrary.h"

#include <algorithm>
#include <cstring>

#include <tiffio.h>

namespace {

// This cap is passed to libtiff as the largest single allocation it may make while decoding.
constexpr tmsize_t MAX_ALLOCATION = tmsize_t(256) << 20;
// This is the largest block of decoded rows kept for one plane, and the largest single tile
// accepted.
constexpr std::int64_t MAX_BLOCK_BYTES = std::int64_t(64) << 20;

// libtiff reaches the file through the image's stream.
tmsize_t readProc(thandle_t h, void *buffer, tmsize_t size)
{
    // The handle is the ImageStream pointer given to TIFFClientOpenExt, and the stream's result is
    // passed back unchanged.
    return tmsize_t(static_cast<ImageStream *>(h)->read(buffer, std::int64_t(size)));
}
// Nothing is ever written: the file is opened with mode "rm", and mapProc below declines mapping.
tmsize_t writeProc(thandle_t, void *, tmsize_t) { return 0; }
toff_t seekProc(thandle_t h, toff_t offset, int whence)
{
    auto *s = static_cast<ImageStream *>(h);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->tell();
    else if (whence == SEEK_END)
        base = s->size();
    // Offsets are made absolute: at position 100, SEEK_CUR with offset 20 seeks to 120. A negative
    // tell or size gives toff_t(-1).
    const std::int64_t to = base + std::int64_t(offset);
    return base >= 0 && s->seek(to) ? toff_t(to) : toff_t(-1);
}
int closeProc(thandle_t) { return 0; }
// A stream whose size is unknown reports zero.
toff_t sizeProc(thandle_t h)
{
    const std::int64_t n = static_cast<ImageStream *>(h)->size();
    return n < 0 ? 0 : toff_t(n);
}
int mapProc(thandle_t, void **, toff_t *) { return 0; }
void unmapProc(thandle_t, void *, toff_t) {}
// Returning 1 marks libtiff's errors and warnings as handled, so its global handlers print
// nothing.
int quiet(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// How a stored row becomes a delivered line.
enum class Convert { Copy, Grey, TwoBitNibbles, Colour };

// Scales an n-bit sample to 0..255 by 255/(2^n − 1): 2-bit 2 becomes 170, 4-bit 15 becomes 255,
// and 16-bit 65535 becomes 255.
std::uint8_t widen(unsigned v, int bits)
{
    switch (bits) {
    case 1:
        return std::uint8_t(v * 255);
    case 2:
        return std::uint8_t(v * 85);
    case 4:
        return std::uint8_t(v * 17);
    case 16:
        return std::uint8_t(v / 257); // as ImageMagick narrows them

    default:
        return std::uint8_t(v);
    }
}

// openFile must succeed before readLine is called. The destructor closes the TIFF handle before
// the members are destroyed, so the stream outlives every libtiff call.
class TiffImage : public IffImage {
public:
    explicit TiffImage(std::unique_ptr<ImageStream> s) : stream_(std::move(s)) {}
    ~TiffImage() override
    {
        if (tif_)
            TIFFClose(tif_);
    }

    // Checks the image, chooses how stored rows become delivered lines, and fills `record`,
    // `lines`, `lineBytes` and, for bilevel or palette images, `palette`.
    int openFile(IffRecord &record)
    {
        TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
        if (!options)
            return IFF_NO_MEMORY;
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, MAX_ALLOCATION);
        TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
        tif_ = TIFFClientOpenExt("image", "rm", stream_.get(), readProc, writeProc, seekProc, closeProc, sizeProc,
                                 mapProc, unmapProc, options);
        // The options are used only by the open call, so they are freed straight after it.
        TIFFOpenOptionsFree(options);
        if (!tif_)
            return IFF_NOT_FORMAT;
        std::uint32_t width = 0, height = 0;
        std::uint16_t photometric = 0, bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
        std::uint16_t compression = COMPRESSION_NONE;
        // Height is capped at a third of INT_MAX so that 3 × height, the line count of RGB in
        // planes, still fits an int.
        if (!TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &height) ||
            !TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric) || width == 0 || height == 0 || width > 0x7FFFFFFF ||
            height > 0x7FFFFFFF / 3)
            return IFF_NOT_FORMAT;
        // Absent tags take libtiff's defaults, and where even that fails, the initial values above
        // stand.
        TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLEFORMAT, &format);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &compression);
        if (format != SAMPLEFORMAT_UINT || samples == 0 ||
            (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
            return IFF_UNSUPPORTED;
        // The colour mode is set before TIFFScanlineSize64 is called below, so the stored row size
        // counts decoded RGB samples.
        if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG && planar == PLANARCONFIG_CONTIG) {
            TIFFSetField(tif_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB); // libtiff converts
            photometric = PHOTOMETRIC_RGB;
        }
        width_ = int(width);
        height_ = int(height);
        bits_ = bits;
        // Planes matter only when a pixel has more than one sample; stride_ is how many samples of
        // one pixel sit side by side in a stored row.
        separate_ = planar == PLANARCONFIG_SEPARATE && samples > 1;
        stride_ = separate_ ? 1 : samples; // samples of one pixel in a stored row
        invert_ = photometric == PHOTOMETRIC_MINISWHITE;
        int kind = 0, delivered = 8;
        lines = height_;
        switch (photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
            // 1-bit grey is passed on packed. For white-is-zero images, Copy flips every bit, so a
            // stored 0 becomes index 1, white in this palette.
            if (bits == 1 && stride_ == 1) {
                kind = IFF_BILEVEL, delivered = 1, convert_ = Convert::Copy;
                palette = {0, 0, 0, 255, 255, 255};
            } else if (bits == 4 && stride_ == 1) {
                // 4-bit grey is passed two cells a byte. Inverting a byte flips both nibbles, so
                // 0x3A becomes 0xC5, each value v becoming 15 − v.
                kind = IFF_GREY, delivered = 4, convert_ = Convert::Copy;
            } else {
                // Every other grey image is delivered at 8 bits, widened from the first sample of
                // each pixel unless it is already one 8-bit sample.
                kind = IFF_GREY, convert_ = bits == 8 && stride_ == 1 ? Convert::Copy : Convert::Grey;
            }
            break;
        case PHOTOMETRIC_PALETTE: {
            if (samples != 1 || bits == 16)
                return IFF_UNSUPPORTED;
            std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
            if (!TIFFGetField(tif_, TIFFTAG_COLORMAP, &r, &g, &b))
                return IFF_NOT_FORMAT;
            // The map has 2, 4, 16 or 256 entries, since 16-bit palettes were refused above.
            const int n = 1 << bits;
            // Some writers store 8-bit values in the 16-bit map.
            bool eightBit = true;
            // A single entry of 256 or more in any channel makes the whole map count as 16-bit,
            // narrowed through widen.
            for (int i = 0; i < n; ++i)
                eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
            palette.resize(std::size_t(3 * n));
            for (int i = 0; i < n; ++i) {
                const std::uint16_t *channel[3] = {r, g, b};
                for (int k = 0; k < 3; ++k)
                    palette[std::size_t(3 * i + k)] = eightBit ? std::uint8_t(channel[k][i]) : widen(channel[k][i], 16);
            }
            kind = bits == 1 ? IFF_BILEVEL : IFF_PALETTE;
            // 2-bit indices go out as 4-bit nibbles, since only 1, 4 and 8 bits are delivered.
            delivered = bits == 1 ? 1 : bits == 8 ? 8 : 4;
            convert_ = bits == 2 ? Convert::TwoBitNibbles : Convert::Copy;
            break;
        }
        case PHOTOMETRIC_RGB:
            // RGB is read only at 8 or 16 bits, with at least three samples.
            if (samples < 3 || bits < 8)
                return IFF_UNSUPPORTED;
            // Each plane is a line of single samples, widened as grey; only the first three planes
            // are ever read, matching the three blocks kept.
            if (separate_) {
                kind = IFF_RGB_PLANES, convert_ = Convert::Grey;
                lines = 3 * height_;
            } else {
                kind = samples == 3 ? IFF_RGB : IFF_RGBA;
                colours_ = samples == 3 ? 3 : 4;
                // 8-bit pixels of three or four samples are copied as stored. Otherwise Colour
                // keeps the first colours_ samples of each pixel, so a five-sample pixel delivers
                // four.
                convert_ = bits == 8 && samples <= 4 ? Convert::Copy : Convert::Colour;
            }
            break;
        default:
            return IFF_UNSUPPORTED; // CMYK, CIE Lab and the like
        }
        const std::int64_t samplesOut = kind == IFF_RGB ? 3 : kind == IFF_RGBA ? 4 : 1;
        // Lines of several samples take one byte a sample; grey, palette and bilevel lines take
        // packedBytes of the width at the delivered depth.
        const std::int64_t out = samplesOut > 1 ? std::int64_t(width_) * samplesOut : packedBytes(width_, delivered);
        rowBytes_ = TIFFScanlineSize64(tif_);
        // A stored row must hold at least width × stride_ samples of bits_ each, so convert never
        // reads past it.
        if (out > MAX_LINE_BYTES || rowBytes_ <= 0 || rowBytes_ > MAX_LINE_BYTES ||
            rowBytes_ < packedBytes(std::int64_t(width_) * stride_, bits_))
            return IFF_UNSUPPORTED;
        lineBytes = int(out);
        const int error = planBlocks();
        if (error != IFF_OK)
            return error;
        record.width = width_;
        record.height = height_;
        record.kind = kind;
        record.bitsPerSample = delivered;
        // Any compression other than none is reported as IFF_RUN_LENGTH.
        record.compression = compression == COMPRESSION_NONE ? IFF_UNCOMPRESSED : IFF_RUN_LENGTH;
        record.lineOrder = IFF_TOP_FIRST;
        return IFF_OK;
    }

    int readLine(int line, std::uint8_t *out) override
    {
        const int plane = separate_ ? line / height_ : 0;
        const int row = separate_ ? line % height_ : line;
        const std::uint8_t *raw = nullptr;
        const int error = storedRow(plane, row, raw);
        if (error != IFF_OK)
            return error;
        convert(raw, out);
        return IFF_OK;
    }

private:
    // The rows last decoded for one plane, kept so that the rows next to them need no second
    // decoding.
    struct Block {
        int first = 0, count = 0; // rows held
        bool failed = false;      // the rows could not be decoded: each of them fails without trying again
        std::vector<std::uint8_t> bytes;
    };

    // Sets how many rows one cached block holds: a row of tiles for tiled images, a strip for
    // stripped ones, or zero to read a row at a time.
    int planBlocks()
    {
        if (TIFFIsTiled(tif_)) {
            std::uint32_t tileWidth = 0, tileLength = 0;
            TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth);
            TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tileLength);
            tileBytes_ = TIFFTileSize64(tif_);
            tileRowBytes_ = TIFFTileRowSize64(tif_);
            // Each tile must hold tileLength rows of tileRowBytes_, so the copy in storedRow stays
            // within tile_.
            if (tileWidth == 0 || tileLength == 0 || tileBytes_ <= 0 || tileRowBytes_ <= 0 ||
                tileBytes_ < std::int64_t(tileLength) * tileRowBytes_)
                return IFF_NOT_FORMAT;
            tileWidth_ = int(tileWidth);
            rowsPerBlock_ = int(std::min<std::uint32_t>(tileLength, std::uint32_t(height_)));
            // Tiled images have no row-at-a-time fallback, so a row of tiles too large to keep is
            // refused.
            if (std::int64_t(rowsPerBlock_) * rowBytes_ > MAX_BLOCK_BYTES || tileBytes_ > MAX_BLOCK_BYTES)
                return IFF_UNSUPPORTED;
            tile_.resize(std::size_t(tileBytes_));
            return IFF_OK;
        }
        std::uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // A missing or oversized rows-per-strip value is clamped to between 1 and the image's
        // height.
        rowsPerBlock_ = int(std::clamp<std::uint32_t>(rowsPerStrip, 1, std::uint32_t(height_)));
        // A strip too large to keep is read a row at a time.
        if (std::int64_t(rowsPerBlock_) * rowBytes_ > MAX_BLOCK_BYTES) {
            rowsPerBlock_ = 0;
            tile_.resize(std::size_t(rowBytes_));
        }
        return IFF_OK;
    }

    // The pointer returned stays valid until the next call for the same plane, or in row-at-a-time
    // mode until the next call of any kind.
    int storedRow(int plane, int row, const std::uint8_t *&raw)
    {
        if (rowsPerBlock_ == 0) {
            if (TIFFReadScanline(tif_, tile_.data(), std::uint32_t(row), std::uint16_t(plane)) < 0)
                return IFF_BAD_DATA;
            raw = tile_.data();
            return IFF_OK;
        }
        Block &b = blocks_[plane];
        if (row < b.first || row >= b.first + b.count) {
            // The block holding the row starts at a multiple of rowsPerBlock_: with 16 rows a
            // block and height 40, row 37 gives first 32 and count 8.
            const int first = row / rowsPerBlock_ * rowsPerBlock_;
            const int count = std::min(rowsPerBlock_, height_ - first);
            b.first = first;
            b.count = count;
            // Marking the block failed before decoding means any early return leaves it failed, so
            // later rows in its range give IFF_BAD_DATA without decoding again.
            b.failed = true; // until the block is whole
            const std::int64_t want = std::int64_t(count) * rowBytes_;
            // The buffer is always a full block, even for a shorter last block.
            b.bytes.resize(std::size_t(std::int64_t(rowsPerBlock_) * rowBytes_));
            if (tileWidth_ == 0) {
                const std::uint32_t strip = TIFFComputeStrip(tif_, std::uint32_t(first), std::uint16_t(plane));
                // A strip that decodes short counts as damaged.
                if (TIFFReadEncodedStrip(tif_, strip, b.bytes.data(), tmsize_t(want)) < tmsize_t(want))
                    return IFF_BAD_DATA;
            } else {
                // A row of tiles, each tile's rows laid into the block's rows.
                for (int x = 0, column = 0; x < width_; x += tileWidth_, ++column) {
                    const std::uint32_t tile =
                        TIFFComputeTile(tif_, std::uint32_t(x), std::uint32_t(first), 0, std::uint16_t(plane));
                    if (TIFFReadEncodedTile(tif_, tile, tile_.data(), tmsize_t(tileBytes_)) < 0)
                        return IFF_BAD_DATA;
                    // Each tile's rows start at its column's offset in the block row; the last
                    // tile is clipped to what remains. With rowBytes 300 and tiles of 128 bytes a
                    // row, the tiles land at 0, 128 and 256, and the last copies 44 bytes.
                    const std::int64_t at = std::int64_t(column) * tileRowBytes_;
                    const std::int64_t n = std::min(tileRowBytes_, rowBytes_ - at);
                    for (int r = 0; r < count && n > 0; ++r)
                        std::memcpy(b.bytes.data() + r * rowBytes_ + at, tile_.data() + r * tileRowBytes_,
                                    std::size_t(n));
                }
            }
            b.failed = false;
        } else if (b.failed) {
            return IFF_BAD_DATA;
        }
        raw = b.bytes.data() + std::int64_t(row - b.first) * rowBytes_;
        return IFF_OK;
    }

    // `index` counts samples from the start of the stored row. Samples below 8 bits are packed
    // most significant first: 2-bit sample 5 is bits 4–5 of byte 1, counted from the top.
    unsigned sample(const std::uint8_t *raw, std::int64_t index) const
    {
        switch (bits_) {
        case 16: {
            std::uint16_t v;
            std::memcpy(&v, raw + 2 * index, 2); // libtiff gives the machine's byte order
            return v;
        }
        case 8:
            return raw[index];
        default: {
            const std::int64_t bit = index * bits_;
            return (raw[bit / 8] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
        }
        }
    }

    void convert(const std::uint8_t *raw, std::uint8_t *out) const
    {
        switch (convert_) {
        case Convert::Copy:
            // For the packed 1- and 4-bit cases, inverting whole bytes inverts every value at
            // once.
            std::memcpy(out, raw, std::size_t(lineBytes));
            if (invert_)
                for (int i = 0; i < lineBytes; ++i)
                    out[i] = std::uint8_t(~out[i]);
            break;
        case Convert::Grey:
            for (int x = 0; x < width_; ++x) {
                // Only the first sample of each pixel is read, since `stride_` skips the rest.
                const std::uint8_t v = widen(sample(raw, std::int64_t(x) * stride_), bits_);
                out[x] = invert_ ? std::uint8_t(255 - v) : v;
            }
            break;
        case Convert::TwoBitNibbles:
            std::memset(out, 0, std::size_t(lineBytes));
            for (int x = 0; x < width_; ++x)
                out[x / 2] |= std::uint8_t(x % 2 ? sample(raw, x) : sample(raw, x) << 4);
            break;
        case Convert::Colour:
            // The sample index skips each pixel's samples beyond colours_, so extra samples are
            // dropped.
            for (int x = 0; x < width_; ++x)
                for (int k = 0; k < colours_; ++k)
                    out[x * colours_ + k] = widen(sample(raw, std::int64_t(x) * stride_ + k), bits_);
            break;
        }
    }

    std::unique_ptr<ImageStream> stream_;
    TIFF *tif_ = nullptr;
    int width_ = 0, height_ = 0, bits_ = 8, stride_ = 1, colours_ = 3;
    bool separate_ = false, invert_ = false;
    Convert convert_ = Convert::Copy;
    std::int64_t rowBytes_ = 0; // a stored row of one plane
    int rowsPerBlock_ = 0;      // 0: one row at a time
    int tileWidth_ = 0;         // 0: strips
    std::int64_t tileBytes_ = 0, tileRowBytes_ = 0;
    Block blocks_[3];
    std::vector<std::uint8_t> tile_; // one tile, or one row read alone
};

} // namespace

const FormatLibrary &formatLibrary()
{
    // A function-local static, built on the first call and shared by every later one.
    static const FormatLibrary library {openImageOf<TiffImage>, nullptr};
    return library;
}
