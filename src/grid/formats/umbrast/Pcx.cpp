// PCX images (ZSoft Paintbrush), read and written; and multi-page files
// (a table of page offsets before the pages).
//
// Read: one plane of 1, 2, 4 or 8 bits; two to four planes of one bit (an
// index of that many bits, delivered as 4-bit pixels); three or four planes
// of 8 bits (red, green, blue and a fourth sample). Lines are run-length
// coded; a run may go on from one line into the next. Written: 1-bit,
// 8-bit grey or palette, and 24 or 32-bit colour.
#include "formats/common/FormatLibrary.h"

#include <algorithm>
#include <cstring>

namespace {

// The header has a fixed size, and a page's pixel data begins right after it.
constexpr int HEADER_BYTES = 128;
// A first 32-bit little-endian word equal to this marks a multi-page file, with a table of page
// offsets following it.
constexpr std::uint32_t MULTI_PAGE_MAGIC = 0x3ADE68B1;
constexpr int MAX_PAGES = 1023;
constexpr int VGA_PALETTE_BYTES = 769; // a marker byte and 256 entries at the end of the page
constexpr std::uint8_t VGA_PALETTE_MARKER = 0x0C;

// Header fields as parsed. The EGA palette holds 16 entries of three bytes.
struct PcxHeader {
    int version = 0, encoding = 0, bitsPerPlane = 0, planes = 0;
    int width = 0, height = 0, bytesPerLine = 0;
    int hdpi = 0, vdpi = 0;
    std::uint8_t egaPalette[48] = {};
};

// Refuses a file whose first byte is not 10 or whose encoding is neither 0 (raw) nor 1
// (run-length). Sizes come from inclusive bounds: xmin 0 and xmax 639 give width 640.
bool parseHeader(const std::uint8_t *h, PcxHeader &out)
{
    if (h[0] != 10 || (h[2] != 0 && h[2] != 1))
        return false;
    const int xmin = int(le16(h + 4)), ymin = int(le16(h + 6)), xmax = int(le16(h + 8)), ymax = int(le16(h + 10));
    // The bounds are unsigned 16-bit, so any accepted width and height lie between 1 and 65536.
    if (xmax < xmin || ymax < ymin)
        return false;
    out.version = h[1];
    out.encoding = h[2];
    out.bitsPerPlane = h[3];
    out.width = xmax - xmin + 1;
    out.height = ymax - ymin + 1;
    out.hdpi = int(le16(h + 12));
    out.vdpi = int(le16(h + 14));
    std::memcpy(out.egaPalette, h + 16, 48);
    out.planes = h[65];
    out.bytesPerLine = int(le16(h + 66));
    return true;
}

// How a page's planes become a delivered line.
enum class Layout { Bits, PlanesToNibbles, TwoBitToNibbles, Nibbles, Bytes, Interleave };

// Pages are decoded line by line through SequentialImage. Choosing a page reparses its header,
// rebuilds the line layout and restarts decoding after that header.
class PcxImage : public SequentialImage {
public:
    explicit PcxImage(std::unique_ptr<ImageStream> s) : SequentialImage(std::move(s)) {}

    // Reads the page table (when there is one) and opens the first page. The
    // record is kept: choosing another page fills it again.
    int openFile(IffRecord &record)
    {
        // The caller's record is written again whenever another page is selected, so it must
        // outlive this image.
        record_ = &record;
        std::uint8_t head[4];
        if (!stream->readExact(head, 4))
            return IFF_NOT_FORMAT;
        // The end of the last page.
        fileSize_ = stream->size();
        if (le32(head) == MULTI_PAGE_MAGIC) {
            // The table ends at a zero entry, a short read, or after MAX_PAGES + 1 words. Entries
            // past MAX_PAGES are read but dropped, so at most 1023 pages are kept.
            for (int i = 0; i < MAX_PAGES + 1; ++i) {
                std::uint8_t word[4];
                if (!stream->readExact(word, 4))
                    break;
                const std::uint32_t at = le32(word);
                if (at == 0)
                    break;
                if (i < MAX_PAGES)
                    pages_.push_back(at);
            }
            if (pages_.empty())
                return IFF_NOT_FORMAT;
        } else {
            // A plain file is a single page at offset 0.
            pages_.push_back(0);
        }
        return selectPage(0);
    }

