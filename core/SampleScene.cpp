#include "core/SampleScene.h"

#include "core/LuoJi.h"
#include "core/SampleSceneAds.h"
#include "core/SceneKit.h"
#include "economy/KeJi.h"
#include "platform/Engine.h"

namespace qm {

void registerSampleScene(Engine& engine) {
    engine.registerScene(kSampleScene, buildSampleScene);
}

const std::vector<std::string>& sampleScenePanels() {
    static const std::vector<std::string> names = {"wuqixuanzejiemian",
                                                   "fujixuanzejiemian",
                                                   "guaiwushengjimianban",
                                                   "jinkuangshengjimianban",
                                                   "chengbaoshengjimianban",
                                                   "kejiyemianwuti",
                                                   "keyigoumaiwuqiwuti",
                                                   "silewuti",
                                                   "tongguanwuti",
                                                   "adsTestPanel",
                                                   "adScreen",
                                                   "adBanner",
                                                   "adSplash",
                                                   "adInterstitial"};
    return names;
}

void buildSampleScene(Scene& scene) {
    auto* luoji = scene.createObject("LuoJi")->addComponent<LuoJi>();
    auto* keji = scene.createObject("KeJi")->addComponent<KeJi>();
    GameObject* canvas = scene.createObject("Canvas");
    canvas->addComponent<Canvas>();
    SceneBuild b{scene, *luoji, *keji, *canvas};
    buildField(b);
    buildEnemies(b);
    buildHeroes(b);
    buildPanels(b);
    buildEconomy(b);
    buildLabels(b);
    buildSkills(b);
    buildAds(b);
    // Builders add controls in any order; the screens and panels then go on top of them,
    // and the pop-up over everything, so a screen covers what lies under it.
    for (const std::string& name : sampleScenePanels())
        for (GameObject* o : scene.findAllIncludingHidden(name))
            if (o->transform().parent() == canvas) o->transform().setAsLastSibling();
    if (GameObject* popup = scene.findIncludingHidden("TanchuXinXi"))
        popup->transform().setAsLastSibling();
}

void buildField(SceneBuild& b) {
    GameObject* bg = kit::object(b.scene, nullptr, "beijing", {0, 0});
    // The difficulty tints the material; the ground's own dark shade keeps any tint calm.
    Sprite* ground = kit::sprite(*bg, Sprite::Shape::Rect, {54, 96}, glm::vec4(1.0f), -100);
    ground->baseColor = kit::rgb(0x3A4A3A);
    b.luoji.beijingColor = ground;
    // Darker bands under the heads-up and the economy, so their labels read on any tint.
    GameObject* top = kit::object(b.scene, bg, "beijingshang", {0, 44});
    kit::sprite(*top, Sprite::Shape::Rect, {54, 8}, kit::rgb(0x000000, 0.45f), -99);
    GameObject* bottom = kit::object(b.scene, bg, "beijingxia", {0, -34});
    kit::sprite(*bottom, Sprite::Shape::Rect, {54, 28}, kit::rgb(0x000000, 0.25f), -99);
    // Mown stripes across the battle, faint enough to take the tint.
    for (int i = 0; i < 9; ++i) {
        float y = -17.0f + 6.0f * static_cast<float>(i);
        GameObject* stripe = kit::object(b.scene, bg, "beijingtiao", {0, y});
        kit::sprite(*stripe, Sprite::Shape::Rect, {54, 3}, kit::rgb(0xFFFFFF, 0.04f), -99);
    }
    buildScenery(b);
}

}  // namespace qm
