/*
 * Builds the canvas controls: time label, speed button, experience bar, two skill buttons, hidden
 * screens and end panels, and the message pop-up. buildPanels hands the pieces the rules work with
 * to LuoJi and KeJi through their fields. Buttons here are given an action name, such as
 * LuoJi.Jiasu, instead of a function. Creation order matters, since later canvas children are
 * drawn over earlier ones.
 */
#include "core/LuoJi.h"
#include "core/SampleScene.h"
#include "core/SceneKit.h"
#include "core/TanchuXinXi.h"
#include "core/Xinxi.h"
#include "economy/KeJi.h"

namespace qm {

namespace {

const glm::vec4 kScreen = kit::rgb(0x1B2333, 0.97f);
const glm::vec4 kPanel = kit::rgb(0x26324A, 0.96f);
const glm::vec4 kLock = kit::rgb(0x000000, 0.55f);

// The label's object must be named "Xinxi", because TanchuXinXi::Start finds it by that name.
// Without it xi stays empty, and say() writes the text into each new copy instead.
void buildPopup(SceneBuild& b) {
    Scene& scene = b.scene;
    GameObject* popup = kit::object(scene, &b.canvas, "TanchuXinXi", {0, 6});
    auto* controller = popup->addComponent<TanchuXinXi>();

    // The holder stays hidden for the whole run; every message copy carries the text
    // last written into its label.
    Label* holderText = kit::label(scene, &b.canvas, "Xinxi", {0, 6}, {40, 6}, 1.8f, "");
    holderText->gameObject().addComponent<Xinxi>()->tex = holderText;
    holderText->gameObject().setActive(false);

    // The factory reads the label when it builds a copy, not here, so say() has to refresh the
    // holder before it instantiates. If the label is gone by then, the Ref tests false and the
    // copy starts empty.
    Ref<Label> templateText = holderText;
    controller->xinxx = Prefab("xinxx", [templateText](Scene& s) {
        GameObject* message = s.createObject("xinxx");
        auto* text = message->addComponent<Label>();
        text->size = {40, 6};
        text->fontSize = 1.8f;
        text->color = kit::rgb(0xFFF2CC);
        if (templateText) text->text = templateText->text;
        message->addComponent<Xinxi>()->tex = text;
        return message;
    });
}

// Both end panels hold a restart control; only one of them is ever shown.
GameObject* buildEndPanel(SceneBuild& b, const std::string& name, glm::vec4 color) {
    GameObject* p = kit::panel(b.scene, &b.canvas, name, {0, 6}, {40, 24}, color, false);
    kit::button(b.scene, p, "ChongxinKaishi", {0, -1}, {16, 4.5f}, "重新开始",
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
        kit::label(scene, &canvas, "tongjitimetxt", {-20, 45.5f}, {12, 2.5f}, 1.6f, "时间:0.0");
    Button* speed = kit::button(scene, &canvas, "Jiasu", {22, 45}, {8, 4.5f}, "游戏\n速度x1.0",
                                "LuoJi.Jiasu", "youxisudutxt");
    l.youxisudutxt = kit::caption(*speed);

    // Experience bar and its level-up marker, at the foot of the screen.
    kit::image(scene, &canvas, "jingyantiaodi", {0, -46}, {30, 1.4f}, kit::rgb(0x333333));
    // Made after jingyantiaodi with the same place and size; in the other order the backdrop would
    // be drawn over the bar.
    l.jingyantiao =
        kit::image(scene, &canvas, "jingyantiao", {0, -46}, {30, 1.4f}, kit::rgb(0x6AA84F), true);
    l.shengjianniushanshuo = kit::object(scene, &canvas, "shengjianniushanshuo", {18, -46});
    kit::sprite(*l.shengjianniushanshuo, Sprite::Shape::Diamond, {2, 2}, kit::rgb(0xFFD966), 50);
    l.shengjianniushanshuo->setActive(false);

    // Active-skill buttons with their lock covers (a shown cover blocks its button).
    for (auto [button, lock, pos] :
         {std::tuple{&l.xuedunanniuwuti, &l.xuedunsuo, glm::vec2(-20, -41)},
          std::tuple{&l.xiqumofaanniuwuti, &l.xiqumofasuo, glm::vec2(-20, -41)}}) {
        // The row is recognised by the address of its LuoJi field, and the names, action and
        // caption field below all follow from this test. A third row would be built as a second
        // xiqumofa button and overwrite its caption field.
        bool shield = button == &l.xuedunanniuwuti;
        Button* bt =
            kit::button(scene, &canvas, shield ? "xuedunanniuwuti" : "xiqumofaanniuwuti", pos,
                        {9, 4}, "", shield ? "LuoJi.XuedunJineng" : "LuoJi.XiquMofaJineng",
                        shield ? "xuedunanniutxt" : "xiqumofaanniuhuafeitxt");
        *button = &bt->gameObject();
        (shield ? l.xuedunanniutxt : l.xiqumofaanniuhuafeitxt) = kit::caption(*bt);
        (*button)->setActive(false);
        // The cover repeats its button's position and size, so a change to the button's {9, 4} is
        // needed here too or part of it stays uncovered.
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
    // Centred on y 0 and 96 high, the panel reaches down to -48, past the experience bar and
    // marker at -46. KeJi, not LuoJi, holds this one.
    b.keji.kejiyemianwuti = tech;
    b.keji.keyigoumaiwuqiwuti =
        kit::panel(scene, tech, "keyigoumaiwuqiwuti", {0, -30}, {40, 10}, kPanel, false);

    GameObject* dead = buildEndPanel(b, "silewuti", kit::rgb(0x5B1F1F, 0.97f));
    kit::label(scene, dead, "silewutitxt", {0, 10}, {36, 8}, 2.0f, "主机全部阵亡\n只能重新开始了");
    l.silewuti = dead;
    GameObject* cleared = buildEndPanel(b, "tongguanwuti", kit::rgb(0x5B4A1F, 0.97f));
    // Starts empty and is handed to LuoJi so the text can be filled in later; silewutitxt is
    // fixed, so its label is not kept.
    l.tongguanshuoming = kit::label(scene, cleared, "tongguanshuoming", {0, 10}, {36, 8}, 2.0f, "");
    l.tongguanwuti = cleared;

    // Comes after the panels, and raiseScreens keeps the children's order when it moves them, so
    // messages are drawn over an open screen.
    buildPopup(b);
}

}  // namespace qm
