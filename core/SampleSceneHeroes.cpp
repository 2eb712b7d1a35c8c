#include "core/LuoJi.h"
#include "core/SampleScene.h"
#include "core/SceneKit.h"
#include "platform/Collider.h"

namespace qm {

namespace {

// One hero unit. Child 2 is the blood-shield visual, which the shield rules show and hide.
GameObject* buildHero(Scene& scene) {
    GameObject* hero = scene.createObject("playwuti");
    hero->setTag("Player");
    kit::sprite(*hero, Sprite::Shape::Rect, {4, 3}, kit::rgb(0x3C78D8), 10);
    // What enemy shots enter. They are solid, so each meets this body once.
    Collider::box(*hero, {4, 3}, true);
    GameObject* turret = kit::object(scene, hero, "paotai", {0, 0});
    kit::sprite(*turret, Sprite::Shape::Triangle, {2, 3}, kit::rgb(0x9FC5F8), 11);
    kit::object(scene, hero, "xuetiaoweizhi", {0, 2.5f});
    GameObject* shield = kit::object(scene, hero, "xuedunwuti", {0, 0});
    kit::sprite(*shield, Sprite::Shape::Circle, {6, 6}, kit::rgb(0xCC0000, 0.35f), 12);
    shield->setActive(false);
    return hero;
}

}  // namespace

void buildHeroes(SceneBuild& b) {
    b.luoji.playwuti = Prefab("playwuti", buildHero);
    // Its children are the live heroes and nothing else.
    GameObject* spawn = kit::object(b.scene, nullptr, "playchushengdi", {0, -14});
    b.luoji.playchushengdi = spawn;
    b.scene.instantiate(b.luoji.playwuti, spawn);
}

}  // namespace qm
