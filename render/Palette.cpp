/*
 * Swaps a colour whose 8-bit red, green and blue exactly match one of the battle's meaningful
 * colours for its colour-safe form, passing the alpha along, and returns other colours as they
 * came.
 */
#include "render/Palette.h"

#include "platform/Color.h"

namespace qm::palette {

namespace {

std::uint32_t hexOf(glm::vec4 c) {
    return (std::uint32_t{colorByte(c.r)} << 16) | (std::uint32_t{colorByte(c.g)} << 8) |
           colorByte(c.b);
}

glm::vec4 swap(glm::vec4 c, std::uint32_t from, std::uint32_t to) {
    return hexOf(c) == from ? rgb(to, c.a) : c;
}

}  // namespace

glm::vec4 safeText(glm::vec4 c) {
    return swap(swap(c, kDamage, kSafeDamage), kHealing, kSafeHealing);
}

glm::vec4 safeBar(glm::vec4 c) {
    return swap(swap(swap(c, kHealth, kSafeHealth), kBossHealth, kSafeBossHealth), kMana,
                kSafeMana);
}

}  // namespace qm::palette
