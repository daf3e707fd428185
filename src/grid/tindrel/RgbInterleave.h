#pragma once
// Three band rows woven into one line of red, green and blue.

#include <cstdint>

namespace tindrel {

void interleaveRgb(const std::uint8_t *red, const std::uint8_t *green, const std::uint8_t *blue, std::uint8_t *out,
                   std::int32_t width);

} // namespace tindrel
