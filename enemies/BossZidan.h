#pragma once

#include <glm/glm.hpp>

#include "platform/Component.h"

namespace qm {

// A boss's shell: launched almost straight up, it falls back under gravity on the fixed
// step and is gone on a hero, 80 units from the boss, or with the boss.
class BossZidan : public Component {
  public:
    // ---- Fields, in declaration order ----
    float Power = 10;
    float Angle = 5;
    float Gravity = -15;
    glm::vec3 MoveSpeed{0.0f};
    glm::vec3 GritySpeed{0.0f};
    float dTime = 0;
    glm::vec3 currentAngle{0.0f};

    void Start() override;  // creation: the launch angle and velocity
    void FixedUpdate() override;
    void OnTriggerEnter(GameObject& other) override;
    void contactRules(ContactRules& rules) const override { rules.triggerEnter({"Player"}); }
};

}  // namespace qm