    int selectPage(int page)
    {
        if (page < 0 || page >= int(pages_.size()))
            return IFF_BAD_LINE;
        const int error = loadPage(page);
        // A damaged page leaves the one selected before it readable.
        if (error != IFF_OK && page != page_ && page_ >= 0)
            loadPage(page_);
        return error;
    }

    // Resolution is given as two 16-bit values, horizontal then vertical; the page count as a
    // 32-bit integer.
    int control(int code, int value, void *out) override
    {
        switch (code) {
        case IFF_RESOLUTION: {
            if (!out)
                return IFF_UNSUPPORTED;
            const std::uint16_t dpi[2] = {std::uint16_t(header_.hdpi), std::uint16_t(header_.vdpi)};
            std::memcpy(out, dpi, sizeof dpi);
            return IFF_OK;
        }
        case IFF_PAGE_COUNT: {
            if (!out)
                return IFF_UNSUPPORTED;
            const std::int32_t n = std::int32_t(pages_.size());
            std::memcpy(out, &n, sizeof n);
            return IFF_OK;
        }
        case IFF_PAGE_SELECT:
            return selectPage(value);
        default:
            return IFF_UNSUPPORTED;
        }
    }

protected:
    // A stored line is every plane's bytesPerLine bytes, one plane after another. A byte with both
    // top bits set gives a count in its low six bits, followed by the value byte; any other byte
    // is a literal. A run that passes the line's end is kept in state.count for the next line.
    // Example: 10 bytes, at = 8, run of 5 fills 2 and carries 3.
    int decodeLine(std::uint8_t *out) override
    {
        std::uint8_t *raw = scanline_.data();
        const std::size_t total = scanline_.size();
        if (header_.encoding == 0) {
            if (!stream->readExact(raw, std::int64_t(total)))
                return IFF_BAD_DATA;
        } else {
            std::size_t at = 0;
            while (at < total) {
                if (state.count > 0) {
                    // A run, perhaps begun on the line before.
                    const std::size_t n = std::min<std::size_t>(std::size_t(state.count), total - at);
                    std::memset(raw + at, state.value[0], n);
                    at += n;
                    state.count -= int(n);
                    continue;
                }
                const int b = stream->get();
                if (b < 0)
                    return IFF_BAD_DATA;
                if ((b & 0xC0) == 0xC0) {
                    const int v = stream->get();
                    if (v < 0)
                        return IFF_BAD_DATA;
                    // A count of 0 (code 0xC0) consumes its value byte and writes nothing.
                    state.count = b & 0x3F;
                    state.value[0] = std::uint8_t(v);
                } else {
                    raw[at++] = std::uint8_t(b);
                }
            }
        }
        convert(raw, out);
        return IFF_OK;
    }

private:
    // Example: pages at 128, 5000 and 2000 give the page at 128 an end at 2000. That end is where
    // setUp looks for the VGA palette.
    int loadPage(int page)
    {
        const std::int64_t start = pages_[std::size_t(page)];
        // A page ends where the next one that lies beyond it begins.
        std::int64_t end = fileSize_;
        for (std::uint32_t other : pages_)
            if (other > start && other < end)
                end = other;
        std::uint8_t h[HEADER_BYTES];
        PcxHeader header;
        if (!stream->seek(start) || !stream->readExact(h, HEADER_BYTES) || !parseHeader(h, header))
            return IFF_NOT_FORMAT;
        // setUp may already have cleared the palette before failing. Because of that, selectPage
        // loads the previous page again.
        const int error = setUp(header, start, end);
        if (error != IFF_OK)
            return error;
        header_ = header;
        page_ = page;
        restartAt(start + HEADER_BYTES);
        return IFF_OK;
    }

