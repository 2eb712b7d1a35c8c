#include <algorithm>
#include <string>

#include "core/Format.h"
#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "core/RunSummary.h"
#include "core/TanchuXinXi.h"
#include "core/Xinxi.h"
#include "game/SampleScene.h"
#include "game/SceneKit.h"

namespace qm {

namespace {

const glm::vec4 kScreen = kit::rgb(0x1B2333, 0.97f);
const glm::vec4 kPanel = kit::rgb(0x26324A, 0.96f);
const glm::vec4 kLock = kit::rgb(0x000000, 0.55f);

// The pop-up rises from just above the heroes' bars through an empty stretch of the field:
// over its whole rise no screen or panel has a heading there.
constexpr glm::vec2 kPopupAt{0, -4};
constexpr float kPopupLine = 1.8f;
const glm::vec4 kPlateEdge = kit::rgb(0xE8C35A);
const glm::vec4 kPlate = kit::rgb(0x151B27);

// How wide a message sets at the pop-up's line height, guessed from its characters: the
// plate is sized when the copy is made, before any font has measured it. Wide (CJK and
// full-width) characters take about a line height, the others about half.
glm::vec2 messageSize(const std::string& text) {
    float widest = 0, line = 0;
    int lines = 1;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        } else {
            line += n >= 3 ? 0.95f : 0.55f;
        }
        i += n;
    }
    widest = std::max(widest, line);
    return {widest * kPopupLine, static_cast<float>(lines) * kPopupLine};
}

void buildPopup(SceneBuild& b) {
    Scene& scene = b.scene;
    GameObject* popup = kit::object(scene, &b.canvas, "TanchuXinXi", kPopupAt);
    auto* controller = popup->addComponent<TanchuXinXi>();

    // The holder stays hidden for the whole run; every message copy carries the text
    // last written into its label.
    Label* holderText = kit::label(scene, &b.canvas, "Xinxi", kPopupAt, {40, 6}, kPopupLine, "");
    holderText->gameObject().addComponent<Xinxi>()->tex = holderText;
    holderText->gameObject().setActive(false);

    // A message is text on a rounded dark plate with a gold edge, so it reads over the
    // battle, a panel or another text.
    Ref<Label> templateText = holderText;
    controller->xinxx = Prefab("xinxx", [templateText](Scene& s) {
        GameObject* message = s.createObject("xinxx");
        static const std::string none;
        const std::string& text = templateText ? templateText->text : none;
        glm::vec2 inner = messageSize(text);
        glm::vec2 plate =
            glm::clamp(inner + glm::vec2(2.4f, 1.2f), glm::vec2(8, 3), glm::vec2(52, 20));
        kit::sprite(*kit::object(s, message, "xinxxbian", {0, 0}), Sprite::Shape::RoundRect, plate,
                    kPlateEdge);
        kit::sprite(*kit::object(s, message, "xinxxdi", {0, 0}), Sprite::Shape::RoundRect,
                    plate - glm::vec2(0.4f), kPlate);
        auto* label = kit::object(s, message, "xinxxwenzi", {0, 0})->addComponent<Label>();
        label->size = plate - glm::vec2(1.2f, 0.6f);
        label->fontSize = kPopupLine;
        label->color = kit::rgb(0xFFF2CC);
        spareText::assign(label->text, text);
        message->addComponent<Xinxi>()->tex = label;
        return message;
    });
}

// Both end panels hold a restart control; only one of them is ever shown. Under the rules'
// words each sums the run up and hints at what to build up next.
GameObject* buildEndPanel(SceneBuild& b, const std::string& name, glm::vec4 color) {
    GameObject* p = kit::panel(b.scene, &b.canvas, name, {0, 6}, {46, 38}, color, false);
    auto* sum = p->addComponent<RunSummary>();
    sum->summary = kit::label(b.scene, p, name + "zongjie", {0, 7}, {40, 10}, 1.9f, "");
    sum->hint = kit::label(b.scene, p, name + "tishi", {0, -2}, {42, 5}, 1.75f, "");
    sum->hint->color = kit::rgb(0xFFE599);
    kit::button(b.scene, p, "ChongxinKaishi", {0, -8.5f}, {18, 5}, "重新开始",
                "LuoJi.ChongxinKaishi");
    return p;
}

}  // namespace

