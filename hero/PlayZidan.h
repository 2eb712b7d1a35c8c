#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "platform/Ref.h"

namespace qm {

// A hero projectile: knife, machine-gun bullet, fireball or ice spike. It picks its enemy
// when it appears and then steers, grows, splits, passes through or stops by the school
// and the weapon levels of the run, never by the template it came from. The enemies deal
// the damage themselves when they see its tag.
class PlayZidan : public Component {
  public:
    static Ref<PlayZidan> _playzidan;
    static PlayZidan* PlayZidan1();

    // ---- Fields, in declaration order ----
    float speed = 0;
    Ref<GameObject> tanke;
    int32_t tankehaizi = 0;
    int32_t zonghaizishu = 0;
    Prefab huoyantanbaozhawuti;
    Ref<GameObject> zhuizongwuqilizi;
    Prefab zhuizongfenliewuqi;
    float fenlietime = 0;
    float fenlie = 0;
    float xunzhaomubiaotime = 0;
    int32_t bingzhuipengzhuangshu = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(GameObject& other) override;
    void contactRules(ContactRules& rules) const override { rules.collisionEnter({"tanke"}); }

    void ZidanFangxiang();
    void Fenliezidan();

  private:
    void forward();
    void towardTarget();
    void setScales(float own, float trail);
    bool lostTimerSet_ = false;
};

}  // namespace qm
