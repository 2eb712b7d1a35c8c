#include <algorithm>
#include <string>

#include "core/LuoJi.h"
#include "core/SampleScene.h"
#include "core/SceneKit.h"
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
#include "enemies/WorldBar.h"
#include "platform/Animator.h"
#include "platform/Collider.h"

namespace qm {

namespace {

using Shape = Sprite::Shape;

// Draw order in the field: bodies, then shots, then effects and bars over them.
constexpr int kBody = 5;
constexpr int kShot = 20;
constexpr int kBar = 30;
constexpr int kEffect = 40;

// Bars sit in the field, not on the canvas, so the panels cover them.
WorldBar* worldBar(Scene& s, GameObject* parent, const std::string& name, glm::vec2 at, float width,
                   glm::vec4 colour) {
    GameObject* o = kit::object(s, parent, name, at);
    kit::sprite(*o, Shape::Rect, {width + 0.2f, 0.6f}, kit::rgb(0x1A1A1A, 0.8f), kBar);
    auto* bar = o->addComponent<WorldBar>();
    bar->width = width;
    GameObject* f = kit::object(s, o, name + "fill", at);
    bar->fill = kit::sprite(*f, Shape::Rect, {width, 0.4f}, colour, kBar + 1);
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
        return o;
    });
    t.smallBlast = Prefab("baozhawutixiao", [](Scene& s) {
        GameObject* o = s.createObject("baozhawutixiao");
        kit::sprite(*o, Shape::Circle, {3.2f, 3.2f}, kit::rgb(0xFF8C1A, 0.85f), kEffect);
        o->addComponent<Baozha>();
        return o;
    });
    t.bigBlast = Prefab("baozhawuti", [](Scene& s) {
        GameObject* o = s.createObject("baozhawuti");
        kit::sprite(*o, Shape::Circle, {10, 10}, kit::rgb(0xFF5A1A, 0.85f), kEffect);
        o->addComponent<Baozha>();
        return o;
    });
    t.coin = Prefab("tankejinbi", [](Scene& s) {
        GameObject* o = s.createObject("tankejinbi");
        kit::sprite(*o, Shape::Circle, {1.4f, 1.4f}, kit::rgb(0xFFD700), kEffect + 1);
        o->addComponent<ShanchuWuti>();
        return o;
    });
    // Enemy shots are solid and the hero's catching body is a trigger, so a shot meets a
    // hero once even when the hero has a solid body beside it.
    t.bullet = Prefab("zidanwuti", [](Scene& s) {
        GameObject* o = s.createObject("zidanwuti");
        o->setTag("zidan");
        kit::sprite(*o, Shape::Rect, {0.35f, 1.2f}, kit::rgb(0xFFE066), kShot);
        Collider::circle(*o, 0.3f, false);
        o->addComponent<TankeZidan>();
        return o;
    });
    t.pulse = Prefab("tankefanshangzidan", [](Scene& s) {
        GameObject* o = s.createObject("tankefanshangzidan");
        o->setTag("fanshang");
        kit::sprite(*o, Shape::Circle, {1.2f, 1.2f}, kit::rgb(0xB266FF, 0.6f), kShot + 1);
        Collider::circle(*o, 0.6f, true);
        o->addComponent<FanshangZidan>();
        return o;
    });
    t.shell = Prefab("bosszidan", [](Scene& s) {
        GameObject* o = s.createObject("bosszidan");
        o->setTag("bosszidan");
        kit::sprite(*o, Shape::Rect, {1.4f, 0.8f}, kit::rgb(0xFF7043), kShot + 2);
        Collider::circle(*o, 0.5f, false);
        o->addComponent<BossZidan>();
        return o;
    });
    return t;
}

// One tank, facing up. Child 0 is the gun, child 1 the aim point (with the turret's look),
// child 2 the bar holder, which the tank keeps on itself and level.
GameObject* buildTank(Scene& s, const EnemyTemplates& t) {
    GameObject* tank = s.createObject("tanke");
    tank->setTag("tanke");
    kit::sprite(*tank, Shape::Rect, {2.4f, 2.8f}, kit::rgb(0x8E3B3B), kBody);
    Collider::circle(*tank, 1.3f, false);
    auto* rule = tank->addComponent<Tangke>();
    rule->tankeZongwuti = tank;
    rule->kouxuexianshiwuti = t.number;
    rule->baozhawutixiao = t.smallBlast;
    rule->tankejinbi = t.coin;

    GameObject* gun = kit::object(s, tank, "fasheqi", {0, 1.6f});
    kit::sprite(*gun, Shape::Rect, {0.6f, 2.0f}, kit::rgb(0x4E1F1F), kBody + 1);
    auto* fire = gun->addComponent<TankeFasheqi>();
    fire->zidanwuti = t.bullet;
    fire->tankefanshangzidan = t.pulse;

    GameObject* aim = kit::object(s, tank, "miaozhundian", {0, 0});
    kit::sprite(*aim, Shape::Circle, {1.4f, 1.4f}, kit::rgb(0x5E2424), kBody + 2);

    GameObject* holder = kit::object(s, tank, "tankexuetiaoweizhi", {0, 0});
    rule->tankexuetiaoweizhi = holder;
    rule->tankexuetiao = worldBar(s, holder, "tankexuetiao", {0, 2.4f}, 3.0f, kit::rgb(0xE53935));
    return tank;
}

