// Delivering the rows of a draw: the line functions, chosen at open from the
// file's line order, the image kind and its bits per sample.
#include "rostevin/RostevinState.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kinds(std::initializer_list<int> list)
{
    unsigned mask = 0;
    for (int k : list)
        mask |= 1u << k;
    return mask;
}

const struct {
    int lineOrder;
    unsigned kindMask;
    int minBits, maxBits;
    bool onlyEnds; // only the two ends of the range
    LineFunction function;
    // clang-format off
} LINE_FUNCTIONS[] = {
    {IFF_TOP_FIRST, kinds({IFF_BILEVEL}), 1, 1, false, {Reading::Sequential, Conversion::Bits, 1}},
    {IFF_TOP_FIRST, kinds({IFF_GREY, IFF_PALETTE}), 4, 4, false, {Reading::Sequential, Conversion::Nibbles, 1}},
    {IFF_TOP_FIRST, kinds({IFF_GREY, IFF_PALETTE}), 5, 8, false, {Reading::Sequential, Conversion::Bytes, 1}},
    {IFF_TOP_FIRST, kinds({IFF_RGB}), 5, 5, false, {Reading::Sequential, Conversion::Rgb555, 4}},
    {IFF_TOP_FIRST, kinds({IFF_RGB}), 8, 8, false, {Reading::Sequential, Conversion::Rgb, 3}},
    {IFF_TOP_FIRST, kinds({IFF_RGBA}), 8, 8, false, {Reading::Sequential, Conversion::FourToThree, 4}},
    {IFF_TOP_FIRST, kinds({IFF_RGB_PLANES, IFF_RGB_PLANES_OTHER}), 8, 8, false,
     {Reading::Sequential, Conversion::ThreePlanes, 1}},
    {IFF_BOTTOM_FIRST, kinds({IFF_BILEVEL}), 1, 1, false, {Reading::Strips, Conversion::Bits, 1}},
    {IFF_BOTTOM_FIRST, kinds({IFF_GREY, IFF_PALETTE}), 4, 4, false, {Reading::Strips, Conversion::Nibbles, 1}},
    {IFF_BOTTOM_FIRST, kinds({IFF_GREY, IFF_PALETTE}), 5, 8, true, {Reading::Strips, Conversion::Bytes, 1}},
    {IFF_BOTTOM_FIRST, kinds({IFF_RGB}), 5, 5, false, {Reading::Strips, Conversion::Rgb555, 4}},
    {IFF_BOTTOM_FIRST, kinds({IFF_RGB}), 8, 8, false, {Reading::Strips, Conversion::Rgb, 3}},
    {IFF_BOTTOM_FIRST, kinds({IFF_RGBA}), 8, 8, false, {Reading::Strips, Conversion::FourToThree, 4}},
    {IFF_INTERLACED, kinds({IFF_GREY, IFF_PALETTE}), 4, 4, false, {Reading::Interlaced, Conversion::Nibbles, 1}},
    {IFF_INTERLACED, kinds({IFF_GREY, IFF_PALETTE}), 5, 8, false, {Reading::Interlaced, Conversion::Bytes, 1}},
};
// clang-format on

// Columns left to right - 1 of a library line into an output row.
void convertColumns(const RostevinState &st, const std::uint8_t *line, std::uint8_t *to)
{
    const int left = st.left, right = st.right;
    switch (st.line.conversion) {
    case Conversion::Bits:
        // Whole bytes from the one holding the left column; the row's bit
        // offset says where in its first byte the rectangle begins.
        std::memcpy(to, line + left / 8, std::size_t(st.rowBytes));
        break;
    case Conversion::Bytes:
        std::memcpy(to, line + left, std::size_t(right - left));
        break;
    case Conversion::Rgb:
        std::memcpy(to, line + 3 * std::size_t(left), 3 * std::size_t(right - left));
        break;
    case Conversion::Nibbles:
        for (int c = left; c < right; ++c)
            *to++ = c % 2 ? line[c / 2] & 15 : line[c / 2] >> 4;
        break;
    case Conversion::Rgb555:
        for (int c = left; c < right; ++c, to += 3) {
            const int lo = line[2 * c], hi = line[2 * c + 1];
            to[0] = std::uint8_t(((hi >> 2) & 31) * 8);
            to[1] = std::uint8_t((((hi & 3) << 3) | (lo >> 5)) * 8);
            to[2] = std::uint8_t((lo & 31) * 8);
        }
        break;
    case Conversion::FourToThree:
        for (int c = left; c < right; ++c, to += 3)
            std::memcpy(to, line + 4 * std::size_t(c), 3);
        break;
    case Conversion::ThreePlanes:
        break; // assembled by the sequential reading, plane by plane
    }
}

