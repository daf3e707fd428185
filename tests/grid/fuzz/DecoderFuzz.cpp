// Fuzzing a format library's decoder (PCX, TGA or BMP, whichever it is
// built with): the input is the file, opened through a memory file; every
// line is read forward, some again backward, with the control codes, and
// for a file of several pages each page. For PCX, an input that begins with 0xEE is
// instead a picture to write: its next bytes give the width, height and
// layout, the rest the lines; what is written must read back the same.
//
// scripts/fuzz.sh builds it with libFuzzer; the tests replay its corpus.
#include "IffRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
int IFFOpen(const void *, int, IffRecord *);
int IFFClose(int);
int IFFGetLine(int, int, void *, int);
int IFFPutLine(int, int, const void *, int);
int IFFSeek(int, int);
int IFFControl(int, int, int, int, void *);
int dm_open(IffIo *, int, int);
int dm_close(int);
int dm_read(int, void *, int);
int dm_write(int, const void *, int);
long dm_lseek(int, long, int);
}

namespace {

constexpr std::size_t BUDGET = 8 << 20; // bytes of lines decoded for one input
constexpr int MOST_LINES = 20000;

void readImage(int handle, const IffRecord &record)
{
    std::uint16_t lineBytes = 0;
    if (IFFControl(handle, IFF_LINE_BYTES, 0, 0, &lineBytes) != IFF_OK || lineBytes == 0)
        return;
    std::uint16_t paletteBytes = 0;
    if (IFFControl(handle, IFF_PALETTE_GET | IFF_PALETTE_LENGTH, 0, 0, &paletteBytes) == IFF_OK) {
        std::vector<std::uint8_t> palette(paletteBytes);
        IFFControl(handle, IFF_PALETTE_GET, 0, 0, palette.data());
    }
    std::vector<std::uint8_t> line(lineBytes);
    const int lines = record.kind == IFF_RGB_PLANES ? 3 * record.height : record.height;
    const int most = int(std::min<std::size_t>({std::size_t(lines), BUDGET / lineBytes, std::size_t(MOST_LINES)}));
    for (int l = 0; l < most; ++l)
        if (IFFGetLine(handle, 1, line.data(), IFF_ANY_LINES) != IFF_OK)
            break;
    for (int l = most - 1; l >= 0 && l >= most - 3; --l)
        if (IFFSeek(handle, l) == IFF_OK)
            IFFGetLine(handle, 1, line.data(), IFF_ANY_LINES);
    std::int32_t error = 0;
    IFFControl(handle, IFF_LAST_ERROR, 0, 0, &error);
}

#ifdef FUZZ_PCX
// Writes the picture into memory and reads it back.
void roundTrip(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return;
    static const int LAYOUTS[][2] = {{IFF_BILEVEL, 1}, {IFF_GREY, 8}, {IFF_PALETTE, 8}, {IFF_RGB, 8}, {IFF_RGBA, 8}};
    const int width = 1 + data[0] % 64, height = 1 + data[1] % 32;
    const int *layout = LAYOUTS[data[2] % 5];
    data += 3;
    size -= 3;
    MemoryFile memory {};
    IffIo io {dm_open, dm_close, dm_read, dm_write, dm_lseek, &memory};
    IffRecord record {};
    record.width = width;
    record.height = height;
    record.kind = layout[0];
    record.bitsPerSample = layout[1];
    const int w = IFFOpen(&io, IFF_CREATE | IFF_THROUGH_IO, &record);
    if (w < 0)
        std::abort();
    std::uint16_t lineBytes = 0;
    IFFControl(w, IFF_LINE_BYTES, 0, 0, &lineBytes);
    std::vector<std::uint8_t> lines(std::size_t(lineBytes) * std::size_t(height));
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i] = size ? data[i % size] : 0;
    if (layout[0] == IFF_BILEVEL && width % 8) // bits past the last pixel are not kept
        for (int y = 0; y < height; ++y)
            lines[std::size_t(y + 1) * lineBytes - 1] &= std::uint8_t(0xFF << (8 - width % 8));
    if (IFFPutLine(w, height, lines.data(), IFF_ANY_LINES) != IFF_OK || IFFClose(w) != IFF_OK)
        std::abort();
    IffRecord back {};
    const int r = IFFOpen(&io, IFF_READ | IFF_THROUGH_IO, &back);
    std::vector<std::uint8_t> read(lines.size());
    if (r < 0 || back.width != width || back.height != height ||
        IFFGetLine(r, height, read.data(), IFF_ANY_LINES) != IFF_OK || read != lines)
        std::abort();
    IFFClose(r);
    std::free(memory.buffer);
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
#ifdef FUZZ_PCX
    if (size > 0 && data[0] == 0xEE) {
        roundTrip(data + 1, size - 1);
        return 0;
    }
#endif
    MemoryFile memory {0, 0, std::uint32_t(size), const_cast<std::uint8_t *>(data)};
    IffIo io {};
    io.memory = &memory;
    io.open = dm_open, io.close = dm_close, io.read = dm_read, io.write = dm_write, io.seek = dm_lseek;
    IffRecord record {};
    const int handle = IFFOpen(&io, IFF_READ | IFF_THROUGH_IO, &record);
    if (handle < 0)
        return 0;
    if (record.width <= 0 || record.height <= 0)
        std::abort();
    std::int32_t pages = 1;
    IFFControl(handle, IFF_PAGE_COUNT, 0, 0, &pages);
    for (int page = 0; page < std::min(pages, 4); ++page)
        if (page == 0 || IFFControl(handle, IFF_PAGE_SELECT, page, 0, nullptr) == IFF_OK)
            readImage(handle, record);
    if (IFFClose(handle) != IFF_OK)
        std::abort();
    return 0;
}
