#pragma once
// The palette (".clr") and stretch (".stx") files beside a scene, and the
// palette or channel table a scene is shown with.

#include "SceneHeader.h"
#include "SceneText.h"

#include <array>
#include <cstdint>
#include <string>

namespace tindrel {

// 256 entries of red, green and blue.
using ColourTable = std::array<std::uint8_t, 256 * 3>;

// Lines of index, red, green and blue, each 0 to 255; sets the entries it
// lists. False when a line breaks that rule (a blank line does).
bool readPalette(TextLines &text, ColourTable &entries);

// The low and high of each band (1 to 3) from a stretch file: the band in
// field 1, low and high in fields 6 and 7. One band: exactly one line, for
// band 1. Three bands: exactly three lines, one for each band.
struct Stretch {
    std::array<std::int32_t, 4> low {}, high {};
};
bool readStretch(TextLines &text, int bands, Stretch &stretch);

// Values below `low` go to 0, above `high` to 255, linearly between. When
// high is not above low the ramp is a threshold: up to high 0, above it 255.
void stretchRamp(int low, int high, std::uint8_t *ramp);

// How a scene's pixels are shown: the pixel kind its lines have, its
// palette (entry count 0 for none) and, for three bands, its channel table
// (column c for output channel c; entry count 0 when bands pass unchanged).
struct SceneColours {
    std::uint32_t pixelKind = 0;
    std::uint32_t paletteCount = 0;
    ColourTable palette {};
    std::uint32_t channelCount = 0;
    ColourTable channels {};
};

// Reads the side files beside `image` that its kind uses: the palette file
// when there is one, else the stretch file, else none. False when the file
// read is rejected.
bool readSceneColours(const std::string &image, const SceneHeader &header, SceneColours &colours);

} // namespace tindrel
