#pragma once

#include <cstdint>

#include "core/WorldBar.h"
#include "enemies/WeaponHits.h"
#include "platform/Animator.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "platform/Ref.h"

namespace qm {

// A boss: stands still, runs a one-second attack cycle for its gun and firing effect,
// takes hero fire like a tank but never heals, and pays game coins and tech points.
class Boss : public Component {
  public:
    // The newest boss; its gun and shells go through it, and a dead boss reads as absent.
    static Ref<Boss> _boss;
    static Boss* Boss11();

    // ---- Fields, in declaration order ----
    Ref<Animator> donghua;
    Ref<GameObject> fashexiaoguo;
    Ref<WorldBar> bossxuetiao;
    int64_t bossxianyouxueliang = 0;
    int64_t bosszongxueliang = 0;
    float chixukouxuetime = 0;
    float zhuizongchixukouxuetime = 0;
    float fashetime = 0;
    Prefab baozhawuti;

    void Awake() override;  // creation: the animation controller and the hit points
    void Update() override;
    void OnTriggerEnter(GameObject& other) override;
    void OnTriggerStay(GameObject& other) override;
    void contactRules(ContactRules& rules) const override { weaponhits::listen(rules); }

    void Boss01donghua();
    void BossXuetiao();
    void BossSiwang();
    void ZengjiaKeji();

    // Hit points of a new boss at a stage and difficulty.
    static int64_t hitPoints(int32_t guanka, int32_t nandu);
};

}  // namespace qm
