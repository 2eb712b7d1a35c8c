#pragma once

#include <cstdint>

namespace qm {

class ContactRules;
class GameObject;
class LuoJi;

// How a tank or a boss takes the hero's weapons, recognised by the other object's tag and
// worth the damage fields of the moment. Both return the hit points lost.
namespace weaponhits {

// Declares the partners the two rules below act on, for an enemy's contact rules.
void listen(ContactRules& rules);

// A knife (physical school), fireball (magic school), machine-gun bullet or ice spike entering.
int64_t entering(const LuoJi& l, const GameObject& other);

// One physics step of a burning area (magic school; the share of the fireball's damage per
// 0.5 s tick differs for tanks and bosses) or of a knife from level 40 (physical school, a
// quarter of its damage per 0.3 s). The timers belong to the enemy, not to the source, so two
// overlapping sources advance them twice per step.
int64_t staying(const LuoJi& l, const GameObject& other, float step, int32_t burnShare,
                float& burnTimer, float& knifeTimer);

}  // namespace weaponhits
}  // namespace qm
