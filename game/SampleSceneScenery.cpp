#include "game/Art.h"
#include "game/SampleScene.h"
#include "game/SceneKit.h"
#include "scenery/Beijing.h"

namespace qm {

namespace {

// Trees lie over the ground and under every unit, shot and bar.
constexpr int kTree = -40;

// Seen from above, so any turn reads; each picture is lit from one side, so the turn shows.
Prefab tree(const char* name, Art art, glm::vec2 size) {
    return Prefab(name, [name, art, size](Scene& s) {
        GameObject* o = s.createObject(name);
        // Trees stand still once planted: drawn onto the ground once.
        kit::picture(*o, art, size, kTree)->still = true;
        return o;
    });
}

}  // namespace

void buildScenery(SceneBuild& b) {
    GameObject* holder = kit::object(b.scene, nullptr, "Beijing", {0, 0});
    auto* scenery = holder->addComponent<Beijing>();
    // Only its rotation matters: the trees take it as their starting turn.
    scenery->beijingyuandian = kit::object(b.scene, holder, "beijingyuandian", {0, 0});
    scenery->shumu01 = tree("shumu01", Art::TreeBroadleaf, {3.2f, 3.2f});
    scenery->shumu02 = tree("shumu02", Art::TreePine, {3.4f, 3.4f});
    scenery->shumu03 = tree("shumu03", Art::TreeShrub, {3.2f, 3.2f});
}

}  // namespace qm