    // Picks a layout from bits per plane and plane count. bytesPerLine must hold one plane's
    // packed pixels.
    int setUp(const PcxHeader &h, std::int64_t start, std::int64_t end)
    {
        const int bits = h.bitsPerPlane, planes = h.planes, width = h.width;
        if (h.bytesPerLine < packedBytes(width, bits) || planes < 1)
            return IFF_NOT_FORMAT;
        int kind = 0, deliveredBits = 0;
        palette.clear();
        if (bits == 1 && planes == 1) {
            layout_ = Layout::Bits;
            kind = IFF_BILEVEL;
            deliveredBits = 1;
            // Writers often leave the header palette empty: then 0 is black, 1 white.
            if (std::memcmp(h.egaPalette, h.egaPalette + 3, 3) == 0)
                palette = {0, 0, 0, 255, 255, 255};
            else
                palette.assign(h.egaPalette, h.egaPalette + 6);
        } else if ((bits == 1 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1)) {
            layout_ = bits == 1 ? Layout::PlanesToNibbles : bits == 2 ? Layout::TwoBitToNibbles : Layout::Nibbles;
            kind = IFF_PALETTE;
            deliveredBits = 4;
            palette.assign(h.egaPalette, h.egaPalette + 48);
        } else if (bits == 8 && planes == 1) {
            layout_ = Layout::Bytes;
            deliveredBits = 8;
            kind = IFF_GREY;
            std::uint8_t vga[VGA_PALETTE_BYTES];
            // The page must be long enough for the header and the 769-byte block, and that block
            // must start with the marker. Otherwise the 8-bit image is delivered as grey.
            if (end - start >= HEADER_BYTES + VGA_PALETTE_BYTES && stream->seek(end - VGA_PALETTE_BYTES) &&
                stream->readExact(vga, VGA_PALETTE_BYTES) && vga[0] == VGA_PALETTE_MARKER) {
                kind = IFF_PALETTE;
                palette.assign(vga + 1, vga + VGA_PALETTE_BYTES);
            }
        } else if (bits == 8 && (planes == 3 || planes == 4)) {
            layout_ = Layout::Interleave;
            kind = planes == 3 ? IFF_RGB : IFF_RGBA;
            deliveredBits = 8;
        } else {
            return IFF_UNSUPPORTED;
        }
        // Example: 3 planes of 8 bits at width 100 give 300 bytes, red, green and blue per pixel.
        lineBytes =
            int(layout_ == Layout::Interleave ? std::int64_t(width) * planes : packedBytes(width, deliveredBits));
        lines = h.height;
        // Holds the stored bytes with their padding; convert reads only the pixel part.
        scanline_.assign(std::size_t(planes) * std::size_t(h.bytesPerLine), 0);
        record_->width = width;
        record_->height = h.height;
        record_->kind = kind;
        record_->bitsPerSample = deliveredBits;
        record_->compression = IFF_RUN_LENGTH;
        record_->lineOrder = IFF_TOP_FIRST;
        return IFF_OK;
    }

    void convert(const std::uint8_t *raw, std::uint8_t *out) const
    {
        const int width = header_.width, bpl = header_.bytesPerLine, planes = header_.planes;
        switch (layout_) {
        case Layout::Bits:
        case Layout::Nibbles:
        case Layout::Bytes:
            std::memcpy(out, raw, std::size_t(lineBytes));
            break;
        case Layout::PlanesToNibbles:
            std::memset(out, 0, std::size_t(lineBytes));
            for (int x = 0; x < width; ++x) {
                int index = 0;
                for (int p = 0; p < planes; ++p)
                    index |= ((raw[p * bpl + x / 8] >> (7 - x % 8)) & 1) << p;
                // Even pixels fill the high nibble.
                out[x / 2] |= std::uint8_t(x % 2 ? index : index << 4);
            }
            break;
        case Layout::TwoBitToNibbles:
            std::memset(out, 0, std::size_t(lineBytes));
            for (int x = 0; x < width; ++x) {
                // Four pixels a byte, top bits first. Example: x = 5 reads byte 1 at shift 4.
                const int index = (raw[x / 4] >> (6 - 2 * (x % 4))) & 3;
                out[x / 2] |= std::uint8_t(x % 2 ? index : index << 4);
            }
            break;
        case Layout::Interleave:
            for (int x = 0; x < width; ++x)
                for (int p = 0; p < planes; ++p)
                    out[x * planes + p] = raw[p * bpl + x];
            break;
        }
    }