int bitOffsetOf(const RostevinState &st) { return st.line.conversion == Conversion::Bits ? st.left % 8 : 0; }

bool readLine(RostevinState &st, int fileLine, bool seek)
{
    const LoaderBinding *f = loader();
    if (seek && f->HifflSeek(&st.iff, fileLine) != IFF_OK)
        return false;
    return f->HifflRead(&st.iff, st.lineBuffer, 1) == IFF_OK;
}

bool sequential(RostevinState &st, int row, std::uint8_t *&line)
{
    const int left = st.left;
    if (st.line.conversion == Conversion::ThreePlanes) {
        // Plane k of the row is line k x height + row.
        for (int k = 0; k < 3; ++k) {
            if (!readLine(st, k * st.iff.height + row, true))
                return false;
            for (int c = left; c < st.right; ++c)
                st.output[3 * (c - left) + k] = st.lineBuffer[c];
        }
        line = st.output;
        return true;
    }
    if (!readLine(st, row, row != st.lastRow + 1))
        return false;
    switch (st.line.conversion) {
    case Conversion::Bits:
        line = st.lineBuffer + left / 8;
        break;
    case Conversion::Bytes:
        line = st.lineBuffer + left;
        break;
    case Conversion::Rgb:
        line = st.lineBuffer + 3 * std::size_t(left);
        break;
    default:
        convertColumns(st, st.lineBuffer, st.output);
        line = st.output;
    }
    return true;
}

bool inStrip(const RostevinState &st, int row)
{
    return st.strip && row >= st.firstRow && row - st.firstRow < st.rowsPerStrip;
}

// A strip's rows from the bytes they need and the rows the draw spans.
int stripRows(const RostevinState &st)
{
    const std::int64_t byRoom = MAX_STRIP_BYTES / std::max<std::int64_t>(st.rowBytes, 1);
    return int(std::clamp<std::int64_t>(std::min<std::int64_t>(byRoom, st.bottom - st.top), 1, INT_MAX));
}

bool allocateStrip(RostevinState &st)
{
    st.strip = static_cast<std::uint8_t *>(
        std::malloc(std::size_t(st.rowsPerStrip) * std::size_t(std::max<std::int64_t>(st.rowBytes, 1))));
    return st.strip != nullptr;
}

// Reads file line `fileLine` into strip slot `slot`, unless a line at or
// before it has failed; false when it is not there.
bool readIntoSlot(RostevinState &st, int fileLine, int slot, bool seek)
{
    if (fileLine >= st.failedLine)
        return false;
    if (!readLine(st, fileLine, seek)) {
        st.failedLine = fileLine;
        return false;
    }
    convertColumns(st, st.lineBuffer, st.strip + std::size_t(slot) * std::size_t(st.rowBytes));
    return true;
}

// Bottom row first: file line L holds row height - 1 - L. A strip is read
// from its lowest row upward, so the file is read forward; a later strip
// goes back in the same open image, whose library keeps its place.
bool strips(RostevinState &st, int row)
{
    const int height = st.iff.height;
    if (!st.strip) {
        st.rowsPerStrip = stripRows(st);
        if (st.rowsPerStrip < st.s)
            st.rowsPerStrip = 1; // rows far apart: a strip of one
        if (!allocateStrip(st))
            return false;
    }
    // The strip holds the asked row, from the first strip on: a draw need
    // not begin at its top row.
    st.startLine = std::max(height - st.rowsPerStrip - row, 0);
    st.firstRow = height - st.startLine - st.rowsPerStrip;
    const LoaderBinding *f = loader();
    if (st.startLine < st.failedLine && f->HifflSeek(&st.iff, st.startLine) != IFF_OK) {
        st.firstRow = INT_MAX;
        return false;
    }
    // Rows whose lines fail stay unread; the rows before them are kept.
    for (int k = st.rowsPerStrip - 1; k >= 0; --k)
        if (!readIntoSlot(st, st.startLine + st.rowsPerStrip - 1 - k, k, false))
            break;
    return true;
}

