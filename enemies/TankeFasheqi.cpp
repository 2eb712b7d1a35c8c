/*
 * Fires a tank's bullets at intervals that shrink as the gun ages. Update looks the hero up again,
 * calls TankeGongji while he is in range and then adds to the age; TankeGongji works out the
 * interval, runs the shot timer and spawns bullet and pulse.
 */
#include "enemies/TankeFasheqi.h"

#include <limits>

#include "core/Int32.h"
#include "core/LuoJi.h"
#include "platform/Engine.h"

namespace qm {

Ref<TankeFasheqi> TankeFasheqi::_tankefasheqi;

TankeFasheqi* TankeFasheqi::TankeFasheqi1() {
    return slotOrFind(_tankefasheqi);
}

// At rate 40, an age of 20 s gives 2 s between shots; at 800 s the result of 0.05 is raised to
// 0.1.
float TankeFasheqi::interval(float age, int32_t rate) {
    // A new gun's interval is endless, so it never fires in its first frame.
    float i = age != 0.0f ? 1.0f / age * static_cast<float>(rate)
                          : std::numeric_limits<float>::infinity();
    if (static_cast<double>(i) < 0.1) i = 0.1f;
    return i;
}

void TankeFasheqi::Awake() {
    _tankefasheqi = this;
}

void TankeFasheqi::Start() {
    play = gameObject().scene().findWithTag("Player");
    fashekongzhitimg = 0;
    LuoJi* l = LuoJi::Luoji11();
    int32_t g = l ? l->guanka : 1;
    // Stage 29 gives 26, so the fixed 25 from stage 30 on continues the slope.
    fashesudu = g >= 30 ? 25 : sub32(55, g);
}

void TankeFasheqi::Update() {
    play = gameObject().scene().findWithTag("Player");
    if (GameObject* hero = play.get())
        if (glm::distance(transform().position(), hero->transform().position()) <= 60.0f)
            TankeGongji();
    fashekongzhitimg += deltaTime();
}

void TankeFasheqi::TankeGongji() {
    fashetime = interval(fashekongzhitimg, fashesudu);
    LuoJi* l = LuoJi::Luoji11();
    if (!l || !l->isgongji) return;
    // Out of range or with isgongji off, the timer keeps its value.
    t += deltaTime();
    if (t > fashetime) {
        t = 0;
        Scene& scene = gameObject().scene();
        glm::vec3 p = transform().position();
        glm::quat r = transform().rotation();
        if (zidanwuti) scene.instantiate(zidanwuti, p, r);
        // The pulse lands on the shooter itself: every shot costs the tank its reflect damage.
        if (tankefanshangzidan) scene.instantiate(tankefanshangzidan, glm::vec3(p.x, p.y, 0.0f), r);
    }
}

}  // namespace qm
