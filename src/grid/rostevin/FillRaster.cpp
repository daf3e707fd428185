// The raster's size, pixel kind and palette, from what the format library
// says of the image.
#include "rostevin/RostevinState.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <new>

namespace {

// What each image kind becomes, and the bits per sample it may have.
const struct {
    int kind;
    PixelKind pixelKind;
    int minBits, maxBits;
    bool onlyEnds; // only the two ends of the range (4 or 8, 5 or 8)
    int samples;
} KINDS[] = {
    {IFF_BILEVEL, PIXELS_BITS, 1, 1, false, 1},
    {IFF_GREY, PIXELS_GREY, 4, 8, true, 1},
    {IFF_PALETTE, PIXELS_PALETTE, 4, 8, false, 1},
    {IFF_RGB, PIXELS_RGB, 5, 8, true, 3},
    {IFF_RGBA, PIXELS_RGB, 8, 8, false, 4},
    {IFF_RGB_PLANES, PIXELS_RGB, 8, 8, false, 1},
    {IFF_RGB_PLANES_OTHER, PIXELS_RGB, 8, 8, false, 1},
};

} // namespace

void freePalette(RasterRecord *raster)
{
    if (!raster || !raster->palette)
        return;
    raster->palette->magic = PALETTE_FREED;
    std::free(raster->palette->entries);
    std::free(raster->palette);
    raster->palette = nullptr;
}

bool FillRaster(RasterRecord *raster, RostevinState &st)
{
    const IffRecord &r = st.iff;
    raster->width = r.width;
    raster->height = r.height;
    const int bits = r.bitsPerSample;
    const auto *k = std::find_if(std::begin(KINDS), std::end(KINDS), [&](const auto &e) { return e.kind == r.kind; });
    if (k == std::end(KINDS) || bits < k->minBits || bits > k->maxBits ||
        (k->onlyEnds && bits != k->minBits && bits != k->maxBits) || r.width <= 0 || r.height <= 0)
        return false;
    if (r.lineOrder == IFF_BOTTOM_FIRST && ((bits != 1 && bits != 4 && bits != 5 && bits != 8) ||
                                            r.kind == IFF_RGB_PLANES || r.kind == IFF_RGB_PLANES_OTHER))
        return false;
    if (r.lineOrder == IFF_INTERLACED && (bits < 4 || bits > 8))
        return false;
    if ((std::int64_t(bits) * r.width * k->samples + 7) / 8 > MAX_LINE_BYTES)
        return false;
    raster->pixelKind = k->pixelKind;
    st.bits = bits;
    freePalette(raster);
    if (k->pixelKind == PIXELS_RGB)
        return true;

    // 2^bits entries. The library is asked the length of its palette first,
    // and given room for it when it would write more.
    const std::size_t n = std::size_t(1) << bits;
    std::uint16_t length = 0;
    const LoaderBinding *f = loader();
    if (!f)
        return false;
    std::size_t room = std::max<std::size_t>(n * 3, 256 * 3);
    if (f->HifflControl(&st.iff, IFF_PALETTE_GET | IFF_PALETTE_LENGTH, 0, 0, &length) == IFF_OK)
        room = std::max<std::size_t>(room, length);
    auto *entries = static_cast<std::uint8_t *>(std::calloc(room, 1));
    auto *palette = static_cast<PaletteRecord *>(std::calloc(1, sizeof(PaletteRecord)));
    if (!entries || !palette) {
        std::free(entries);
        std::free(palette);
        return false;
    }
    const int answer = f->HifflControl(&st.iff, IFF_PALETTE_GET, 0, 0, entries);
    if (answer == IFF_UNSUPPORTED && k->pixelKind == PIXELS_GREY) {
        for (std::size_t i = 0; i < n; ++i) // no palette: a grey ramp
            std::memset(entries + 3 * i, int(255 * i / n), 3);
    } else if (answer != IFF_OK) {
        std::free(entries);
        std::free(palette);
        return false;
    }
    std::memset(entries + 3 * n, 0, room - 3 * n); // only n entries are the raster's
    *palette = PaletteRecord {PALETTE_MAGIC, std::uint32_t(n), entries};
    raster->palette = palette;
    return true;
}
