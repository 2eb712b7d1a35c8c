#include "game/SampleScene.h"

#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "game/Art.h"
#include "game/SampleSceneAds.h"
#include "game/SceneKit.h"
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
    // The difficulty tints the material; the drawn ground shows it as a wash over the grass,
    // with darker bands under the heads-up and the economy so their labels read.
    Sprite* ground = kit::picture(*bg, Art::Field, {54, 96}, -100);
    ground->still = true;
    b.luoji.beijingColor = ground;
    buildScenery(b);
}

}  // namespace qm
