#pragma once

#include <cstdint>

#include "core/WorldBar.h"
#include "enemies/WeaponHits.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "platform/Ref.h"

namespace qm {

// One enemy tank: drives in, turns on the hero once it has crossed the trigger zone, stops
// at its own distance, regenerates, shows its net losses and pays gold and experience
// when it dies.
class Tangke : public Component {
  public:
    static Ref<Tangke> _tangke;
    static Tangke* Tanke11();

    // ---- Fields, in declaration order ----
    Ref<WorldBar> tankexuetiao;
    float speed = 0;
    float kouxuetime = 0;
    int64_t tankexueliang = 0;
    int64_t tankexianyouxueliang = 0;
    int64_t jisuankouxue = 0;
    int32_t kouxueliang = 0;
    float huixuetime = 0;
    int32_t julijin = 0;
    float chixukouxuetime = 0;
    float zhuizongchixukouxuetime = 0;
    int32_t cufa = 0;
    Ref<GameObject> tankexuetiaoweizhi;
    Ref<GameObject> tankeZongwuti;
    Ref<GameObject> playerwuti;
    Prefab kouxuexianshiwuti;
    Prefab baozhawutixiao;
    Prefab tankejinbi;

    void Awake() override;
    void Start() override;  // creation: stopping distance and hit points
    void Update() override;
    void OnTriggerEnter(GameObject& other) override;
    void OnTriggerStay(GameObject& other) override;
    void contactRules(ContactRules& rules) const override {
        rules.triggerEnter({"tankecufaqi", "fanshang"});
        weaponhits::listen(rules);
    }

    void Gongjifangfa();
    void TankeHuixue();
    void TankeSiwang();
    void KouxueXianshiFangfa();
    void Koux(int32_t kouxue);
    void Playjingyan(float n);

    // Hit points of a new tank at a stage and difficulty.
    static int64_t hitPoints(int32_t guanka, int32_t nandu);

  private:
    void report();
    void homeOn(const GameObject& target, float step);
    void hit(int32_t damage);
};

}  // namespace qm
