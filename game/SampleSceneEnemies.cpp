#include <algorithm>
#include <string>

#include "core/Format.h"
#include "core/LuoJi.h"
#include "core/WorldBar.h"
#include "enemies/Baozha.h"
#include "enemies/Boss.h"
#include "enemies/BossFasheeqi.h"
#include "enemies/BossZidan.h"
#include "enemies/FanshangZidan.h"
#include "enemies/KouxueXianshi.h"
#include "enemies/ShanchuWuti.h"
#include "enemies/Tangke.h"
#include "enemies/TankeFasheqi.h"
#include "enemies/TankeZidan.h"
#include "game/Art.h"
#include "game/SampleScene.h"
#include "game/SceneKit.h"
#include "platform/Animator.h"
#include "platform/Collider.h"

namespace qm {

namespace {

// Draw order in the field: bodies, then shots, then effects and bars over them.
constexpr int kBody = 5;
constexpr int kShot = 20;
constexpr int kBar = 30;
constexpr int kEffect = 40;

// Bars sit in the field, not on the canvas, so the panels cover them.
WorldBar* worldBar(Scene& s, GameObject* parent, std::string_view name, glm::vec2 at, float width,
                   glm::vec4 colour) {
    GameObject* o = kit::object(s, parent, name, at);
    kit::picture(*o, Art::Bar, {width + 0.2f, 0.6f}, kBar)->color = kit::rgb(0x1A1A1A, 0.8f);
    auto* bar = o->addComponent<WorldBar>();
    bar->width = width;
    GameObject* f = kit::object(s, o, scratch("{}fill", name), at);
    bar->fill = kit::picture(*f, Art::Bar, {width, 0.4f}, kBar + 1);
    bar->fill->color = colour;
    return bar;
}

// An enemy's bar shows only once it is hurt: a crowd at full health is a crowd, not a wall
// of bars.
WorldBar* hurtBar(Scene& s, GameObject* parent, std::string_view name, glm::vec2 at, float width,
                  glm::vec4 colour) {
    WorldBar* bar = worldBar(s, parent, name, at, width, colour);
    bar->onlyWhenHurt = true;
    bar->gameObject().setActive(false);
    return bar;
}

// The shots and effects every enemy shares.
struct EnemyTemplates {
    Prefab number, smallBlast, bigBlast, coin, bullet, pulse, shell;
};

EnemyTemplates buildTemplates() {
    EnemyTemplates t;
    t.number = Prefab("kouxuexianshiwuti", [](Scene& s) {
        GameObject* o = s.createObject("kouxuexianshiwuti");
        auto* text = o->addComponent<Label>();
        text->size = {6, 2.2f};
        text->fontSize = 1.5f;
        o->addComponent<KouxueXianshi>()->kouxuetanchuangtxt = text;
        // A number comes with the hit: a short flash where it landed.
        kit::picture(*kit::object(s, o, "jizhongguang", {0, 0}), Art::HitFlash, {2.2f, 2.2f},
                     kEffect + 2);
        return o;
    });
    t.smallBlast = Prefab("baozhawutixiao", [](Scene& s) {
        GameObject* o = s.createObject("baozhawutixiao");
        kit::picture(*o, Art::Explosion, {3.2f, 3.2f}, kEffect);
        o->addComponent<Baozha>();
        return o;
    });
    t.bigBlast = Prefab("baozhawuti", [](Scene& s) {
        GameObject* o = s.createObject("baozhawuti");
        kit::picture(*o, Art::Explosion, {10, 10}, kEffect);
        o->addComponent<Baozha>();
        return o;
    });
    t.coin = Prefab("tankejinbi", [](Scene& s) {
        GameObject* o = s.createObject("tankejinbi");
        kit::picture(*o, Art::Coin, {1.4f, 1.4f}, kEffect + 1);
        o->addComponent<ShanchuWuti>();
        return o;
    });
    // Enemy shots are solid and the hero's catching body is a trigger, so a shot meets a
    // hero once even when the hero has a solid body beside it.
    t.bullet = Prefab("zidanwuti", [](Scene& s) {
        GameObject* o = s.createObject("zidanwuti");
        o->setTag("zidan");
        kit::picture(*o, Art::TankShell, {0.5f, 1.4f}, kShot);
        Collider::circle(*o, 0.3f, false);
        o->addComponent<TankeZidan>();
        return o;
    });
    t.pulse = Prefab("tankefanshangzidan", [](Scene& s) {
        GameObject* o = s.createObject("tankefanshangzidan");
        o->setTag("fanshang");
        kit::picture(*o, Art::ReflectPulse, {1.2f, 1.2f}, kShot + 1, 0.85f);
        Collider::circle(*o, 0.6f, true);
        o->addComponent<FanshangZidan>();
        return o;
    });
    t.shell = Prefab("bosszidan", [](Scene& s) {
        GameObject* o = s.createObject("bosszidan");
        o->setTag("bosszidan");
        kit::picture(*o, Art::BossShell, {1.4f, 0.8f}, kShot + 2);
        Collider::circle(*o, 0.5f, false);
        o->addComponent<BossZidan>();
        return o;
    });
    return t;
}

// One tank, facing up. Child 0 is the gun, child 1 the aim point (with the turret's look),
// child 2 the bar holder, which the tank keeps on itself and level. It wears the look of the
// band of ten stages it is made in, the stage its hit points come from; the footprint and
// the body are the same in every band.
GameObject* buildTank(Scene& s, const EnemyTemplates& t) {
    const LuoJi* run = LuoJi::_luoji.get();
    const int tier = tankTierOf(run ? run->guanka : 1);
    GameObject* tank = s.createObject("tanke");
    tank->setTag("tanke");
    kit::picture(*tank, tankHullOf(tier), {2.4f, 2.8f}, kBody);
    Collider::circle(*tank, 1.3f, false);
    auto* rule = tank->addComponent<Tangke>();
    rule->tankeZongwuti = tank;
    rule->kouxuexianshiwuti = t.number;
    rule->baozhawutixiao = t.smallBlast;
    rule->tankejinbi = t.coin;

    GameObject* gun = kit::object(s, tank, "fasheqi", {0, 1.6f});
    kit::picture(*gun, Art::TankBarrel, {0.6f, 2.0f}, kBody + 1);
    auto* fire = gun->addComponent<TankeFasheqi>();
    fire->zidanwuti = t.bullet;
    fire->tankefanshangzidan = t.pulse;

    GameObject* aim = kit::object(s, tank, "miaozhundian", {0, 0});
    kit::picture(*aim, tankTurretOf(tier), {1.4f, 1.4f}, kBody + 2);

    GameObject* holder = kit::object(s, tank, "tankexuetiaoweizhi", {0, 0});
    rule->tankexuetiaoweizhi = holder;
    rule->tankexuetiao = hurtBar(s, holder, "tankexuetiao", {0, 2.4f}, 3.0f, kit::rgb(0xE53935));
    return tank;
}

// The nine bosses each have a picture of their own; later ones are bigger. The body (its hit
// circle, where its gun and bar sit) keeps the size the rules were tried with; the picture
// is drawn larger than it, so a boss stands out of the crowd by its size too.
struct BossLook {
    Art art;
    glm::vec2 size;
};
constexpr BossLook kBossLooks[9] = {
    {Art::Boss1, {5.0f, 4.0f}}, {Art::Boss2, {6.0f, 5.0f}}, {Art::Boss3, {5.5f, 5.5f}},
    {Art::Boss4, {6.0f, 5.5f}}, {Art::Boss5, {6.5f, 5.0f}}, {Art::Boss6, {7.0f, 6.0f}},
    {Art::Boss7, {6.5f, 6.5f}}, {Art::Boss8, {7.0f, 6.5f}}, {Art::Boss9, {8.0f, 6.0f}},
};
constexpr float kBossDrawn = 1.25f;

// Child 0 is the gun, child 1 the aim point, child 2 the firing effect, child 3 the bar.
GameObject* buildBoss(Scene& s, int kind, const EnemyTemplates& t) {
    const BossLook& look = kBossLooks[kind - 1];
    std::string name = "boss0" + std::to_string(kind) + "wuti";
    GameObject* boss = s.createObject(name);
    boss->setTag("tanke");
    kit::picture(*boss, look.art, look.size * kBossDrawn, kBody - 1);
    Collider::circle(*boss, 0.5f * std::min(look.size.x, look.size.y), false);
    boss->addComponent<Animator>();
    auto* rule = boss->addComponent<Boss>();
    rule->baozhawuti = t.bigBlast;

    float top = 0.5f * look.size.y;
    float drawnTop = top * kBossDrawn;
    GameObject* gun = kit::object(s, boss, "bossfasheqi", {0, top + 0.5f});
    kit::picture(*gun, Art::BossMortar, {1.0f, 1.6f}, kBody);
    gun->addComponent<BossFasheeqi>()->bosszidan = t.shell;

    GameObject* aim = kit::object(s, boss, "miaozhundian", {0, 0});
    kit::picture(*aim, Art::BossCore, glm::vec2(0.35f * std::min(look.size.x, look.size.y)),
                 kBody + 1, 0.8f);

    GameObject* flash = kit::object(s, boss, "fashexiaoguo", {0, top + 1.6f});
    kit::picture(*flash, Art::MuzzleFlash, {2.4f, 2.4f}, kEffect - 1);
    flash->setActive(false);
    rule->fashexiaoguo = flash;

    // Over the drawn picture; the window's boss bar on top of the field says the same.
    rule->bossxuetiao =
        hurtBar(s, boss, "bossxuetiao", {0, drawnTop + 1.6f}, 7.0f, kit::rgb(0xFF6F00));
    return boss;
}

}  // namespace

void buildEnemies(SceneBuild& b) {
    LuoJi& l = b.luoji;
    // Its children are the live enemies and nothing else: the child count is the count.
    GameObject* base = kit::object(b.scene, nullptr, "tankejidi", {0, 34});
    kit::picture(*base, Art::EnemyBase, {10, 3}, -10)->still = true;
    l.tankejidi = base;
    GameObject* anchor = kit::object(b.scene, nullptr, "boss01weizhi", {0, 28});
    kit::picture(*anchor, Art::BossPad, {2, 2}, -10, 0.6f)->still = true;
    l.boss01weizhi = anchor;

    // Tanks drive up into this band, turn there and roll down on the heroes.
    GameObject* zone = kit::object(b.scene, nullptr, "tankecufaqi", {0, 40});
    zone->setTag("tankecufaqi");
    kit::picture(*zone, Art::EntryTrack, {54, 4}, -20)->still = true;
    Collider::box(*zone, {54, 4}, true);

    EnemyTemplates t = buildTemplates();
    l.tanke = Prefab("tanke", [t](Scene& s) { return buildTank(s, t); });
    Prefab* bosses[] = {&l.boss01wuti, &l.boss02wuti, &l.boss03wuti, &l.boss04wuti, &l.boss05wuti,
                        &l.boss06wuti, &l.boss07wuti, &l.boss08wuti, &l.boss09wuti};
    for (int k = 1; k <= 9; ++k)
        *bosses[k - 1] = Prefab("boss0" + std::to_string(k) + "wuti",
                                [t, k](Scene& s) { return buildBoss(s, k, t); });

    // Buying the second hero, in the heads-up band.
    Button* buy = kit::button(b.scene, &b.canvas, "GoumaiGuaiwu", {13.5f, 42.3f}, {8, 3.6f},
                              "购买主机花费\n1游戏币", "LuoJi.GoumaiGuaiwu", "maiguaitxt");
    l.maiguaitxt = kit::caption(*buy);
}

}  // namespace qm
