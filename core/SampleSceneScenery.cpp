#include "core/SampleScene.h"
#include "core/SceneKit.h"
#include "scenery/Beijing.h"

namespace qm {

namespace {

using Shape = Sprite::Shape;

// Trees lie over the ground and under every unit, shot and bar.
constexpr int kTree = -40;

// Seen from above, so any turn reads; the off-centre highlight shows which way each turned.
GameObject* broadleaf(Scene& s) {
    GameObject* o = s.createObject("shumu01");
    kit::sprite(*o, Shape::Circle, {3.2f, 3.2f}, kit::rgb(0x2E7D32), kTree);
    GameObject* light = kit::object(s, o, "shumu01guang", {-0.5f, 0.5f});
    kit::sprite(*light, Shape::Circle, {1.5f, 1.5f}, kit::rgb(0x66BB6A), kTree + 1);
    return o;
}

GameObject* pine(Scene& s) {
    GameObject* o = s.createObject("shumu02");
    kit::sprite(*o, Shape::Star, {3.4f, 3.4f}, kit::rgb(0x1B5E20), kTree);
    GameObject* trunk = kit::object(s, o, "shumu02gan", {0, 0});
    kit::sprite(*trunk, Shape::Circle, {0.6f, 0.6f}, kit::rgb(0x5D4037), kTree + 1);
    return o;
}

GameObject* shrub(Scene& s) {
    GameObject* o = s.createObject("shumu03");
    kit::sprite(*o, Shape::Circle, {1.6f, 1.6f}, kit::rgb(0x558B2F), kTree);
    for (glm::vec2 at : {glm::vec2(-0.9f, -0.4f), glm::vec2(0.9f, -0.4f), glm::vec2(0, 0.8f)}) {
        GameObject* leaf = kit::object(s, o, "shumu03ye", at);
        kit::sprite(*leaf, Shape::Circle, {1.3f, 1.3f}, kit::rgb(0x7CB342), kTree + 1);
    }
    return o;
}

}  // namespace

void buildScenery(SceneBuild& b) {
    GameObject* holder = kit::object(b.scene, nullptr, "Beijing", {0, 0});
    auto* scenery = holder->addComponent<Beijing>();
    // Only its rotation matters: the trees take it as their starting turn.
    scenery->beijingyuandian = kit::object(b.scene, holder, "beijingyuandian", {0, 0});
    scenery->shumu01 = Prefab("shumu01", broadleaf);
    scenery->shumu02 = Prefab("shumu02", pine);
    scenery->shumu03 = Prefab("shumu03", shrub);
}

}  // namespace qm
