#pragma once
// Draws: the rectangle, the reading chosen for it, and each row of it
// delivered as a line of the scene's pixel kind.

#include "SceneState.h"

namespace tindrel {

// Opens the image for a draw of `rect`; a status code.
std::int32_t startDraw(SceneState &state, const GridRect *second, const GridRect &rect, double s, std::int32_t &width);

// One row of the draw; a status code, the line and its bit offset on success.
std::int32_t getLine(SceneState &state, std::int32_t row, std::uint8_t *&line, std::int16_t &bitOffset);

// Closes the image file; without a cache the draw's buffers go too.
void endDraw(SceneState &state);

} // namespace tindrel