// Interlaced: a strip's rows are read in the order the file holds them.
bool interlaced(RostevinState &st, int row)
{
    const int height = st.iff.height;
    if (!st.strip) {
        st.rowsPerStrip = stripRows(st);
        st.order = static_cast<SlotLine *>(std::malloc(sizeof(SlotLine) * std::size_t(st.rowsPerStrip)));
        if (!st.order || !allocateStrip(st)) {
            std::free(st.order);
            st.order = nullptr;
            return false;
        }
    }
    st.firstRow = row + st.rowsPerStrip < height ? row : height - st.rowsPerStrip;
    const int n = st.rowsPerStrip;
    for (int i = 0; i < n; ++i)
        st.order[i] = SlotLine {i, interlacedFileLine(st.firstRow + i, height)};
    std::sort(st.order, st.order + n, [](const SlotLine &a, const SlotLine &b) { return a.fileLine < b.fileLine; });
    for (int i = 0; i < n; ++i)
        if (!readIntoSlot(st, st.order[i].fileLine, st.order[i].slot, true))
            break;
    return true;
}

// The file line of a row of a strip reading.
int fileLineOf(const RostevinState &st, int row)
{
    return st.line.reading == Reading::Interlaced ? interlacedFileLine(row, st.iff.height) : st.iff.height - 1 - row;
}

} // namespace

int interlacedFileLine(int row, int height)
{
    const int pass1 = (height + 7) / 8, pass2 = (height + 3) / 8, pass3 = (height + 1) / 4;
    if (row % 8 == 0)
        return row / 8;
    if (row % 8 == 4)
        return pass1 + row / 8;
    if (row % 4 == 2)
        return pass1 + pass2 + row / 4;
    return pass1 + pass2 + pass3 + row / 2;
}

bool chooseLineFunction(RostevinState &st)
{
    const IffRecord &r = st.iff;
    const int order = r.lineOrder == IFF_BOTTOM_FIRST || r.lineOrder == IFF_INTERLACED ? r.lineOrder : IFF_TOP_FIRST;
    for (const auto &e : LINE_FUNCTIONS) {
        if (e.lineOrder != order || r.kind < 0 || r.kind > 31 || !(e.kindMask & (1u << r.kind)))
            continue;
        const int bits = r.bitsPerSample;
        if (bits < e.minBits || bits > e.maxBits || (e.onlyEnds && bits != e.minBits && bits != e.maxBits))
            continue;
        st.line = e.function;
        return true;
    }
    return false;
}

bool deliverLine(RostevinState &st, int row, std::uint8_t *&line, std::int16_t &bitOffset)
{
    bitOffset = 0;
    switch (st.line.reading) {
    case Reading::Sequential:
        if (!sequential(st, row, line))
            return false;
        bitOffset = std::int16_t(bitOffsetOf(st));
        return true;
    case Reading::Strips:
        if (!inStrip(st, row) && !strips(st, row))
            return false;
        bitOffset = std::int16_t(bitOffsetOf(st));
        break;
    case Reading::Interlaced:
        if (!inStrip(st, row) && !interlaced(st, row))
            return false;
        break;
    }
    if (fileLineOf(st, row) >= st.failedLine)
        return false;
    line = st.strip + std::size_t(row - st.firstRow) * std::size_t(st.rowBytes);
    return true;
}

void releaseDraw(RostevinState &st)
{
    std::free(st.lineBuffer);
    std::free(st.output);
    std::free(st.strip);
    std::free(st.order);
    st.lineBuffer = st.output = st.strip = nullptr;
    st.order = nullptr;
    st.lineBufferBytes = st.rowBytes = 0;
    st.lastRow = -1;
    st.lastLine = nullptr;
    st.lastBitOffset = 0;
    st.left = st.right = st.top = st.bottom = 0;
    st.s = 0;
    st.rowsPerStrip = 0;
    st.firstRow = 0;
    st.startLine = 0;
    st.failedLine = INT_MAX;
    st.drawing = false;
}
