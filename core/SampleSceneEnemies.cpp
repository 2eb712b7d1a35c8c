#include "core/LuoJi.h"
#include "core/SampleScene.h"
#include "core/SceneKit.h"

namespace qm {

void buildEnemies(SceneBuild& b) {
    // Its children are the live enemies and nothing else: the child count is the count.
    GameObject* base = kit::object(b.scene, nullptr, "tankejidi", {0, 34});
    kit::sprite(*base, Sprite::Shape::Rect, {10, 3}, kit::rgb(0x5A2E2E), -10);
    b.luoji.tankejidi = base;
    b.luoji.boss01weizhi = kit::object(b.scene, nullptr, "boss01weizhi", {0, 28});
}

}  // namespace qm
