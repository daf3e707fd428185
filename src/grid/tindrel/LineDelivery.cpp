#include "LineDelivery.h"

#include "BlockCache.h"
#include "RgbInterleave.h"
#include "SceneFile.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cstring>

namespace tindrel {

namespace {

constexpr std::int64_t CHUNK = 65536;
constexpr std::int64_t HALF_CHUNK = CHUNK / 2;

// A direct read goes in 64 KiB chunks, each as two reads of 32,768 bytes
// but the last, which is one read of what remains; a last chunk of 65,536
// or 65,535 bytes is split in two as well.
template <typename Read> bool readInPieces(std::int64_t length, Read read)
{
    if (length <= 0)
        return true;
    const std::int64_t last = length % CHUNK == 0 ? CHUNK : length % CHUNK;
    for (std::int64_t done = 0; done < length - last; done += HALF_CHUNK)
        if (!read(HALF_CHUNK))
            return false;
    if (last >= CHUNK - 1)
        return read(HALF_CHUNK) && read(last - HALF_CHUNK);
    return read(last);
}

// Only the span of the rectangle is read, straight from the file.
std::int32_t readDirect(const SceneState &state, std::int32_t row, std::uint8_t *into)
{
    if (state.directRead == 0)
        return STATUS_OK; // an empty line
    const SceneHeader &h = state.header;
    if (!seekTo(state.fd, h.skipBytes + std::int64_t(row) * h.totalRowBytes + state.columnByteOffset))
        return STATUS_SEEK_FAILED;
    std::int64_t got = 0;
    const bool whole = readInPieces(state.directRead, [&](std::int64_t piece) {
        const std::int64_t n = readFully(state.fd, into + got, piece);
        got += n;
        return n == piece;
    });
    return whole ? STATUS_OK : STATUS_SHORT_READ;
}

// Three band rows from `line` (band 1 at the left column) into red, green
// and blue, through the channel table when there is one.
void convert(SceneState &state, const std::uint8_t *line)
{
    const SceneHeader &h = state.header;
    const std::int64_t bandRow = h.bandRowBytes;
    const std::uint8_t *r = line + (h.red - 1) * bandRow;
    const std::uint8_t *g = line + (h.green - 1) * bandRow;
    const std::uint8_t *b = line + (h.blue - 1) * bandRow;
    std::uint8_t *out = state.rgbLine.get();
    const std::int32_t width = state.rect.right - state.rect.left;
    if (state.channelCount) {
        const std::uint8_t *t = state.channels.data();
        for (std::int32_t i = 0; i < width; ++i, out += 3) {
            out[0] = t[3 * r[i]];
            out[1] = t[3 * g[i] + 1];
            out[2] = t[3 * b[i] + 2];
        }
    } else {
        interleaveRgb(r, g, b, out, width);
    }
}

} // namespace

std::int32_t startDraw(SceneState &state, const GridRect *second, const GridRect &rect, double s, std::int32_t &width)
{
    const SceneHeader &h = state.header;
    if (rect.left < 0 || rect.left > rect.right || rect.right > h.ncols || rect.top < 0 || rect.top > rect.bottom ||
        rect.bottom > h.nrows)
        return STATUS_OUT_OF_RANGE;
    endDraw(state); // a draw left open ends here
    width = rect.right - rect.left;
    state.rect = rect;
    state.secondRect = second ? *second : GridRect {};
    state.s = s;
    // The image may have been replaced since the open: a pipe put in its
    // place is neither waited for nor read.
    platform::RegularFile image;
    std::string error;
    if (!image.open(state.path, MAX_IMAGE_BYTES, error))
        return STATUS_OPEN_FAILED;
    state.fd = image.release();
    state.direct = false;

    const std::int64_t leftBits = std::int64_t(rect.left) * h.nbits;
    state.bitOffset = std::int32_t(leftBits % 8);
    state.columnByteOffset = h.recordSkipBytes + leftBits / 8;
    if (h.nbands == 1) {
        // The bytes that hold the pixels asked for, from the left column's
        // byte; those past the stored row are delivered as zeros.
        state.lineBytes = width == 0 ? 0 : (state.bitOffset + std::int64_t(width) * h.nbits + 7) / 8;
        const std::int64_t inRow = h.bandRowBytes - state.columnByteOffset;
        state.padded = state.lineBytes > inRow;
        state.directLength = state.lineBytes;
        state.directRead = std::min(state.lineBytes, inRow);
        if (state.padded && !state.pad.allocate(std::size_t(state.lineBytes))) {
            endDraw(state);
            return STATUS_NO_MEMORY;
        }
    } else {
        // From the left column of band 1 to the last column of band 3.
        state.directLength = width == 0 ? 0 : 2 * std::int64_t(h.bandRowBytes) + width;
        state.directRead = state.directLength;
    }

    const std::int64_t rowBytes = h.totalRowBytes;
    if (state.cacheMode) {
        if (2 * (s + 1) > state.rowsPerBlock || rowBytes > BLOCK_BYTES) {
            state.direct = true;
            state.blocks[0].firstRow = 0; // its memory takes the direct reads
            state.blocks[0].rows = 0;
        } else {
            rebuildLists(state);
        }
    } else {
        if (h.nbands == 3 && !state.rgbLine.allocate(3 * std::size_t(width))) {
            endDraw(state);
            return STATUS_NO_MEMORY;
        }
        state.rowsPerBlock = std::int32_t(BLOCK_BYTES / rowBytes);
        state.blockSize = state.rowsPerBlock * rowBytes;
        state.blockCount = 1;
        if (2 * (s + 1) > state.rowsPerBlock || rowBytes > BLOCK_BYTES) {
            state.direct = true;
            state.rowsPerBlock = 1;
            state.blockSize = state.directLength;
        }
        if (!state.blockMemory.allocate(std::size_t(state.blockSize))) {
            endDraw(state);
            return STATUS_NO_MEMORY;
        }
        state.current = -1;
        state.singleRows = 0;
    }
    state.firstLine = true;
    state.lastConverted = -1;
    state.drawing = true;
    return STATUS_OK;
}

std::int32_t getLine(SceneState &state, std::int32_t row, std::uint8_t *&line, std::int16_t &bitOffset)
{
    if (!state.drawing || row < state.rect.top || row >= state.rect.bottom)
        return STATUS_OUT_OF_RANGE;
    std::uint8_t *at = nullptr; // the row from its left column
    if (state.direct) {
        at = state.padded ? state.pad.get() : state.cacheMode ? state.blocks[0].memory : state.blockMemory.get();
        if (const std::int32_t status = readDirect(state, row, at))
            return status;
    } else {
        std::int32_t status = STATUS_OK;
        const std::uint8_t *start = state.cacheMode ? cachedRow(state, row, status) : bufferedRow(state, row, status);
        if (!start)
            return status;
        at = const_cast<std::uint8_t *>(start) + state.columnByteOffset;
        if (state.padded) {
            std::memcpy(state.pad.get(), at, std::size_t(state.directRead));
            at = state.pad.get();
        }
    }
    if (state.header.nbands == 3) {
        if (state.direct || row != state.lastConverted) {
            convert(state, at);
            state.lastConverted = state.direct ? -1 : row;
        }
        at = state.rgbLine.get();
    }
    line = at;
    bitOffset = std::int16_t(state.bitOffset);
    return STATUS_OK;
}

void endDraw(SceneState &state)
{
    if (state.fd >= 0)
        ::close(state.fd);
    state.fd = -1;
    state.drawing = false;
    state.pad.release();
    state.padded = false;
    if (!state.cacheMode) {
        state.blockMemory.release();
        state.rgbLine.release();
        state.singleRows = 0;
    }
}

} // namespace tindrel