void buildPanels(SceneBuild& b) {
    Scene& scene = b.scene;
    LuoJi& l = b.luoji;
    GameObject& canvas = b.canvas;

    // Heads-up band.
    l.tongjitimetxt =
        kit::label(scene, &canvas, "tongjitimetxt", {-19.5f, 46.5f}, {15, 2.2f}, 1.75f, "时间:0.0");
    Button* speed = kit::button(scene, &canvas, "Jiasu", {22, 45}, {8, 4.5f}, "游戏\n速度x1.0",
                                "LuoJi.Jiasu", "youxisudutxt");
    l.youxisudutxt = kit::caption(*speed);

    // Experience bar and its level-up marker, at the foot of the screen.
    kit::image(scene, &canvas, "jingyantiaodi", {0, -46}, {30, 1.4f}, kit::rgb(0x333333));
    l.jingyantiao =
        kit::image(scene, &canvas, "jingyantiao", {0, -46}, {30, 1.4f}, kit::rgb(0x6AA84F), true);
    l.shengjianniushanshuo = kit::object(scene, &canvas, "shengjianniushanshuo", {18, -46});
    kit::sprite(*l.shengjianniushanshuo, Sprite::Shape::Diamond, {2, 2}, kit::rgb(0xFFD966), 50);
    l.shengjianniushanshuo->setActive(false);

    // Active-skill buttons with their lock covers (a shown cover blocks its button).
    for (auto [button, lock, pos] :
         {std::tuple{&l.xuedunanniuwuti, &l.xuedunsuo, glm::vec2(-20, -41)},
          std::tuple{&l.xiqumofaanniuwuti, &l.xiqumofasuo, glm::vec2(-20, -41)}}) {
        bool shield = button == &l.xuedunanniuwuti;
        Button* bt =
            kit::button(scene, &canvas, shield ? "xuedunanniuwuti" : "xiqumofaanniuwuti", pos,
                        {9, 4}, "", shield ? "LuoJi.XuedunJineng" : "LuoJi.XiquMofaJineng",
                        shield ? "xuedunanniutxt" : "xiqumofaanniuhuafeitxt");
        *button = &bt->gameObject();
        (shield ? l.xuedunanniutxt : l.xiqumofaanniuhuafeitxt) = kit::caption(*bt);
        (*button)->setActive(false);
        GameObject* cover = kit::panel(scene, button->get(), shield ? "xuedunsuo" : "xiqumofasuo",
                                       pos, {9, 4}, kLock, false);
        *lock = cover;
    }

    // Screens and panels, hidden until the rules show them.
    l.wuqixuanzejiemian =
        kit::panel(scene, &canvas, "wuqixuanzejiemian", {0, 0}, {54, 96}, kScreen, false);
    l.fujixuanzejiemian =
        kit::panel(scene, &canvas, "fujixuanzejiemian", {0, 0}, {54, 96}, kScreen, false);

    GameObject* skills =
        kit::panel(scene, &canvas, "guaiwushengjimianban", {0, 4}, {50, 56}, kPanel, false);
    l.guaiwushengjimianban = skills;
    l.shengjisuo = kit::panel(scene, skills, "shengjisuo", {0, 8}, {48, 22}, kLock, false);
    l.mianfeiquanxuanwuti = kit::object(scene, skills, "mianfeiquanxuanwuti", {14, -18});
    kit::sprite(*l.mianfeiquanxuanwuti, Sprite::Shape::Diamond, {2, 2}, kit::rgb(0xFFD966), 50);
    l.mianfeiquanxuanwuti->setActive(false);

    l.jinkuangshengjimianban =
        kit::panel(scene, &canvas, "jinkuangshengjimianban", {0, -18}, {50, 34}, kPanel, false);
    l.chengbaoshengjimianban =
        kit::panel(scene, &canvas, "chengbaoshengjimianban", {0, -18}, {50, 34}, kPanel, false);

    // Full height, so nothing at the foot of the screen (taking a level) can be pressed under it.
    GameObject* tech =
        kit::panel(scene, &canvas, "kejiyemianwuti", {0, 0}, {54, 96}, kScreen, false);
    b.keji.kejiyemianwuti = tech;
    b.keji.keyigoumaiwuqiwuti =
        kit::panel(scene, tech, "keyigoumaiwuqiwuti", {0, -30}, {40, 10}, kPanel, false);

    GameObject* dead = buildEndPanel(b, "silewuti", kit::rgb(0x5B1F1F, 0.97f));
    kit::label(scene, dead, "silewutitxt", {0, 19}, {40, 7}, 2.2f, "主机全部阵亡\n只能重新开始了");
    l.silewuti = dead;
    GameObject* cleared = buildEndPanel(b, "tongguanwuti", kit::rgb(0x5B4A1F, 0.97f));
    l.tongguanshuoming = kit::label(scene, cleared, "tongguanshuoming", {0, 19}, {40, 7}, 2.2f, "");
    l.tongguanwuti = cleared;

    buildPopup(b);
}

}  // namespace qm
