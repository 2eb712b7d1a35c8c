#include <string>

#include "core/LuoJi.h"
#include "core/WorldBar.h"
#include "enemies/ShanchuWuti.h"
#include "enemies/XiqumoliZidan.h"
#include "game/Art.h"
#include "game/SampleScene.h"
#include "game/SceneKit.h"
#include "hero/PlayFashe.h"
#include "hero/PlayZhuandong.h"
#include "hero/PlayZidan.h"
#include "hero/Player.h"
#include "hero/Xuanzhuan.h"
#include "hero/ZhuanxiangDian.h"
#include "hero/ZidanYidong.h"
#include "platform/Collider.h"

namespace qm {

namespace {

// Draw order in the field: the hero over the tanks' ground, its shots over the hero.
constexpr int kBurn = 18;
constexpr int kHero = 10;
constexpr int kShot = 21;
constexpr int kBar = 30;

// Damaging shots carry both bodies: the trigger is what the enemies' damage rules see, the
// solid body is what tells the shot itself it has met an enemy.
void shotBodies(GameObject& o, float radius) {
    Collider::circle(o, radius, true);
    Collider::circle(o, radius, false);
}

struct HeroTemplates {
    Prefab knife, splitOff, bullet, fireball, burning, spike, marker;
};

// Every hero projectile follows the rules of the run's weapons, whatever it looks like, so
// each knows the burning area and the split-off.
PlayZidan* projectile(GameObject& o, const HeroTemplates& t) {
    auto* rule = o.addComponent<PlayZidan>();
    rule->huoyantanbaozhawuti = t.burning;
    rule->zhuizongfenliewuqi = t.splitOff;
    return rule;
}

HeroTemplates buildTemplates() {
    HeroTemplates t;
    t.burning = Prefab("huoyantanbaozhawuti", [](Scene& s) {
        GameObject* o = s.createObject("huoyantanbaozhawuti");
        o->setTag("ChixuKouxue");
        kit::picture(*o, Art::BurningArea, {6, 6}, kBurn);
        Collider::circle(*o, 3.0f, true);
        o->addComponent<ShanchuWuti>();
        return o;
    });
    t.splitOff = Prefab("zhuizongfenliewuqi", [](Scene& s) {
        GameObject* o = s.createObject("zhuizongfenliewuqi");
        o->setTag("xiaodao");
        shotBodies(*o, 0.5f);
        o->addComponent<ZidanYidong>();
        GameObject* blade = kit::object(s, o, "xiaodaoxingzhuang", {0, 0});
        kit::picture(*blade, Art::Knife, {0.6f, 1.8f}, kShot + 1);
        blade->addComponent<Xuanzhuan>();
        return o;
    });
    t.marker = Prefab("xiqumolipengzhuangwuti", [](Scene& s) {
        GameObject* o = s.createObject("xiqumolipengzhuangwuti");
        o->setTag("Xiqumoliwuti");
        kit::picture(*o, Art::ManaOrb, {1.6f, 1.6f}, kShot + 3);
        // Solid, so the hero's solid body sees it; the hero's trigger takes it away.
        Collider::circle(*o, 0.6f, false);
        o->addComponent<XiqumoliZidan>();
        return o;
    });
    // The knife is authored small: its level scales it from 7 to 36 times, and the glow
    // rides on that scale too (and on its own, which the picture answers gently).
    t.knife = Prefab("zhujizidanwuti", [t](Scene& s) {
        GameObject* o = s.createObject("zhujizidanwuti");
        o->setTag("xiaodao");
        shotBodies(*o, 0.1f);
        PlayZidan* rule = projectile(*o, t);
        GameObject* trail = kit::object(s, o, "zhuizongwuqilizi", {0, 0});
        kit::picture(*trail, Art::KnifeTrail, {0.1f, 0.1f}, kShot, 0.6f);
        rule->zhuizongwuqilizi = trail;
        GameObject* blade = kit::object(s, o, "xiaodaoxingzhuang", {0, 0});
        kit::picture(*blade, Art::Knife, {0.08f, 0.26f}, kShot + 1);
        blade->addComponent<Xuanzhuan>();
        return o;
    });
    t.bullet = Prefab("jiqangZidan", [t](Scene& s) {
        GameObject* o = s.createObject("jiqangZidan");
        o->setTag("jiqiang");
        kit::picture(*o, Art::Bullet, {0.3f, 1.1f}, kShot);
        // The knife's level scales every physical shot up to 36 times: the body is sized for
        // that, so a scaled bullet hits no wider than it is drawn.
        shotBodies(*o, 0.06f);
        projectile(*o, t);
        return o;
    });
    t.fireball = Prefab("huoyantanwuti", [t](Scene& s) {
        GameObject* o = s.createObject("huoyantanwuti");
        o->setTag("Huoyantan");
        kit::picture(*o, Art::Fireball, {1.6f, 1.6f}, kShot);
        shotBodies(*o, 0.8f);
        projectile(*o, t);
        return o;
    });
    t.spike = Prefab("bingzhuiwuti", [t](Scene& s) {
        GameObject* o = s.createObject("bingzhuiwuti");
        o->setTag("Bingzhui");
        kit::picture(*o, Art::IceSpike, {0.8f, 2.2f}, kShot);
        shotBodies(*o, 0.5f);
        projectile(*o, t);
        return o;
    });
    return t;
}

// A bar in the field, so the panels cover it: a dark backdrop and a fill that shrinks left.
WorldBar* heroBar(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at,
                  glm::vec4 colour) {
    constexpr float kWidth = 4.0f;
    GameObject* o = kit::object(s, parent, name, at);
    kit::picture(*o, Art::Bar, {kWidth + 0.2f, 0.55f}, kBar)->color = kit::rgb(0x1A1A1A, 0.8f);
    auto* bar = o->addComponent<WorldBar>();
    bar->width = kWidth;
    GameObject* f = kit::object(s, o, name + "fill", at);
    bar->fill = kit::picture(*f, Art::Bar, {kWidth, 0.35f}, kBar + 1);
    bar->fill->color = colour;
    return bar;
}

// One hero unit. Child 0 is the turret, child 1 the bar holder, child 2 the blood-shield
// visual, which the shield rules show and hide.
GameObject* buildHero(Scene& scene, const HeroTemplates& t) {
    GameObject* hero = scene.createObject("playwuti");
    hero->setTag("Player");
    // Pointed on one side, so the mirroring on the walk shows.
    kit::picture(*hero, Art::HeroHull, {4.4f, 3}, kHero);
    // What enemy shots enter. They are solid, so each meets this body once.
    Collider::box(*hero, {4, 3}, true);
    // What the turn markers and the absorb-mana markers touch.
    Collider::box(*hero, {4, 3}, false);
    auto* unit = hero->addComponent<Player>();

    GameObject* turret = kit::object(scene, hero, "paotai", {0, 0});
    turret->addComponent<PlayZhuandong>();
    // The gun rides on the turret at its pivot, inside the hero's body, so the markers it
    // drops touch its own hero.
    GameObject* gun = kit::object(scene, turret, "paoguan", {0, 0});
    auto* fire = gun->addComponent<PlayFashe>();
    GameObject* barrel = kit::object(scene, gun, "paoguanxingzhuang", {0, 1.3f});
    kit::picture(*barrel, Art::HeroBarrel, {0.6f, 2.2f}, kHero + 1);
    kit::picture(*turret, Art::HeroTurret, {2.2f, 2.2f}, kHero + 2);
    GameObject* muzzle = kit::object(scene, gun, "xuanzhuanwuti", {0, 2.4f});
    fire->xuanzhuanwuti = muzzle;
    fire->zhujizidanwuti = t.knife;
    fire->jiqangZidan = t.bullet;
    fire->huoyantanwuti = t.fireball;
    fire->bingzhuiwuti = t.spike;
    fire->xiqumolipengzhuangwuti = t.marker;

    // Above the barrel's reach, so the gun never hides them.
    GameObject* bars = kit::object(scene, hero, "xuetiaoweizhi", {0, 3.6f});
    unit->xuetiao = heroBar(scene, bars, "xuetiao", {0, 3.3f}, kit::rgb(0xE53935));
    unit->motiao = heroBar(scene, bars, "motiao", {0, 3.95f}, kit::rgb(0x3D85C6));

    GameObject* shield = kit::object(scene, hero, "xuedunwuti", {0, 0});
    kit::picture(*shield, Art::BloodShield, {6, 6}, kHero + 3);
    shield->setActive(false);
    return hero;
}

// A post at one end of the walk; solid, so a hero's solid body meets it.
void turnMarker(Scene& scene, const std::string& tag, glm::vec2 at) {
    GameObject* o = kit::object(scene, nullptr, tag, at);
    o->setTag(tag);
    Collider::box(*o, {1, 10}, false);
    o->addComponent<ZhuanxiangDian>();
}

}  // namespace

void buildHeroes(SceneBuild& b) {
    HeroTemplates t = buildTemplates();
    b.luoji.playwuti = Prefab("playwuti", [t](Scene& s) { return buildHero(s, t); });
    // Its children are the live heroes and nothing else.
    GameObject* spawn = kit::object(b.scene, nullptr, "playchushengdi", {0, -14});
    b.luoji.playchushengdi = spawn;
    b.scene.instantiate(b.luoji.playwuti, spawn);

    // A hero heads for point 1 first and turns at the marker before it: 1 and 3 lie beyond
    // the right-hand marker, 2 and 4 beyond the left-hand one, so it paces the field.
    kit::object(b.scene, nullptr, "didian1", {24, -14});
    kit::object(b.scene, nullptr, "didian2", {-24, -14});
    kit::object(b.scene, nullptr, "didian3", {24, -14});
    kit::object(b.scene, nullptr, "didian4", {-24, -14});
    turnMarker(b.scene, "zhuanxiangdian", {18, -14});
    turnMarker(b.scene, "zhuanxiangdian1", {-18, -14});
}

}  // namespace qm
