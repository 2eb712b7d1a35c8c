/*
 * Flies a boss's shell along an arc: Start fixes the launch velocity, and each fixed step adds
 * gravity, moves the shell and turns it along its path. Flight stops while isgongji is off.
 */
#include "enemies/BossZidan.h"

#include <cmath>
#include <limits>

#include "core/LuoJi.h"
#include "enemies/Boss.h"
#include "platform/Engine.h"
#include "platform/Math.h"

namespace qm {

void BossZidan::Start() {
    Angle = static_cast<float>(engine().random().range(80, 100));
    float radians = glm::radians(Angle);
    // At 80 degrees and Power 10 this gives about (1.74, 9.85), so with Gravity -15 the shell
    // peaks after roughly 0.66 seconds.
    MoveSpeed = Power * glm::vec3(std::cos(radians), std::sin(radians), 0.0f);
    currentAngle = glm::vec3(0.0f);
}

void BossZidan::FixedUpdate() {
    LuoJi* l = LuoJi::Luoji11();
    if (l && l->isgongji) {
        float dt = deltaTime();
        dTime += dt;
        // Set from the total flight time, not accumulated: after 0.5 seconds it is -7.5.
        GritySpeed.y = Gravity * dTime;
        transform().translate((MoveSpeed + GritySpeed) * dt);
        float vy = MoveSpeed.y + GritySpeed.y;
        // A straight-up launch would divide by zero: the slope is then endless.
        float slope = MoveSpeed.x != 0.0f
                          ? vy / MoveSpeed.x
                          : std::copysign(std::numeric_limits<float>::infinity(), vy);
        currentAngle.z = math::atanDegrees(slope);
        transform().setEulerAngles(currentAngle);
    }
    // Outside the isgongji test, so a shell whose boss is gone disappears even during a pause.
    Boss* boss = Boss::Boss11();
    if (!boss || glm::distance(transform().position(), boss->transform().position()) > 80.0f)
        gameObject().scene().destroy(&gameObject());
}

void BossZidan::OnTriggerEnter(GameObject& other) {
    if (other.compareTag("Player")) gameObject().scene().destroy(&gameObject());
}

}  // namespace qm
