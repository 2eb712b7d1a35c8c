#include "enemies/Boss.h"

#include <string>

#include "core/Int32.h"
#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "core/TanchuXinXi.h"
#include "enemies/WeaponHits.h"
#include "platform/Engine.h"

namespace qm {

Ref<Boss> Boss::_boss;

Boss* Boss::Boss11() {
    return slotOrFind(_boss);
}

int64_t Boss::hitPoints(int32_t guanka, int32_t nandu) {
    int64_t g = guanka, d2 = mul64(nandu, nandu);
    // The two curves meet at stage 50.
    int64_t body = guanka <= 50 ? mul64(mul64(5, mul64(mul64(g, g), g)), d2)
                                : mul64(mul64(250, mul64(g, g)), d2);
    return add64(body, 10000);
}

void Boss::Awake() {
    _boss = this;
    donghua = gameObject().getComponent<Animator>();
    LuoJi* l = LuoJi::Luoji11();
    if (l) l->bossArrived(gameObject());
    bosszongxueliang = l ? hitPoints(l->guanka, l->nandu) : 10000;
    bossxianyouxueliang = bosszongxueliang;
}

void Boss::Update() {
    LuoJi* l = LuoJi::Luoji11();
    if (l && l->isgongji) {
        fashetime += deltaTime();
        // The window is tested after the timer moved, so a frame across 1.0 ends it.
        if (fashetime >= 0.0f && fashetime < 0.3f) {
            if (GameObject* effect = fashexiaoguo.get()) effect->setActive(true);
            Boss01donghua();
        } else {
            if (GameObject* effect = fashexiaoguo.get()) effect->setActive(false);
            if (Animator* a = donghua.get()) a->setBool("isBossFashe", false);
        }
        if (fashetime >= 1.0f) fashetime = 0;
    }
    BossXuetiao();
    BossSiwang();
}

void Boss::Boss01donghua() {
    if (Animator* a = donghua.get()) a->setBool("isBossFashe", true);
}

void Boss::BossXuetiao() {
    if (WorldBar* bar = bossxuetiao.get())
        bar->setFillAmount(bosszongxueliang != 0 ? static_cast<float>(bossxianyouxueliang) /
                                                       static_cast<float>(bosszongxueliang)
                                                 : 0.0f);
}

void Boss::BossSiwang() {
    if (bossxianyouxueliang > 0) return;
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    l->youxibi = add32(l->youxibi, add32(mul32(10, l->jianchaboss), 10));
    l->jianchaboss = add32(l->jianchaboss, 1);
    // Stored at once: the respawn at launch brings back only the bosses not yet killed.
    l->saveKey("jianchaboss");
    ZengjiaKeji();
    Scene& scene = gameObject().scene();
    if (baozhawuti) scene.instantiate(baozhawuti, transform().position(), transform().rotation());
    scene.destroy(&gameObject());
}

void Boss::ZengjiaKeji() {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    int32_t k = l->jianchaboss;
    int32_t points = mul32(k, l->nandu);
    if (KeJi* keji = KeJi::KeJi11()) {
        // Tech points outlive the run, so they go to the store at once.
        keji->xianyoukejidian = add32(keji->xianyoukejidian, points);
        keji->saveKey("xianyoukejidian");
        keji->zongkejidian = add32(keji->zongkejidian, points);
        keji->saveKey("zongkejidian");
    }
    TanchuXinXi::show("boss死亡\n游戏币+" + std::to_string(mul32(k, 10)) + "\n科技点+" +
                      std::to_string(points));
}

// A boss ignores the reflect pulse and the tanks' trigger zone.
void Boss::OnTriggerEnter(GameObject& other) {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    bossxianyouxueliang = sub64(bossxianyouxueliang, weaponhits::entering(*l, other));
}

// Burning areas bite a boss harder than a tank: a sixth per tick, not an eighth.
void Boss::OnTriggerStay(GameObject& other) {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    bossxianyouxueliang = sub64(
        bossxianyouxueliang,
        weaponhits::staying(*l, other, deltaTime(), 6, chixukouxuetime, zhuizongchixukouxuetime));
}

}  // namespace qm