// The nine bosses differ in shape, size and colour; later ones are bigger.
struct BossLook {
    Shape shape;
    glm::vec2 size;
    int colour;
};
constexpr BossLook kBossLooks[9] = {
    {Shape::Rect, {5.0f, 4.0f}, 0x7E57C2},   {Shape::Diamond, {6.0f, 5.0f}, 0x1E88E5},
    {Shape::Circle, {5.5f, 5.5f}, 0xF4511E}, {Shape::Triangle, {6.0f, 5.5f}, 0x43A047},
    {Shape::Rect, {6.5f, 5.0f}, 0xD81B60},   {Shape::Diamond, {7.0f, 6.0f}, 0x7CB342},
    {Shape::Circle, {6.5f, 6.5f}, 0x00ACC1}, {Shape::Triangle, {7.0f, 6.5f}, 0xFDD835},
    {Shape::Rect, {8.0f, 6.0f}, 0xB71C1C},
};

// Child 0 is the gun, child 1 the aim point, child 2 the firing effect, child 3 the bar.
GameObject* buildBoss(Scene& s, int kind, const EnemyTemplates& t) {
    const BossLook& look = kBossLooks[kind - 1];
    std::string name = "boss0" + std::to_string(kind) + "wuti";
    GameObject* boss = s.createObject(name);
    boss->setTag("tanke");
    kit::sprite(*boss, look.shape, look.size, kit::rgb(look.colour), kBody - 1);
    Collider::circle(*boss, 0.5f * std::min(look.size.x, look.size.y), false);
    boss->addComponent<Animator>();
    auto* rule = boss->addComponent<Boss>();
    rule->baozhawuti = t.bigBlast;

    float top = 0.5f * look.size.y;
    GameObject* gun = kit::object(s, boss, "bossfasheqi", {0, top + 0.5f});
    kit::sprite(*gun, Shape::Rect, {1.0f, 1.6f}, kit::rgb(0x263238), kBody);
    gun->addComponent<BossFasheeqi>()->bosszidan = t.shell;

    GameObject* aim = kit::object(s, boss, "miaozhundian", {0, 0});
    kit::sprite(*aim, Shape::Circle, 0.35f * look.size, kit::rgb(0xFFFFFF, 0.35f), kBody + 1);

    GameObject* flash = kit::object(s, boss, "fashexiaoguo", {0, top + 1.6f});
    kit::sprite(*flash, Shape::Circle, {2.2f, 2.2f}, kit::rgb(0xFFB300, 0.9f), kEffect - 1);
    flash->setActive(false);
    rule->fashexiaoguo = flash;

    rule->bossxuetiao = worldBar(s, boss, "bossxuetiao", {0, top + 2.6f}, 7.0f, kit::rgb(0xFF6F00));
    return boss;
}

}  // namespace

void buildEnemies(SceneBuild& b) {
    LuoJi& l = b.luoji;
    // Its children are the live enemies and nothing else: the child count is the count.
    GameObject* base = kit::object(b.scene, nullptr, "tankejidi", {0, 34});
    kit::sprite(*base, Sprite::Shape::Rect, {10, 3}, kit::rgb(0x5A2E2E), -10);
    l.tankejidi = base;
    GameObject* anchor = kit::object(b.scene, nullptr, "boss01weizhi", {0, 28});
    kit::sprite(*anchor, Sprite::Shape::Diamond, {2, 2}, kit::rgb(0x5A2E2E, 0.5f), -10);
    l.boss01weizhi = anchor;

    // Tanks drive up into this band, turn there and roll down on the heroes.
    GameObject* zone = kit::object(b.scene, nullptr, "tankecufaqi", {0, 40});
    zone->setTag("tankecufaqi");
    kit::sprite(*zone, Sprite::Shape::Rect, {54, 4}, kit::rgb(0x8E3B3B, 0.12f), -20);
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
