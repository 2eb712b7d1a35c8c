#include <string>
#include <vector>

#include "core/LuoJi.h"
#include "game/SampleScene.h"
#include "game/SceneKit.h"
#include "platform/GameObject.h"

namespace qm {

namespace {

const glm::vec4 kTitle = kit::rgb(0xFFE599);

// Where one label stands: under which object, where, how big.
struct Place {
    Ref<Label> LuoJi::*field;
    const char* name;
    GameObject* parent;
    glm::vec2 at;
    glm::vec2 size;
    float fontSize;
};

// A label that an earlier builder already made (a button's caption, a panel's text) keeps
// its place; only the others are made here.
void place(SceneBuild& b, const Place& p) {
    Ref<Label>& field = b.luoji.*p.field;
    if (field || !p.parent) return;
    field = kit::label(b.scene, p.parent, p.name, p.at, p.size, p.fontSize, "");
}

// The heads-up band across the top: stage, level, gold, coins, play time, multiplied gold
// and the price of an extra hero.
void buildHeadsUp(SceneBuild& b) {
    GameObject* c = &b.canvas;
    const Place places[] = {
        {&LuoJi::guankashutxt, "guankashutxt", c, {-19.5f, 44.3f}, {15, 2.2f}, 1.75f},
        {&LuoJi::zhujidengjitxt, "zhujidengjitxt", c, {-19.5f, 42.1f}, {15, 2.2f}, 1.75f},
        {&LuoJi::jinbitxt, "jinbitxt", c, {-1.5f, 46.5f}, {19, 2.2f}, 1.75f},
        {&LuoJi::youxibitxt, "youxibitxt", c, {-1.5f, 44.3f}, {19, 2.2f}, 1.75f},
        {&LuoJi::zonggongtimetxt, "zonggongtimetxt", c, {-1.5f, 42.1f}, {19, 2.2f}, 1.7f},
        // Room on its right for the control that multiplies the gold.
        {&LuoJi::shuangbeijinbitxt, "shuangbeijinbitxt", c, {-5, 39.4f}, {38, 2.2f}, 1.7f},
        {&LuoJi::maiguaitxt, "maiguaitxt", c, {11, 42.2f}, {8, 3.5f}, 1.7f},
        {&LuoJi::goumaidengjihuafeitxt, "goumaidengjihuafeitxt", c, {22, -42.5f}, {8, 3}, 1.7f},
    };
    for (const Place& p : places) place(b, p);
    // The extra hero's price is two lines: its button is as tall as two rows of the band.
    if (GameObject* buy = b.scene.findIncludingHidden("GoumaiGuaiwu"))
        if (auto* button = buy->getComponent<Button>()) {
            buy->transform().setPosition({13.5f, 42.2f, 0});
            button->size = {8.6f, 4.6f};
            if (Label* text = kit::caption(*button)) text->size = {8.4f, 4.4f};
        }
}

// The skill panel: a level text and a price text per skill, physical skills on the left and
// magic on the right, below the offer; the purchase count and the offer's prices on top and
// at the foot.
void buildSkillTexts(SceneBuild& b) {
    GameObject* panel = b.luoji.guaiwushengjimianban.get();
    if (!panel) return;
    using F = Ref<Label> LuoJi::*;
    struct Skill {
        F level, price;
        const char *levelName, *priceName;
    };
    const std::vector<Skill> physical = {
        {&LuoJi::xueliangdengjitxt, &LuoJi::dangqianxueliangtxt, "xueliangdengjitxt",
         "dangqianxueliangtxt"},
        {&LuoJi::huifudengjitxt, &LuoJi::dangqianhuifuliangtxt, "huifudengjitxt",
         "dangqianhuifuliangtxt"},
        {&LuoJi::hujiatxt, &LuoJi::hujiahuafeitxt, "hujiatxt", "hujiahuafeitxt"},
        {&LuoJi::fanshangtxt, &LuoJi::fanshanghuafeitxt, "fanshangtxt", "fanshanghuafeitxt"},
        {&LuoJi::zhuizongtxt, &LuoJi::zhuizonghuafeitxt, "zhuizongtxt", "zhuizonghuafeitxt"},
        {&LuoJi::liliangtxt, &LuoJi::lilianghuafeitxt, "liliangtxt", "lilianghuafeitxt"},
        {&LuoJi::jiqiangtxt, &LuoJi::jiqianghuafeitxt, "jiqiangtxt", "jiqianghuafeitxt"},
        {&LuoJi::xueduntxt, &LuoJi::xuedunhuafeitxt, "xueduntxt", "xuedunhuafeitxt"},
    };
    const std::vector<Skill> magic = {
        {&LuoJi::molitxt, &LuoJi::molihuafeitxt, "molitxt", "molihuafeitxt"},
        {&LuoJi::zhilitxt, &LuoJi::zhilihuafeitxt, "zhilitxt", "zhilihuafeitxt"},
        {&LuoJi::zhihuitxt, &LuoJi::zhihuihuafeitxt, "zhihuitxt", "zhihuihuafeitxt"},
        {&LuoJi::xiqumofatxt, &LuoJi::xiqumofahuafeitxt, "xiqumofatxt", "xiqumofahuafeitxt"},
        {&LuoJi::shihuapifutxt, &LuoJi::shihuapifuhuafeitxt, "shihuapifutxt",
         "shihuapifuhuafeitxt"},
        {&LuoJi::huoyantantxt, &LuoJi::huoyantanhuafeitxt, "huoyantantxt", "huoyantanhuafeitxt"},
        {&LuoJi::bingzhuitantxt, &LuoJi::bingzhuitanhuafeitxt, "bingzhuitantxt",
         "bingzhuitanhuafeitxt"},
    };
    glm::vec2 c = glm::vec2(panel->transform().position());
    for (auto [column, left] : {std::pair{&physical, -25.0f}, std::pair{&magic, 0.0f}}) {
        float y = -8.5f;
        for (const Skill& s : *column) {
            place(b, {s.level, s.levelName, panel, c + glm::vec2(left + 3.5f, y), {6, 1.8f}, 0.8f});
            place(b,
                  {s.price, s.priceName, panel, c + glm::vec2(left + 15.5f, y), {18, 1.8f}, 0.8f});
            y -= 1.9f;
        }
    }
    const Place others[] = {
        {&LuoJi::shengjicishutxt, "shengjicishutxt", panel, c + glm::vec2(-18, 24), {10, 3}, 1.2f},
        {&LuoJi::shuaxinxuyaoyouxibitxt,
         "shuaxinxuyaoyouxibitxt",
         panel,
         c + glm::vec2(-14, -25.5f),
         {12, 3},
         1.1f},
        {&LuoJi::quanxuantxt, "quanxuantxt", panel, c + glm::vec2(0, -25.5f), {12, 3}, 1.1f},
        {&LuoJi::mianfeiquanxuantxt,
         "mianfeiquanxuantxt",
         panel,
         c + glm::vec2(18, -25.5f),
         {12, 3},
         1.1f},
    };
    for (const Place& p : others) place(b, p);
}

// The timers of the two active skills sit under their buttons and hide with them.
void buildActiveSkillTexts(SceneBuild& b) {
    LuoJi& l = b.luoji;
    for (auto [button, field, name] :
         {std::tuple{l.xuedunanniuwuti.get(), &LuoJi::xueduntimetxt, "xueduntimetxt"},
          std::tuple{l.xiqumofaanniuwuti.get(), &LuoJi::xiqumofatimetxt, "xiqumofatimetxt"}}) {
        if (!button) continue;
        glm::vec2 at = glm::vec2(button->transform().position()) + glm::vec2(0, -3.3f);
        place(b, {field, name, button, at, {9, 1.6f}, 1.2f});
    }
}

// The run setup screen: the two schools, the three difficulties and the confirmation. The
// choices' captions are the labels that mark the current picks.
void buildSetupScreen(SceneBuild& b) {
    Scene& scene = b.scene;
    LuoJi& l = b.luoji;
    GameObject* screen = l.wuqixuanzejiemian.get();
    if (!screen) return;
    glm::vec2 c = glm::vec2(screen->transform().position());
    kit::label(scene, screen, "paixibiaoti", c + glm::vec2(0, 36), {40, 4}, 2.4f, "选择派系")
        ->color = kTitle;
    struct Choice {
        const char* action;
        Ref<Label> LuoJi::*caption;
        const char* captionName;
        glm::vec2 at, size;
    };
    const Choice choices[] = {
        {"XuanzeWuli", &LuoJi::wuqixuanzeshuoming1, "wuqixuanzeshuoming1", {0, 27}, {40, 7}},
        {"XuanzeMofa", &LuoJi::wuqixuanzeshuoming2, "wuqixuanzeshuoming2", {0, 18}, {40, 7}},
        {"Nandu1", &LuoJi::nandu1txt, "nandu1txt", {-15, 0}, {12, 6}},
        {"Nandu2", &LuoJi::nandu2txt, "nandu2txt", {0, 0}, {12, 6}},
        {"Nandu3", &LuoJi::nandu3txt, "nandu3txt", {15, 0}, {12, 6}},
    };
    kit::label(scene, screen, "nandubiaoti", c + glm::vec2(0, 8), {40, 4}, 2.4f, "选择难度")
        ->color = kTitle;
    for (const Choice& ch : choices) {
        Button* button = kit::button(scene, screen, ch.action, c + ch.at, ch.size, "",
                                     std::string("LuoJi.") + ch.action, ch.captionName);
        l.*ch.caption = kit::caption(*button);
    }
    kit::label(scene, screen, "nandushuoming", c + glm::vec2(0, -5.5f), {50, 3}, 1.7f,
               "科技点到200关闭难度1，到1000关闭难度2");
    kit::button(scene, screen, "QuedingKaishi", c + glm::vec2(0, -14), {20, 7}, "确定开始",
                "LuoJi.QuedingKaishi");
}

}  // namespace

void buildLabels(SceneBuild& b) {
    buildSetupScreen(b);
    buildHeadsUp(b);
    buildSkillTexts(b);
    buildActiveSkillTexts(b);
}

}  // namespace qm
