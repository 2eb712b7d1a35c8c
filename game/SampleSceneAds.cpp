/*
 * Adds the advert controls to the scene: the ad controller, the two reward buttons and, if the
 * flag was set beforehand, a test panel for the sample ad controller. A reward button carries a
 * RewardMark, which takes over its click when the scene wakes. The test panel is built from a
 * table that ties each button to a field of Shipin, so the controller finds its controls already
 * wired.
 */
#include "game/SampleSceneAds.h"

#include <vector>

#include "ads/Guanggao.h"
#include "ads/Shipin.h"
#include "core/LuoJi.h"
#include "game/RewardMark.h"
#include "game/SampleScene.h"
#include "game/SceneKit.h"

namespace qm {

namespace {

// Read only while a scene is being built: setting it later leaves the present scene as it is and
// counts from the next build, such as a restart.
bool testPanelEnabled = false;

const glm::vec4 kReward = kit::rgb(0xB8860B);
const glm::vec4 kPanel = kit::rgb(0x1F2A3D, 0.97f);

Button* rewardButton(SceneBuild& b, GameObject* parent, const std::string& name, glm::vec2 at,
                     glm::vec2 size, const std::string& caption, const std::string& mark) {
    Button* button = kit::button(b.scene, parent, name, at, size, caption, "");
    button->color = kReward;
    // The mark can be set after the component is added because Awake, which reads it, waits until
    // every builder has run.
    button->gameObject().addComponent<RewardMark>()->markAction = mark;
    return button;
}

// The handler outlives this call, so it keeps a Ref and looks the target up at each click; if the
// target is gone, the click does nothing.
void showObject(Button& button, Ref<GameObject> target, bool shown) {
    button.onClick.addListener([target, shown] {
        if (GameObject* o = target.get()) o->setActive(shown);
    });
}

// Every control of the sample controller in two columns, the two banner fields among
// them and the status line at the foot.
void buildTestPanel(SceneBuild& b) {
    Scene& scene = b.scene;
    GameObject* panel =
        kit::panel(scene, &b.canvas, "adsTestPanel", {0, 0}, {52, 88}, kPanel, false);
    // The controller sits on an object of its own, outside the panel, so closing the panel does
    // not switch it off.
    auto* shipin = kit::object(scene, nullptr, "Shipin", {0, 0})->addComponent<Shipin>();
    kit::label(scene, panel, "adsTestTitle", {0, 40}, {40, 4}, 2.2f, "广告测试")->color =
        kit::rgb(0xFFE599);

    struct Control {
        // A pointer to member, so one loop can both make the button and store it in the right
        // field of the controller.
        Ref<Button> Shipin::*field;
        const char* name;
        const char* caption;
    };
    // A row's index sets its height, and the empty row at index 4 keeps a gap for the banner
    // fields. Adding or removing a row above it means changing the 4 in fieldsY too.
    const std::vector<std::vector<Control>> rows = {
        {{&Shipin::initButton, "initButton", "初始化"},
         {&Shipin::requestPermissionButton, "requestPermissionButton", "请求权限"}},
        {{&Shipin::uploadUserActionButton, "uploadUserActionButton", "上报用户行为"},
         {&Shipin::playRewardVideoButton, "playRewardVideoButton", "播放激励视频"}},
        {{&Shipin::loadRewardVideoVerticalButton, "loadRewardVideoVerticalButton",
          "加载竖屏激励视频"},
         {&Shipin::loadRewardVideoHorizontalButton, "loadRewardVideoHorizontalButton",
          "加载横屏激励视频"}},
        {{&Shipin::loadBannerVerticalButton, "loadBannerVerticalButton", "加载竖屏Banner"},
         {&Shipin::loadBannerHorizontalButton, "loadBannerHorizontalButton", "加载横屏Banner"}},
        {},  // the banner fields
        {{&Shipin::playBannerButton, "playBannerButton", "展示Banner"}},
        {{&Shipin::loadSplashVerticalButton, "loadSplashVerticalButton", "加载竖屏开屏"},
         {&Shipin::loadSplashHorizontalButton, "loadSplashHorizontalButton", "加载横屏开屏"}},
        {{&Shipin::playSplashButton, "playSplashButton", "展示开屏"}},
        {{&Shipin::loadInterstitialVerticalButton, "loadInterstitialVerticalButton",
          "加载竖屏插屏"},
         {&Shipin::loadInterstitialHorizontalButton, "loadInterstitialHorizontalButton",
          "加载横屏插屏"}},
        {{&Shipin::playInterstitialButton, "playInterstitialButton", "展示插屏"}},
    };
    const glm::vec2 size{23, 4.8f};
    for (size_t r = 0; r < rows.size(); ++r) {
        // Row 0 lies at 33 and row 9, the last, at -22.8, which leaves room for the status line at
        // -32.
        float y = 33.0f - 6.2f * static_cast<float>(r);
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const Control& control = rows[r][c];
            // The columns span -24 to -1 and 1 to 24. A row with a single button fills the left
            // one.
            float x = c == 0 ? -12.5f : 12.5f;
            shipin->*control.field =
                kit::button(scene, panel, control.name, {x, y}, size, control.caption, "");
        }
    }

