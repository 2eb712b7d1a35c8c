#include <algorithm>
#include <string>

#include "core/Format.h"
#include "core/Int32.h"
#include "core/LuoJi.h"
#include "core/TanchuXinXi.h"
#include "platform/Engine.h"

namespace qm {

void LuoJi::TankeShuaxinShuliang() {
    if (guanka <= 9)
        tankeshuaxinshuliang = mul32(2, guanka);
    else if (guanka <= 39)
        tankeshuaxinshuliang = 3 * guanka;
    else
        tankeshuaxinshuliang = 120;
}

void LuoJi::ShengChengTanke() {
    if (!isTankesiwang) return;
    if (tankeshuaxinjishu >= tankeshuaxinshuliang) {
        isTankesiwang = false;
        return;
    }
    if (isgongji)
        tankeshengchengtime += deltaTime();
    else
        tankeshengchengtime = 0;
    // At most one tank a frame; the rest of the frame time is dropped.
    if (tankeshengchengtime >= 0.15f) {
        Shengchengtanke();
        tankeshengchengtime = 0;
        tankeshuaxinjishu = add32(tankeshuaxinjishu, 1);
    }
}

namespace {

// A copy of the template around the anchor, unrotated, as a child of the enemy base that
// keeps its world position. x is drawn before y.
void spawnAround(LuoJi& l, const Prefab& prefab, const Ref<GameObject>& anchor, float dx,
                 float dy) {
    GameObject* at = anchor.get();
    GameObject* base = l.tankejidi.get();
    if (!at || !base) return;
    Random& random = l.engine().random();
    float x = random.range(-dx, dx);
    float y = random.range(-dy, dy);
    glm::vec3 p = at->transform().position();
    l.gameObject().scene().instantiate(prefab, glm::vec3(p.x + x, p.y + y, 0.0f),
                                       glm::quat(1, 0, 0, 0), base);
}

}  // namespace

void LuoJi::Shengchengtanke() {
    spawnAround(*this, tanke, tankejidi, 21.0f, 3.0f);
}

void LuoJi::Updateboss(const Prefab& obj) {
    spawnAround(*this, obj, boss01weizhi, 13.0f, 5.0f);
}

void LuoJi::Kaishiboss(const Prefab& obj) {
    spawnAround(*this, obj, boss01weizhi, 3.0f, 5.0f);
}

void LuoJi::ShengchengBoss() {
    const Prefab* bosses[] = {&boss01wuti, &boss02wuti, &boss03wuti, &boss04wuti, &boss05wuti,
                              &boss06wuti, &boss07wuti, &boss08wuti, &boss09wuti};
    Engine& engine = this->engine();
    for (int32_t k = 1; k <= 9; ++k) {
        if (guanka != 10 * k || isbossShengcheng != k) continue;
        Updateboss(*bosses[k - 1]);
        isbossShengcheng = add32(isbossShengcheng, 1);
        if (k == 1)
            engine.log().debug(scratch("第一个boss的isbossshengcheng={}", isbossShengcheng));
        else
            engine.log().debug(scratch("第{}个boss的isbossshengcheng={}", k, isbossShengcheng));
    }
    // Stored whether or not a boss came, so a relaunch at this stage does not bring it twice.
    saveKey("isbossShengcheng");
}

void LuoJi::KaishiShengchengboss() {
    const Prefab* bosses[] = {&boss01wuti, &boss02wuti, &boss03wuti, &boss04wuti, &boss05wuti,
                              &boss06wuti, &boss07wuti, &boss08wuti, &boss09wuti};
    // Boss hit points are not stored: every boss the stage reached and the kill count has not
    // passed comes back whole.
    for (int32_t k = 1; k <= 9; ++k)
        if (guanka >= 10 * k && jianchaboss <= k - 1) Kaishiboss(*bosses[k - 1]);
}

void LuoJi::KaishiShuaguai() {
    if (!playchushengdi) return;
    gameObject().scene().instantiate(playwuti, playchushengdi.get());
}

void LuoJi::GoumaiGuaiwu() {
    GameObject* spawn = playchushengdi.get();
    int heroes = spawn ? spawn->transform().childCount() : 0;
    if (heroes <= 1 && guaiwushuliang <= 1) {
        if (youxibi < maiguaihuafei) {
            TanchuXinXi::show("游戏币不够！");
        } else {
            youxibi = sub32(youxibi, maiguaihuafei);
            maiguaihuafei = std::min(add32(maiguaihuafei, 1), 30);
            KaishiShuaguai();
            guaiwushuliang = spawn ? spawn->transform().childCount() : 0;
        }
    } else {
        TanchuXinXi::show("最多" + std::to_string(heroes) + "个！");
    }
    engine().log().debug("guaiwushuliang=" + std::to_string(guaiwushuliang));
}

}  // namespace qm
