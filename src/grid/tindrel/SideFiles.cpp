/*
 * Chooses the pixel kind and colour tables of a scene from its side files. A one-bit scene is
 * black and white. Otherwise a ".clr" palette, when it opens, decides alone; failing that, a
 * ".stx" stretch gives band limits that stretchRamp turns into ramps. With neither file, a
 * one-band scene is grey by identity and a three-band one passes unchanged.
 */
#include "SideFiles.h"

#include "GridRecords.h"

namespace tindrel {

namespace {

bool isByte(std::int32_t v) { return v >= 0 && v <= 255; }

void greyPalette(const std::uint8_t *ramp, ColourTable &palette)
{
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            palette[std::size_t(3 * i + c)] = ramp[i];
}

} // namespace

// Each line other than a comment is index, red, green and blue, all 0 to 255; a later line for an
// index replaces an earlier one, and one bad line refuses the whole palette.
bool readPalette(TextLines &text, ColourTable &entries)
{
    std::string line;
    while (text.next(line)) {
        if (isComment(line))
            continue;
        const std::int32_t index = field(line, 1);
        const std::int32_t rgb[3] = {field(line, 2), field(line, 3), field(line, 4)};
        if (!isByte(index) || !isByte(rgb[0]) || !isByte(rgb[1]) || !isByte(rgb[2]))
            return false;
        for (int c = 0; c < 3; ++c)
            entries[std::size_t(3 * index + c)] = std::uint8_t(rgb[c]);
    }
    return !text.failed();
}

bool readStretch(TextLines &text, int bands, Stretch &stretch)
{
    // Indexed by band number 1 to 3, so entry 0 stays unused.
    std::array<bool, 4> seen {};
    int count = 0;
    std::string line;
    while (text.next(line)) {
        if (isComment(line))
            continue;
        const std::int32_t band = field(line, 1);
        const std::int32_t low = field(line, 6), high = field(line, 7);
        // A band given twice breaks the rule, so no more lines than bands pass.
        if (band < 1 || band > bands || seen[std::size_t(band)] || !isByte(low) || !isByte(high))
            return false;
        seen[std::size_t(band)] = true;
        ++count;
        stretch.low[std::size_t(band)] = low;
        stretch.high[std::size_t(band)] = high;
    }
    // Every band must be given exactly once; with a duplicate refused above, a count equal to
    // bands means none is missing.
    return count == bands && !text.failed();
}

void stretchRamp(int low, int high, std::uint8_t *ramp)
{
    for (int v = 0; v < 256; ++v) {
        // When high is not above low the ramp is a step: with both 100, value 100 maps to 0 and
        // 101 to 255. Otherwise it is a line: low 50, high 150 maps 100 to 12750 / 100 = 127.
        if (high <= low)
            ramp[v] = v <= high ? 0 : 255;
        else if (v < low)
            ramp[v] = 0;
        else if (v > high)
            ramp[v] = 255;
        else
            ramp[v] = std::uint8_t((v - low) * 255 / (high - low));
    }
}

bool readSceneColours(const std::string &image, const SceneHeader &header, SceneColours &colours)
{
    colours = SceneColours {};
    if (header.nbits == 1) {
        colours.pixelKind = PIXELS_BITS;
        colours.paletteCount = 2;
        for (int c = 0; c < 3; ++c)
            colours.palette[std::size_t(3 + c)] = 255; // 0 black, 1 white
        return true;
    }
    const bool oneBand = header.nbands == 1;
    TextLines palette(sideFileName(image, ".clr"));
    // Both files are opened here, but the stretch file matters only when no palette opens, since a
    // palette decides alone.
    TextLines stretchFile(sideFileName(image, ".stx"));
    // A side file too large to read is refused, not taken for none.
    if (palette.tooLarge() || (!palette.opened() && stretchFile.tooLarge()))
        return false;
    if (palette.opened()) {
        ColourTable &entries = oneBand ? colours.palette : colours.channels;
        if (!readPalette(palette, entries))
            return false;
        colours.pixelKind = oneBand ? PIXELS_PALETTE : PIXELS_RGB;
        (oneBand ? colours.paletteCount : colours.channelCount) = 256;
        return true;
    }
    colours.pixelKind = oneBand ? PIXELS_GREY : PIXELS_RGB;
    if (!stretchFile.opened()) {
        if (oneBand) {
            std::uint8_t identity[256];
            for (int i = 0; i < 256; ++i)
                identity[i] = std::uint8_t(i);
            greyPalette(identity, colours.palette);
            colours.paletteCount = 256;
        }
        return true; // three bands pass unchanged
    }
    Stretch stretch;
    if (!readStretch(stretchFile, header.nbands, stretch))
        return false;
    std::uint8_t ramps[4][256];
    for (int b = 1; b <= header.nbands; ++b)
        stretchRamp(stretch.low[std::size_t(b)], stretch.high[std::size_t(b)], ramps[b]);
    if (oneBand) {
        greyPalette(ramps[1], colours.palette);
        colours.paletteCount = 256;
        return true;
    }
    // Entry 3i + c takes the ramp of the band shown as colour c, so value i of that band is
    // stretched by its own limits.
    const int bandOf[3] = {header.red, header.green, header.blue};
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            colours.channels[std::size_t(3 * i + c)] = ramps[bandOf[c]][i];
    colours.channelCount = 256;
    return true;
}

} // namespace tindrel