    float fieldsY = 33.0f - 6.2f * 4;
    // Takes the column's centre and fits label and input within the column: for x = -12.5 the
    // label covers -24 to -16 and the input -15.5 to -1.5.
    auto field = [&](const char* name, const char* caption, float x) {
        kit::label(scene, panel, std::string(name) + "txt", {x - 7.5f, fieldsY}, {8, 4}, 1.3f,
                   caption);
        GameObject* o = kit::object(scene, panel, name, {x + 4.0f, fieldsY});
        auto* input = o->addComponent<InputField>();
        input->size = {14, 4.4f};
        return input;
    };
    shipin->bannerBaselineInput = field("bannerBaselineInput", "Baseline", -12.5f);
    shipin->bannerOffsetInput = field("bannerOffsetInput", "Offset", 12.5f);

    Label* status = kit::label(scene, panel, "infoText", {0, -32}, {48, 8}, 1.2f, "");
    status->color = kit::rgb(0xC8E6C9);
    shipin->infoText = status;

    Button* close =
        kit::button(scene, panel, "adsTestClose", {12.5f, -39.5f}, {23, 4.8f}, "关闭", "");
    showObject(*close, Ref<GameObject>(panel), false);
    // Hangs on the canvas, not on the panel, so it is still there to click once the panel is
    // hidden.
    Button* open =
        kit::button(scene, &b.canvas, "adsTestOpen", {-21, 35.5f}, {10, 3}, "广告测试", "");
    showObject(*open, Ref<GameObject>(panel), true);
}

}  // namespace

void setAdsTestPanel(bool enabled) {
    testPanelEnabled = enabled;
}
bool adsTestPanel() {
    return testPanelEnabled;
}

// Has to run after buildPanels, since it reads the skill panel from the controller; without that
// panel the select-all reward button is not made and its field stays unset.
void buildAds(SceneBuild& b) {
    Scene& scene = b.scene;
    // Made before the reward buttons so that its own click binding comes first and RewardMark can
    // then replace it.
    auto* guanggao = kit::object(scene, nullptr, "Guanggao", {0, 0})->addComponent<Guanggao>();

    // Beside the multiplied-gold time: watch a video for 1800 s more of it.
    rewardButton(b, &b.canvas, "shuangbeijinbiBT", {22, 39.2f}, {10, 2.8f}, "看广告双倍",
                 "LuoJi.Shipinpanduan01");
    // On the skill panel, under the free select-all: watch a video for three free uses.
    if (GameObject* skills = b.luoji.guaiwushengjimianban.get())
        guanggao->quanxuancishuBT =
            rewardButton(b, skills, "quanxuancishuBT", {17.6f, -10.1f}, {15, 3.6f},
                         "看广告免费全选", "LuoJi.Shipinpanduan02");

    if (testPanelEnabled) buildTestPanel(b);
}

}  // namespace qm
