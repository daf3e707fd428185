// A format library for the image handler's tests, copied in place of one of
// the real ones. Its image file is a line of text after a TIFF mark:
//   II*<NUL> width height kind bits lineOrder palette lineBytes [failFrom]
// palette: "none" (it has none), "ramp" (2^bits grey entries), "long" (it
// says its palette is 300 entries and writes them all), "broken" (asking
// for it fails with 9); lineBytes: the line size it reports (0: the true
// one, which it always delivers); failFrom: the first file line whose read
// fails with 9, as a damaged run-length file's would (none when absent).
// Byte i of file line L is (7L + 3i) mod 256.
// Kinds 4 and 6 have three planes of lines. Every open, close, seek and
// read goes into a log that ProbeLog returns.
#include "IffRecords.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct ProbeImage {
    bool open = false;
    int width = 0, height = 0, kind = 0, bits = 8, order = 0, reported = 0;
    std::string palette;
    int lines = 0, lineBytes = 0, next = 0;
    int failFrom = -1;
};

ProbeImage images[IFF_MAX_IMAGES];
std::string log;

ProbeImage *imageOf(int handle)
{
    return handle >= 0 && handle < IFF_MAX_IMAGES && images[handle].open ? &images[handle] : nullptr;
}

int trueLineBytes(const ProbeImage &p)
{
    if (p.kind == IFF_RGB)
        return p.bits == 5 ? 2 * p.width : 3 * p.width;
    if (p.kind == IFF_RGBA)
        return 4 * p.width;
    return (p.width * p.bits + 7) / 8;
}

} // namespace

EXPORT const char *ProbeLog() { return log.c_str(); }
EXPORT void ProbeClear() { log.clear(); }

EXPORT int IFFOpen(const void *source, int mode, IffRecord *record)
{
    if ((mode & IFF_THROUGH_IO) || !record)
        return -IFF_UNSUPPORTED;
    std::ifstream in(static_cast<const char *>(source), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() < 5)
        return -IFF_NOT_FORMAT;
    int handle = 0;
    while (handle < IFF_MAX_IMAGES && images[handle].open)
        ++handle;
    if (handle == IFF_MAX_IMAGES)
        return -IFF_TOO_MANY;
    ProbeImage p;
    std::istringstream fields(text.substr(4));
    if (!(fields >> p.width >> p.height >> p.kind >> p.bits >> p.order >> p.palette >> p.reported))
        return -IFF_NOT_FORMAT;
    if (!(fields >> p.failFrom))
        p.failFrom = -1;
    p.open = true;
    p.lineBytes = trueLineBytes(p);
    p.lines = p.kind == IFF_RGB_PLANES || p.kind == IFF_RGB_PLANES_OTHER ? 3 * p.height : p.height;
    images[handle] = p;
    *record = IffRecord {record->libraryName, p.width, p.height, p.kind, p.bits, 0, p.order, record->libraryIndex};
    log += "open ";
    return handle;
}

EXPORT int IFFClose(int handle)
{
    ProbeImage *p = imageOf(handle);
    if (!p)
        return IFF_BAD_HANDLE;
    p->open = false;
    log += "close ";
    return IFF_OK;
}

EXPORT int IFFSeek(int handle, int line)
{
    ProbeImage *p = imageOf(handle);
    if (!p)
        return IFF_BAD_HANDLE;
    if (line < 0 || line >= p->lines)
        return IFF_BAD_LINE;
    p->next = line;
    log += "seek " + std::to_string(line) + " ";
    return IFF_OK;
}

EXPORT int IFFGetLine(int handle, int count, void *buffer, int)
{
    ProbeImage *p = imageOf(handle);
    if (!p)
        return IFF_BAD_HANDLE;
    if (count < 0 || p->next + count > p->lines)
        return IFF_BAD_LINE;
    auto *out = static_cast<std::uint8_t *>(buffer);
    for (int k = 0; k < count; ++k, ++p->next) {
        if (p->failFrom >= 0 && p->next >= p->failFrom) {
            log += "fail " + std::to_string(p->next) + " ";
            return IFF_BAD_DATA;
        }
        log += "read " + std::to_string(p->next) + " ";
        for (int i = 0; i < p->lineBytes; ++i)
            *out++ = std::uint8_t(7 * p->next + 3 * i);
    }
    return IFF_OK;
}

EXPORT int IFFPutLine(int, int, const void *, int) { return IFF_UNSUPPORTED; }

EXPORT int IFFControl(int handle, int code, int value, int, void *out)
{
    ProbeImage *p = imageOf(handle);
    if (!p)
        return IFF_BAD_HANDLE;
    const int entries = p->palette == "long" ? 300 : 1 << p->bits;
    switch (code) {
    case IFF_LINE_BYTES: {
        const auto bytes = std::uint16_t(p->reported ? p->reported : p->lineBytes);
        std::memcpy(out, &bytes, 2);
        return IFF_OK;
    }
    case IFF_LINE_LAYOUT:
        return value == 0 ? IFF_OK : IFF_UNSUPPORTED;
    case IFF_PALETTE_GET | IFF_PALETTE_LENGTH:
    case IFF_PALETTE_GET:
        if (p->palette == "none")
            return IFF_UNSUPPORTED;
        if (p->palette == "broken")
            return IFF_BAD_DATA;
        if (code & IFF_PALETTE_LENGTH) {
            const auto bytes = std::uint16_t(3 * entries);
            std::memcpy(out, &bytes, 2);
        } else {
            for (int i = 0; i < entries; ++i)
                std::memset(static_cast<std::uint8_t *>(out) + 3 * i, i & 255, 3);
        }
        return IFF_OK;
    default:
        return IFF_UNSUPPORTED;
    }
}