    // Not owned. It points to the record given to openFile.
    IffRecord *record_ = nullptr;
    PcxHeader header_;
    Layout layout_ = Layout::Bytes;
    std::vector<std::uint32_t> pages_;
    // -1 until a page has loaded.
    int page_ = -1;
    std::int64_t fileSize_ = -1;
    std::vector<std::uint8_t> scanline_; // one line as stored: every plane's bytes
};

// The layouts a PCX file is written in: planes and bits a plane for a
// record's kind and bits, or false.
bool writtenLayout(const IffRecord &record, int &planes, int &bitsPerPlane)
{
    // RGB takes three planes, RGBA four, and everything else one. Only bilevel images use 1 bit a
    // plane. Sizes are limited to 1..65535 because the header stores width - 1 and height - 1 in
    // 16 bits.
    const int kind = record.kind, bits = record.bitsPerSample;
    planes = kind == IFF_RGB ? 3 : kind == IFF_RGBA ? 4 : 1;
    bitsPerPlane = kind == IFF_BILEVEL ? 1 : 8;
    const bool known = (kind == IFF_BILEVEL && bits == 1) || ((kind == IFF_GREY || kind == IFF_PALETTE) && bits == 8) ||
                       ((kind == IFF_RGB || kind == IFF_RGBA) && bits == 8);
    const auto usable = [](int n) { return n > 0 && n <= 65535; };
    return known && usable(record.width) && usable(record.height);
}

// Tells whether a record can be written as PCX.
bool writesPcx(const IffRecord &record)
{
    int planes = 0, bits = 0;
    return writtenLayout(record, planes, bits);
}

// A PCX file being written: the header first, every line run-length coded
// plane by plane, then for one 8-bit plane the palette.
class PcxWriter : public IffImage {
public:
    // The record is kept by reference, so it must outlive the writer.
    PcxWriter(std::unique_ptr<ImageStream> s, const IffRecord &record) : stream_(std::move(s)), record_(record) {}

    // Writes the header: version 5, run-length coded, origin 0,0 and 72 dpi. The palette-info
    // field is 2 for grey and 1 otherwise. For one 8-bit plane the VGA palette starts as a grey
    // ramp, with entry i = (i, i, i).
    int start()
    {
        const int kind = record_.kind;
        if (!writtenLayout(record_, planes_, bitsPerPlane_))
            return IFF_UNSUPPORTED;
        const int width = width_ = record_.width;
        lines = record_.height;
        lineBytes = int(planes_ > 1 ? std::int64_t(width) * planes_ : packedBytes(width, bitsPerPlane_));
        // Example: width 13 at 1 bit packs to 2 bytes and stays 2; width 3 at 8 bits packs to 3
        // and is rounded up to 4.
        bytesPerLine_ = int((packedBytes(width, bitsPerPlane_) + 1) & ~std::int64_t(1)); // even, as readers expect
        // Example: width 65535 at 8 bits rounds to 65536 and is refused.
        if (bytesPerLine_ > 0xFFFF)
            return IFF_BAD_DIMENSIONS;
        if (planes_ == 1 && bitsPerPlane_ == 8) {
            vgaPalette_.resize(768);
            for (int i = 0; i < 256; ++i)
                std::memset(&vgaPalette_[std::size_t(3 * i)], i, 3);
        }
        std::uint8_t h[HEADER_BYTES] = {};
        h[0] = 10;
        h[1] = 5;
        h[2] = 1;
        h[3] = std::uint8_t(bitsPerPlane_);
        put16(h + 8, width - 1);
        put16(h + 10, lines - 1);
        put16(h + 12, 72);
        put16(h + 14, 72);
        if (bitsPerPlane_ == 1)
            std::memset(h + 19, 255, 3); // entry 1 white
        h[65] = std::uint8_t(planes_);
        put16(h + 66, bytesPerLine_);
        put16(h + 68, kind == IFF_GREY ? 2 : 1);
        return stream_->write(h, HEADER_BYTES) ? IFF_OK : IFF_WRITE_FAILED;
    }

