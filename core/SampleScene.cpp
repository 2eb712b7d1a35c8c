#include "core/SampleScene.h"

#include "core/LuoJi.h"
#include "core/SceneKit.h"
#include "economy/KeJi.h"
#include "platform/Engine.h"

namespace qm {

void registerSampleScene(Engine& engine) { engine.registerScene(kSampleScene, buildSampleScene); }

const std::vector<std::string>& sampleScenePanels() {
    static const std::vector<std::string> names = {
        "wuqixuanzejiemian",      "fujixuanzejiemian", "guaiwushengjimianban",
        "jinkuangshengjimianban", "chengbaoshengjimianban", "kejiyemianwuti",
        "keyigoumaiwuqiwuti",     "silewuti",          "tongguanwuti"};
    return names;
}

void buildSampleScene(Scene& scene) {
    auto* luoji = scene.createObject("LuoJi")->addComponent<LuoJi>();
    auto* keji = scene.createObject("KeJi")->addComponent<KeJi>();
    GameObject* canvas = scene.createObject("Canvas");
    SceneBuild b{scene, *luoji, *keji, *canvas};
    buildField(b);
    buildEnemies(b);
    buildHeroes(b);
    buildPanels(b);
    buildEconomy(b);
    buildLabels(b);
}

void buildField(SceneBuild& b) {
    GameObject* bg = kit::object(b.scene, nullptr, "beijing", {0, 0});
    b.luoji.beijingColor = kit::sprite(*bg, Sprite::Shape::Rect, {54, 96}, kit::rgb(0x3A4A3A), -100);
}

}  // namespace qm
