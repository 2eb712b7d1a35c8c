#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace qm::palette {

// The colours that carry a meaning in the battle: a damage number and a heal, and the fills
// of the health and mana bars.
constexpr std::uint32_t kDamage = 0xFF1600;
constexpr std::uint32_t kHealing = 0x55FF00;
constexpr std::uint32_t kHealth = 0xE53935;
constexpr std::uint32_t kBossHealth = 0xFF6F00;
constexpr std::uint32_t kMana = 0x3D85C6;

// Their colour-safe forms, told apart by players with any of the common colour-vision
// deficiencies: Okabe and Ito's orange and sky blue for damage and healing, vermilion, yellow
// and blue for the bars (an orange health bar would pass for the boss's yellow to a
// deuteranope).
constexpr std::uint32_t kSafeDamage = 0xE69F00;
constexpr std::uint32_t kSafeHealing = 0x56B4E9;
constexpr std::uint32_t kSafeHealth = 0xD55E00;
constexpr std::uint32_t kSafeBossHealth = 0xF0E442;
constexpr std::uint32_t kSafeMana = 0x0072B2;

// The colour-safe form of a text's colour (damage and healing), or the colour as it is.
glm::vec4 safeText(glm::vec4 colour);
// The colour-safe form of a bar's fill, or the colour as it is.
glm::vec4 safeBar(glm::vec4 colour);

}  // namespace qm::palette
