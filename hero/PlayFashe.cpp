/*
 * Fires the hero's weapons. Update() picks an enemy and then starts a new firing sequence on each
 * frame; step() ends it at once unless attacking is on and the timer t says a shot is due. A step
 * returns the delay before the next one, or nullopt to finish. Each sequence carries its own
 * Volley, while t and the chosen enemy are shared by all of them.
 */
#include "hero/PlayFashe.h"

#include <algorithm>

#include "core/LuoJi.h"
#include "platform/Engine.h"

namespace qm {

namespace {

// The stages of one firing sequence.
enum Stage { kBegin = 0, kBurst, kSpike2, kSpike3, kSpike4 };

}  // namespace

float PlayFashe::burstSpacing(int32_t jiqiangdengji) {
    // Levels up to 6 give step 1, a gap of 0.185. Level 10 gives step 5 and 0.125, and from level
    // 15 the step stays at 10, so the gap never falls below 0.05.
    int32_t step = jiqiangdengji <= 5 ? 1 : std::min(jiqiangdengji - 5, 10);
    return 0.2f + static_cast<float>(step) * -0.015f;
}

void PlayFashe::Update() {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    GameObject* base = l->tankejidi.get();
    int c = base ? base->transform().childCount() : 0;
    Random& random = engine().random();
    // Only the first ten enemies are candidates.
    if (c >= 1 && c <= 10) tankehaizi = random.range(0, c);
    if (c > 10) tankehaizi = random.range(0, 10);
    // Chosen before Playfashe() so that a shot started now can use it. With no enemies the last
    // pick stays, so step() checks it for null.
    if (c >= 1) tanke = base->transform().child(tankehaizi)->transform().child(1);
    Playfashe();
}

void PlayFashe::Playfashe() {
    // The Volley lives in the lambda, hence mutable: stage and shot count last from step to step,
    // and overlapping bursts do not disturb each other.
    startSequence([this, v = Volley{}]() mutable { return step(v); });
}

bool PlayFashe::timerDue(const LuoJi& l) {
    // Time is added on each call, so callers test the weapon's level first and a weapon at level 0
    // does not advance t. With minjie at 0.4, a shot is due once t passes 0.6.
    t += deltaTime();
    if (t <= 1.0f - l.minjie) return false;
    t = 0;
    return true;
}

void PlayFashe::copy(const Prefab& prefab) {
    gameObject().scene().instantiate(prefab, transform().position(), transform().rotation());
}

std::optional<float> PlayFashe::step(Volley& v) {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return std::nullopt;
    Scene& scene = gameObject().scene();
    switch (v.stage) {
        case kBegin:
            // Checked only at the start, so a burst or spike series already under way runs to its
            // end when attacking is switched off.
            if (!l->isgongji) return std::nullopt;
            if (l->wuqixuanze == 1) {
                if (l->zhuizongdengji >= 1 && timerDue(*l)) {
                    if (l->zhuizongdengji <= 39) copy(zhujizidanwuti);
                    // From level 40 the knife is put straight onto the chosen enemy.
                    GameObject* aim = tanke.get();
                    if (aim && l->zhuizongdengji >= 40)
                        scene.instantiate(zhujizidanwuti, aim->transform().position(),
                                          transform().rotation());
                }
                if (l->jiqiangdengji >= 1 && timerDue(*l)) {
                    // Count and gap are fixed here, so a level gained during the burst changes
                    // neither. Level 12 fires 12 shots 0.095 apart.
                    v.dengji = std::min(l->jiqiangdengji, 30);
                    v.n = burstSpacing(l->jiqiangdengji);
                    v.i = 0;
                    v.stage = kBurst;
                    // Stepping straight on fires the first shot without waiting for the gap.
                    return step(v);
                }
                return std::nullopt;
            }
            if (l->wuqixuanze == 2) {
                if (l->huoyantandengji >= 1 && timerDue(*l)) {
                    copy(huoyantanwuti);
                    copy(xiqumolipengzhuangwuti);
                }
                if (l->bingzhuitandengji >= 1 && timerDue(*l)) {
                    copy(bingzhuiwuti);
                    if (l->bingzhuitandengji >= 10) {
                        // Levels 10, 20 and 30 each add a spike, and the level is read again at
                        // every stage. Level 25 fires three, with waits of 0.1 and 0.2, and
                        // xiqumolipengzhuangwuti is copied once, with the last.
                        v.stage = kSpike2;
                        return 0.1f;
                    }
                    copy(xiqumolipengzhuangwuti);
                }
            }
            return std::nullopt;
        case kBurst: {
            if (v.i >= v.dengji) return std::nullopt;
            // Each shot leaves the muzzle turned by up to about 6 degrees either way.
            float r = engine().random().range(-0.05f, 0.05f);
            // Read again for each shot, so a burst follows the muzzle as it turns.
            GameObject* muzzle = xuanzhuanwuti.get();
            const Transform& from = muzzle ? muzzle->transform() : transform();
            glm::quat q = from.rotation();
            // Adding to z alone leaves the quaternion off unit length, so it is normalized before
            // use. From no turn, 0.05 gives 2·atan(0.05), about 5.7 degrees.
            q.z += r;
            scene.instantiate(jiqangZidan, from.position(), glm::normalize(q));
            ++v.i;
            return v.n;
        }
        case kSpike2:
            copy(bingzhuiwuti);
            if (l->bingzhuitandengji >= 20) {
                v.stage = kSpike3;
                return 0.2f;
            }
            copy(xiqumolipengzhuangwuti);
            return std::nullopt;
        case kSpike3:
            copy(bingzhuiwuti);
            if (l->bingzhuitandengji >= 30) {
                v.stage = kSpike4;
                return 0.3f;
            }
            copy(xiqumolipengzhuangwuti);
            return std::nullopt;
        case kSpike4:
            copy(bingzhuiwuti);
            copy(xiqumolipengzhuangwuti);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace qm
