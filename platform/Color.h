#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/glm.hpp>

namespace qm {

// Colours are written as the game's palette has them, 0xRRGGBB, and held as floats in [0, 1].
inline glm::vec4 rgb(std::uint32_t hex, float alpha = 1.0f) {
    auto channel = [hex](int shift) { return static_cast<float>((hex >> shift) & 0xFFu) / 255.0f; };
    return glm::vec4(channel(16), channel(8), channel(0), alpha);
}

// One channel in [0, 1] as a byte, rounded.
inline std::uint8_t colorByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace qm
