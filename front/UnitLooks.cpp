#include "front/UnitLooks.h"

#include <algorithm>
#include <cmath>

#include "companions/FuJi.h"
#include "core/LuoJi.h"
#include "game/Art.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"

namespace qm {

namespace {

// The hull is 4.4 units wide and 3 tall: closer than this they would be drawn overlapping.
constexpr float kApartX = 5.0f;
constexpr float kApartY = 3.4f;
// Over this much more they part gradually, so a passing hero steps aside rather than jumps.
constexpr float kEase = 1.6f;

void shiftAll(GameObject& o, glm::vec2 shift) {
    for (auto& c : o.components())
        if (auto* s = dynamic_cast<Sprite*>(c.get())) s->shift = shift;
    for (GameObject* child : o.transform().children()) shiftAll(*child, shift);
}

}  // namespace

glm::vec2 UnitLooks::besideShift(glm::vec3 first, glm::vec3 second) {
    float dx = std::abs(second.x - first.x), dy = std::abs(second.y - first.y);
    float near = std::min(std::clamp((kApartX + kEase - dx) / kEase, 0.0f, 1.0f),
                          std::clamp((kApartY + kEase - dy) / kEase, 0.0f, 1.0f));
    float eased = near * near * (3.0f - 2.0f * near);
    return glm::vec2(0.0f, kBeside * eased);
}

void UnitLooks::dress(Scene&) {
    const LuoJi* l = LuoJi::_luoji.get();
    if (!l) return;
    if (FuJi* companion = FuJi::_fuji.get())
        if (auto* sprite = companion->gameObject().getComponent<Sprite>())
            sprite->art = companionArtOf(l->fujixuanze);
    GameObject* spawn = l->playchushengdi.get();
    if (!spawn) return;
    const auto& heroes = spawn->transform().children();
    for (size_t i = 0; i < heroes.size(); ++i) {
        glm::vec2 shift(0.0f);
        // The second is drawn beside the first: above it, clear of its bars (below, its own
        // bars would lie on the first, and the field ends under the heroes).
        if (i == 1)
            shift =
                besideShift(heroes[0]->transform().position(), heroes[1]->transform().position());
        shiftAll(*heroes[i], shift);
    }
}

}  // namespace qm
