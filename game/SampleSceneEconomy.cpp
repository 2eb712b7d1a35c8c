#include <string>

#include "companions/FuJi.h"
#include "companions/FujiXianshi.h"
#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "economy/CheZi.h"
#include "economy/CheZiKong.h"
#include "economy/ChengBao.h"
#include "economy/CheziMan.h"
#include "economy/JinKuang.h"
#include "game/Art.h"
#include "game/SampleScene.h"
#include "game/SceneKit.h"
#include "platform/Collider.h"

namespace qm {

namespace {

// The economy band: castle on the left, mine on the right, the road between them.
constexpr glm::vec2 kCastle{-18, -32};
constexpr glm::vec2 kMine{18, -32};
constexpr glm::vec2 kStationSize{7, 5};

const glm::vec4 kPanelTitle = kit::rgb(0xFFE599);

// The mine and castle upgrade sheets: the full width of the band, from just under the
// heroes' patrol line down to the row of the level controls.
constexpr glm::vec2 kUpgradeSheetAt{0, -28.75f};
constexpr glm::vec2 kUpgradeSheetSize{54, 22.5f};

// One cart kind: a small body with a trigger that the stations see.
template <class Behaviour>
Prefab cartTemplate(const std::string& name, Art art) {
    return Prefab(name, [name, art](Scene& scene) {
        GameObject* cart = scene.createObject(name);
        kit::picture(*cart, art, {2.6f, 1.6f}, 5);
        Collider::circle(*cart, 0.8f, true);
        cart->addComponent<Behaviour>();
        return cart;
    });
}

void buildStations(SceneBuild& b) {
    Scene& scene = b.scene;
    kit::picture(*kit::object(scene, nullptr, "lu", {0, kCastle.y - 0.9f}), Art::Road,
                 {kMine.x - kCastle.x, 0.8f}, -50)
        ->still = true;

    GameObject* castle = kit::object(scene, nullptr, "chengbao", kCastle);
    castle->setTag("chengbao");
    kit::picture(*castle, Art::Castle, kStationSize, 1);
    Collider::box(*castle, kStationSize, true);
    castle->addComponent<ChengBao>();

    GameObject* mine = kit::object(scene, nullptr, "jinkuang", kMine);
    mine->setTag("jinkuang");
    kit::picture(*mine, Art::Mine, kStationSize, 1);
    Collider::box(*mine, kStationSize, true);
    mine->addComponent<JinKuang>();

    b.luoji.chezikongwuti = cartTemplate<CheZi>("chezikongwuti", Art::CartEmpty);
    b.luoji.chezimanwuti = cartTemplate<CheziMan>("chezimanwuti", Art::CartFull);
    b.luoji.chezimeizhuangwuti = cartTemplate<CheZiKong>("chezimeizhuangwuti", Art::CartBare);
}

// The controls of the band: each station's panel button, the mine's stock and refill bar,
// the coin purchase and the two automatic switches.
void buildBandControls(SceneBuild& b) {
    Scene& scene = b.scene;
    LuoJi& l = b.luoji;
    GameObject* canvas = &b.canvas;
    l.jinkuangjinbitxt = kit::label(scene, canvas, "jinkuangjinbitxt", kMine + glm::vec2(0, 10),
                                    {18, 2.4f}, 1.75f, "");
    kit::image(scene, canvas, "jinkuanghuifudi", kMine + glm::vec2(0, 7.8f), {10, 1},
               kit::rgb(0x333333));
    l.jinkuanghuifuIMAGE =
        kit::image(scene, canvas, "jinkuanghuifuIMAGE", kMine + glm::vec2(0, 7.8f), {10, 1},
                   kit::rgb(0xFFD54F), true);
    kit::button(scene, canvas, "JinkuangShengjibt", kMine + glm::vec2(0, 5.2f), {12, 2.8f},
                "升级金矿", "LuoJi.JinkuangShengjibt");
    kit::button(scene, canvas, "ChengbaoShengjibt", kCastle + glm::vec2(0, 5.2f), {12, 2.8f},
                "升级城堡", "LuoJi.ChengbaoShengjibt");
    kit::button(scene, canvas, "GoumaiYouxiBi", {0, -27}, {12, 3.6f}, "购买游戏币\n1000金币",
                "LuoJi.GoumaiYouxiBi");
    l.iszidongshengjitxt =
        kit::caption(*kit::button(scene, canvas, "IsZidongShengji", {-6.5f, -38}, {11, 3}, "",
                                  "LuoJi.IsZidongShengji", "iszidongshengjitxt"));
    l.zidongmaibitxt = kit::caption(*kit::button(scene, canvas, "ZidongMaibi", {6.5f, -38}, {11, 3},
                                                 "", "LuoJi.ZidongMaibi", "zidongmaibitxt"));
}

struct UpgradeRow {
    const char* action;  // also the button's name
    Ref<Label> LuoJi::*value;
    const char* valueName;
    Ref<Label> LuoJi::*price;  // the button's caption
    const char* priceName;
};

// An upgrade panel is a sheet over the economy band, never over the field: the battle runs on
// while it is open, so the heroes' patrol line and the tanks above it stay in view. A title
// with its close control on top, then a column per upgrade: what it is now, and a button
// that shows its price and buys it.
void buildUpgradePanel(SceneBuild& b, GameObject* panel, const char* titleName, const char* title,
                       const std::vector<UpgradeRow>& rows, const char* close) {
    if (!panel) return;
    Scene& scene = b.scene;
    panel->transform().setPosition(glm::vec3(kUpgradeSheetAt, 0));
    if (auto* backdrop = panel->getComponent<Image>()) backdrop->size = kUpgradeSheetSize;
    glm::vec2 c = kUpgradeSheetAt;
    float top = c.y + kUpgradeSheetSize.y * 0.5f;
    kit::label(scene, panel, titleName, {c.x - 13, top - 2.6f}, {24, 3}, 2.1f, title)->color =
        kPanelTitle;
    Button* back = kit::button(scene, panel, close, {c.x + 19, top - 2.6f}, {11, 3.6f}, "返回",
                               std::string("LuoJi.") + close);
    if (Label* text = kit::caption(*back)) text->fontSize = 1.7f;
    float x = -17.5f;
    for (const UpgradeRow& row : rows) {
        b.luoji.*row.value =
            kit::label(scene, panel, row.valueName, {c.x + x, top - 8.4f}, {16.5f, 4.6f}, 1.7f, "");
        Button* buy = kit::button(scene, panel, row.action, {c.x + x, top - 15.2f}, {16.5f, 6.4f},
                                  "", std::string("LuoJi.") + row.action, row.priceName);
        b.luoji.*row.price = kit::caption(*buy);
        if (Label* price = (b.luoji.*row.price).get()) price->fontSize = 1.7f;
        x += 17.5f;
    }
}

void buildUpgradePanels(SceneBuild& b) {
    buildUpgradePanel(
        b, b.luoji.jinkuangshengjimianban.get(), "jinkuangbiaoti", "金矿升级",
        {{"ShengjiJinkuangZongliang", &LuoJi::jinkuangjinbiZongtxt, "jinkuangjinbiZongtxt",
          &LuoJi::jinkuangZongjinbishengjihuafeitxt, "jinkuangZongjinbishengjihuafeitxt"},
         {"ShengjiJinkuangCD", &LuoJi::jinkuangCDtxt, "jinkuangCDtxt", &LuoJi::jinkuangCDHuafeitxt,
          "jinkuangCDHuafeitxt"},
         {"ShengjiJinkuangHuifuliang", &LuoJi::jinkuanghuifuliangtxt, "jinkuanghuifuliangtxt",
          &LuoJi::jinkuanghuifulianghuafeitxt, "jinkuanghuifulianghuafeitxt"}},
        "JinkuangFanhui");
    buildUpgradePanel(
        b, b.luoji.chengbaoshengjimianban.get(), "chengbaobiaoti", "城堡升级",
        {{"ShengjiChengbaorongliang", &LuoJi::chengbaorongliangtxt, "chengbaorongliangtxt",
          &LuoJi::chengbaoronglianghuafeitxt, "chengbaoronglianghuafeitxt"},
         {"ShengjichengbaoFache", &LuoJi::chengbaofacheCDtxt, "chengbaofacheCDtxt",
          &LuoJi::chengbaofacheCDhuafeitxt, "chengbaofacheCDhuafeitxt"},
         {"Shengjicherongliang", &LuoJi::chezaijinbitxt, "chezaijinbitxt", &LuoJi::chezaihuafeitxt,
          "chezaihuafeitxt"}},
        "ChengbaoFanhui");
}

// The tech page: the points, a row per tech with its buy button, the reset, and the weapon
// purchase panel. The page opens from a button of the heads-up band.
void buildTechPage(SceneBuild& b) {
    Scene& scene = b.scene;
    KeJi& k = b.keji;
    kit::button(scene, &b.canvas, "KejiYemian", {13.5f, 46.3f}, {8, 2.8f}, "科技",
                "KeJi.KejiYemian");
    GameObject* page = k.kejiyemianwuti.get();
    if (!page) return;
    glm::vec2 c = glm::vec2(page->transform().position());
    k.zongkejitxt =
        kit::label(scene, page, "zongkejitxt", c + glm::vec2(0, 35), {40, 4.5f}, 1.8f, "");

    Ref<Label> KeJi::*texts[] = {&KeJi::keji01, &KeJi::keji02, &KeJi::keji03,
                                 &KeJi::keji04, &KeJi::keji05, &KeJi::keji06};
    float y = 28;
    for (int i = 1; i <= 8; ++i, y -= 6.5f) {
        std::string n = "0" + std::to_string(i);
        std::string text = i == 7   ? "7.自动购买主机\n需要科技点10"
                           : i == 8 ? "8.开放武器购买\n需要科技点20"
                                    : "";
        Label* line = kit::label(scene, page, "keji" + n + (i <= 6 ? "" : "shuoming"),
                                 c + glm::vec2(-6, y), {38, 5.6f}, 1.7f, text);
        if (i <= 6) k.*texts[i - 1] = line;
        kit::button(scene, page, "ShengjiKeji" + n, c + glm::vec2(19, y), {12, 4.5f},
                    i <= 6 ? "升级" : "购买", "KeJi.ShengjiKeji" + n);
    }
    kit::button(scene, page, "Chongzhi", c + glm::vec2(-12, -22.5f), {14, 4}, "重置科技点",
                "KeJi.Chongzhi");
    kit::button(scene, page, "KejiYemian", c + glm::vec2(12, -22.5f), {12, 4}, "返回",
                "KeJi.KejiYemian");

    // The weapon text sits beside the panel, not in it: with no weapon levelled the panel
    // is hidden and the text says why.
    GameObject* weapons = k.keyigoumaiwuqiwuti.get();
    glm::vec2 w = weapons ? glm::vec2(weapons->transform().position()) : c + glm::vec2(0, -30);
    if (weapons)
        kit::button(scene, weapons, "Goumaiwuqi", w + glm::vec2(10, 0), {14, 5}, "升级武器",
                    "LuoJi.Goumaiwuqi");
    k.keji08txt = kit::label(scene, page, "keji08txt", w + glm::vec2(-10, 0), {18, 6}, 1.75f, "");
}

// The companion screen: one choice per companion, its name on the button and beside it
// what it grants at the current tech levels.
void buildCompanionScreen(SceneBuild& b) {
    Scene& scene = b.scene;
    GameObject* screen = b.luoji.fujixuanzejiemian.get();
    if (!screen) return;
    glm::vec2 c = glm::vec2(screen->transform().position());
    kit::label(scene, screen, "fujixuanzebiaoti", c + glm::vec2(0, 42), {40, 4}, 2.4f, "选择副机")
        ->color = kPanelTitle;
    const char* names[] = {"金币副机", "血量副机", "魔法副机", "回血副机", "回魔副机", "经验副机"};
    Ref<Label> KeJi::*effects[] = {&KeJi::fuji01, &KeJi::fuji02, &KeJi::fuji03, &KeJi::fuji04,
                                   &KeJi::fuji05};
    float y = 32;
    for (int i = 1; i <= 6; ++i, y -= 11) {
        std::string n = "0" + std::to_string(i);
        kit::button(scene, screen, "Fuji" + n, c + glm::vec2(-12, y), {18, 6}, names[i - 1],
                    "LuoJi.Fuji" + n);
        Label* effect =
            kit::label(scene, screen, i <= 5 ? "fuji" + n : "fuji06txt", c + glm::vec2(10, y),
                       {26, 6}, 1.75f, i <= 5 ? "" : "6.每60秒等级+1");
        if (i <= 5) b.keji.*effects[i - 1] = effect;
    }
}

// The companion on the field, and the rising text it announces its grants with.
void buildCompanion(SceneBuild& b) {
    Scene& scene = b.scene;
    GameObject* companion = kit::object(scene, nullptr, "fuji", {-8, -18.5f});
    // Which of the six it is shows once it is chosen: the window dresses it (front end).
    kit::picture(*companion, Art::Companion, {3.0f, 3.0f}, 9);
    auto* fuji = companion->addComponent<FuJi>();
    fuji->xinxitishi = Prefab("xinxitishi", [](Scene& s) {
        GameObject* note = s.createObject("xinxitishi");
        auto* text = note->addComponent<Label>();
        text->size = {18, 2.4f};
        text->fontSize = 1.7f;
        note->addComponent<FujiXianshi>()->fujixianshitxt = text;
        return note;
    });
}

}  // namespace

void buildEconomy(SceneBuild& b) {
    buildStations(b);
    buildBandControls(b);
    buildUpgradePanels(b);
    buildTechPage(b);
    buildCompanionScreen(b);
    buildCompanion(b);
}

}  // namespace qm