    // Each plane is zero-padded to bytesPerLine_ and coded on its own, so no run crosses a plane
    // or a line. Interleaved samples are split into planes.
    int writeLine(const std::uint8_t *in) override
    {
        plane_.assign(std::size_t(bytesPerLine_), 0);
        for (int p = 0; p < planes_; ++p) {
            if (planes_ == 1)
                std::memcpy(plane_.data(), in, std::size_t(lineBytes));
            else
                for (int x = 0; x < width_; ++x)
                    plane_[std::size_t(x)] = in[x * planes_ + p];
            if (!encode(plane_))
                return IFF_WRITE_FAILED;
        }
        ++written_;
        return IFF_OK;
    }

    // Accepted only for one 8-bit plane, before any line is written, with 1 to 256 entries of
    // three bytes. Entries not given keep the grey ramp.
    int control(int code, int value, void *out) override
    {
        if (code != IFF_PALETTE_SET || vgaPalette_.empty() || written_ > 0 || !out || value < 1 || value > 256)
            return IFF_UNSUPPORTED;
        std::memcpy(vgaPalette_.data(), out, std::size_t(3 * value));
        return IFF_OK;
    }

    int finish() override
    {
        // Lines never written are written blank, so the file stays whole.
        std::vector<std::uint8_t> blank(std::size_t(lineBytes), 0);
        bool ok = true;
        while (ok && written_ < lines)
            ok = writeLine(blank.data()) == IFF_OK;
        if (ok && !vgaPalette_.empty())
            ok = stream_->put(VGA_PALETTE_MARKER) && stream_->write(vgaPalette_.data(), 768);
        // The stream is closed even after a failure.
        ok = stream_->close() && ok;
        return ok ? IFF_OK : IFF_WRITE_FAILED;
    }

    // A writer cannot read lines back.
    int readLine(int, std::uint8_t *) override { return IFF_UNSUPPORTED; }

private:
    // Little-endian 16 bits.
    static void put16(std::uint8_t *p, int v)
    {
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
    }

    // Runs of up to 63 equal bytes; a single byte with both top bits set
    // must be written as a run of one.
    bool encode(const std::vector<std::uint8_t> &bytes)
    {
        coded_.clear();
        for (std::size_t i = 0; i < bytes.size();) {
            std::size_t run = 1;
            // A count above 63 would not fit the six low bits.
            while (i + run < bytes.size() && run < 63 && bytes[i + run] == bytes[i])
                ++run;
            if (run > 1 || (bytes[i] & 0xC0) == 0xC0)
                coded_.push_back(std::uint8_t(0xC0 | run));
            coded_.push_back(bytes[i]);
            i += run;
        }
        return stream_->write(coded_.data(), std::int64_t(coded_.size()));
    }

    std::unique_ptr<ImageStream> stream_;
    const IffRecord &record_;
    int width_ = 0, bitsPerPlane_ = 8, planes_ = 1, bytesPerLine_ = 0, written_ = 0;
    std::vector<std::uint8_t> vgaPalette_, plane_, coded_;
};

// Create mode writes the header at once; if that fails, null is returned and the error is set.
// Other modes open a reader.
std::unique_ptr<IffImage> openPcx(std::unique_ptr<ImageStream> stream, int mode, IffRecord &record, int &error)
{
    if (mode == IFF_CREATE) {
        auto writer = std::make_unique<PcxWriter>(std::move(stream), record);
        error = writer->start();
        return error == IFF_OK ? std::move(writer) : nullptr;
    }
    return openImageOf<PcxImage>(std::move(stream), mode, record, error);
}

} // namespace

// The library both opens PCX files and tells which records it can write.
const FormatLibrary &formatLibrary()
{
    static const FormatLibrary library {openPcx, writesPcx};
    return library;
}
