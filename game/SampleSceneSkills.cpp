#include <string>
#include <vector>

#include "core/LuoJi.h"
#include "game/SampleScene.h"
#include "game/SceneKit.h"

namespace qm {

namespace {

using LabelField = Ref<Label> LuoJi::*;

const glm::vec4 kTitle = kit::rgb(0xFFE599);
const glm::vec4 kPhysicalCard = kit::rgb(0x7A4034);
const glm::vec4 kMagicCard = kit::rgb(0x34487A);
const glm::vec4 kSharedCard = kit::rgb(0x5E4A78);

// The panel as tall as its rows: the controls on top, the offer under its lock, the
// re-roll and select-alls, and under them a free strip for the video control that grants
// free select-alls.
const glm::vec2 kPanelAt{0, 10}, kPanelSize{54, 46};
const glm::vec2 kLockAt{0, 13.5f}, kLockSize{53, 24};
const float kTopRow = 28.5f, kBottomRow = -4.5f;
// The offer's slots across the lock overlay, and the card size that fits three of them.
const glm::vec2 kSlots[3] = {{-17.6f, 13.5f}, {0, 13.5f}, {17.6f, 13.5f}};
const glm::vec2 kCardSize{17.2f, 23};
// Parked cards wait far below the screen, under a lid that takes their clicks.
const glm::vec2 kParking{0, -400};

// Moves an existing label onto an object, at a world position and size; it keeps its name
// and its field, so the label rules write it wherever it stands.
Label* adopt(SceneBuild& b, LabelField field, GameObject& owner, glm::vec2 at, glm::vec2 size,
             float fontSize) {
    Label* label = (b.luoji.*field).get();
    if (!label) return nullptr;
    label->transform().setParent(&owner, true);
    label->transform().setPosition(glm::vec3(at, 0.0f));
    label->size = size;
    label->fontSize = fontSize;
    return label;
}

// A card's level text is two lines, the skill and its level; the card shows them side by
// side as its title line, each line as the rules wrote it, with the price and effect text as
// its body below.
class TitleLine : public Component {
  public:
    Ref<Label> source, name, level;
    void Start() override { Update(); }
    void Update() override {
        const Label* s = source.get();
        if (!s) return;
        size_t cut = s->text.find('\n');
        std::string first = s->text.substr(0, cut);
        std::string rest = cut == std::string::npos ? "" : s->text.substr(cut + 1);
        if (Label* n = name.get(); n && n->text != first) n->text = first;
        if (Label* l = level.get(); l && l->text != rest) l->text = rest;
    }
};

// A button whose caption is a label the label builder made; kit::caption finds it as the
// button's first child.
Button* captioned(SceneBuild& b, GameObject* parent, const std::string& name, glm::vec2 at,
                  glm::vec2 size, const std::string& action, LabelField caption, float fontSize) {
    GameObject* o = kit::object(b.scene, parent, name, at);
    auto* button = o->addComponent<Button>();
    button->size = size;
    kit::bind(*button, action);
    adopt(b, caption, *o, at, size * 0.94f, fontSize);
    return button;
}

struct CardKind {
    Ref<GameObject> LuoJi::*field;
    const char* name;
    const char* action;
    LabelField level, price;
    glm::vec4 color;
};

// The fifteen cards: the physical eight (reflect among them, shared with magic), then the
// magic seven. Each shows its own level and price texts.
const std::vector<CardKind>& cards() {
    static const std::vector<CardKind> list = {
        {&LuoJi::jinengwuti1, "jinengwuti1", "LuoJi.Xueliang", &LuoJi::xueliangdengjitxt,
         &LuoJi::dangqianxueliangtxt, kPhysicalCard},
        {&LuoJi::jinengwuti2, "jinengwuti2", "LuoJi.Huifuliang", &LuoJi::huifudengjitxt,
         &LuoJi::dangqianhuifuliangtxt, kPhysicalCard},
        {&LuoJi::jinengwuti3, "jinengwuti3", "LuoJi.HuJia", &LuoJi::hujiatxt,
         &LuoJi::hujiahuafeitxt, kPhysicalCard},
        {&LuoJi::jinengwuti4, "jinengwuti4", "LuoJi.FanShang", &LuoJi::fanshangtxt,
         &LuoJi::fanshanghuafeitxt, kSharedCard},
        {&LuoJi::jinengwuti5, "jinengwuti5", "LuoJi.Xuedun", &LuoJi::xueduntxt,
         &LuoJi::xuedunhuafeitxt, kPhysicalCard},
        {&LuoJi::jinengwuti6, "jinengwuti6", "LuoJi.Liliang", &LuoJi::liliangtxt,
         &LuoJi::lilianghuafeitxt, kPhysicalCard},
        {&LuoJi::jinengwuti7, "jinengwuti7", "LuoJi.Jiqiang", &LuoJi::jiqiangtxt,
         &LuoJi::jiqianghuafeitxt, kPhysicalCard},
        {&LuoJi::jinengwuti8, "jinengwuti8", "LuoJi.ZhuiZong", &LuoJi::zhuizongtxt,
         &LuoJi::zhuizonghuafeitxt, kPhysicalCard},
        {&LuoJi::jinengwuti01, "jinengwuti01", "LuoJi.Moli", &LuoJi::molitxt, &LuoJi::molihuafeitxt,
         kMagicCard},
        {&LuoJi::jinengwuti02, "jinengwuti02", "LuoJi.Zhili", &LuoJi::zhilitxt,
         &LuoJi::zhilihuafeitxt, kMagicCard},
        {&LuoJi::jinengwuti03, "jinengwuti03", "LuoJi.Zhihui", &LuoJi::zhihuitxt,
         &LuoJi::zhihuihuafeitxt, kMagicCard},
        {&LuoJi::jinengwuti04, "jinengwuti04", "LuoJi.Xiqumofa", &LuoJi::xiqumofatxt,
         &LuoJi::xiqumofahuafeitxt, kMagicCard},
        {&LuoJi::jinengwuti05, "jinengwuti05", "LuoJi.ShihuaPifu", &LuoJi::shihuapifutxt,
         &LuoJi::shihuapifuhuafeitxt, kMagicCard},
        {&LuoJi::jinengwuti06, "jinengwuti06", "LuoJi.Huoyantan", &LuoJi::huoyantantxt,
         &LuoJi::huoyantanhuafeitxt, kMagicCard},
        {&LuoJi::jinengwuti07, "jinengwuti07", "LuoJi.Bingzhuitan", &LuoJi::bingzhuitantxt,
         &LuoJi::bingzhuitanhuafeitxt, kMagicCard},
    };
    return list;
}

// Moves an object to the end of its parent's children, so it is drawn over (and takes the
// clicks of) everything made before it there.
void raise(GameObject* o) {
    if (o) o->transform().setAsLastSibling();
}

void buildCards(SceneBuild& b, GameObject* panel) {
    LuoJi& l = b.luoji;
    for (const CardKind& entry : cards()) {
        GameObject* card = kit::object(b.scene, panel, entry.name, kParking);
        auto* button = card->addComponent<Button>();
        button->size = kCardSize;
        button->color = entry.color;
        // The bool says nothing to the upgrade; a click passes true as the select-all does.
        kit::bind(*button, entry.action, "true");
        // The rules' own level label stays on the card, written as ever, and lends its two
        // lines to the title line.
        Label* level = adopt(b, entry.level, *card, kParking + glm::vec2(0, 8.8f), {16, 4}, 2.2f);
        if (level) {
            level->gameObject().setActive(false);
            auto* title = card->addComponent<TitleLine>();
            title->source = level;
            title->name = kit::label(b.scene, card, std::string(entry.name) + "mingcheng",
                                     kParking + glm::vec2(-2.6f, 9), {11, 3.2f}, 2.3f, "");
            title->name->color = kTitle;
            title->level = kit::label(b.scene, card, std::string(entry.name) + "dengji",
                                      kParking + glm::vec2(5.4f, 9), {5.8f, 2.6f}, 1.7f, "");
        }
        adopt(b, entry.price, *card, kParking + glm::vec2(0, -2.2f), {15.8f, 16}, 1.75f);
        l.*entry.field = card;
    }

    Ref<GameObject>* slots[3] = {&l.jinengzuobiao1, &l.jinengzuobiao2, &l.jinengzuobiao3};
    for (int i = 0; i < 3; ++i)
        *slots[i] = kit::object(b.scene, panel, "jinengzuobiao" + std::to_string(i + 1), kSlots[i]);

    GameObject* parking = kit::object(b.scene, panel, "jinengzuobiaokong", kParking);
    auto* lid = parking->addComponent<Image>();
    lid->size = kCardSize + glm::vec2(2, 2);
    lid->color = glm::vec4(0.0f);
    lid->raycastTarget = true;
    l.jinengzuobiaokong = parking;

    // The lock overlay was made before the cards; it has to lie over them to hold them.
    if (GameObject* lock = l.shengjisuo.get()) {
        lock->transform().setPosition(glm::vec3(kLockAt, 0));
        if (auto* cover = lock->getComponent<Image>()) cover->size = kLockSize;
        raise(lock);
    }
}

void buildPanelControls(SceneBuild& b, GameObject* panel) {
    LuoJi& l = b.luoji;
    kit::label(b.scene, panel, "jinengbiaoti", {0, kTopRow}, {20, 4}, 2.2f, "选择技能")->color =
        kTitle;
    captioned(b, panel, "ShengjiCishu", {-19.5f, kTopRow}, {13, 4.6f}, "LuoJi.ShengjiCishu",
              &LuoJi::shengjicishutxt, 1.7f);
    kit::button(b.scene, panel, "FanhuiBT", {19.5f, kTopRow}, {12, 4.6f}, "返回", "LuoJi.FanhuiBT");

    captioned(b, panel, "ShuaxinJinengbt", {-17.6f, kBottomRow}, {15, 5.6f},
              "LuoJi.ShuaxinJinengbt", &LuoJi::shuaxinxuyaoyouxibitxt, 1.7f);
    captioned(b, panel, "QuanxuanYaoqian", {0, kBottomRow}, {15, 5.6f}, "LuoJi.QuanxuanYaoqian",
              &LuoJi::quanxuantxt, 1.7f);
    captioned(b, panel, "ShipinQuanxuanjinengBT", {17.6f, kBottomRow}, {15, 5.6f},
              "LuoJi.ShipinQuanxuanjinengBT", &LuoJi::mianfeiquanxuantxt, 1.7f);
    // The free select-all marker shines on the corner of its button.
    if (GameObject* marker = l.mianfeiquanxuanwuti.get()) {
        marker->transform().setPosition(glm::vec3(24.6f, kBottomRow + 2.2f, 0));
        raise(marker);
    }
}

// The foot of the screen: the level-up button by the experience bar with the bought level
// above it on the right, agility on the left beside the school's active skill.
void buildFoot(SceneBuild& b) {
    Scene& scene = b.scene;
    LuoJi& l = b.luoji;
    GameObject* canvas = &b.canvas;

    kit::button(scene, canvas, "JingYan", {22.5f, -46}, {8, 3}, "升级", "LuoJi.JingYan");
    if (GameObject* marker = l.shengjianniushanshuo.get())
        marker->transform().setPosition(glm::vec3(17, -46, 0));
    captioned(b, canvas, "GoumaiDengji", {22.5f, -41.8f}, {9, 4.2f}, "LuoJi.GoumaiDengji",
              &LuoJi::goumaidengjihuafeitxt, 1.7f);

    Button* agility = kit::button(scene, canvas, "MinjieBT", {-8.5f, -42.1f}, {10, 4.2f},
                                  "敏捷\n10游戏币", "LuoJi.MinjieBT", "minjieanniutxt");
    if (Label* text = kit::caption(*agility)) {
        text->transform().setPosition(glm::vec3(-8.5f, -41.7f, 0));
        text->size = {9.6f, 3.4f};
        text->fontSize = 1.7f;
    }
    GameObject* a = &agility->gameObject();
    kit::image(scene, a, "minjietiaodi", {-8.5f, -43.75f}, {9, 0.5f}, kit::rgb(0x222222));
    l.minjietiao =
        kit::image(scene, a, "minjietiao", {-8.5f, -43.75f}, {9, 0.5f}, kit::rgb(0x76D7EA), true);
    l.minjietiao->setFillAmount(0);

    // Each active skill's button carries its price on top and its lock time below, and the
    // lock cover spreads over both.
    const glm::vec2 at{-20.5f, -41.8f}, size{11, 6.2f};
    for (auto [button, lock, timer] :
         {std::tuple{l.xuedunanniuwuti.get(), l.xuedunsuo.get(), &LuoJi::xueduntimetxt},
          std::tuple{l.xiqumofaanniuwuti.get(), l.xiqumofasuo.get(), &LuoJi::xiqumofatimetxt}}) {
        if (!button) continue;
        button->transform().setPosition(glm::vec3(at, 0));
        if (auto* bt = button->getComponent<Button>()) {
            bt->size = size;
            if (Label* price = kit::caption(*bt)) {
                price->transform().setPosition(glm::vec3(at + glm::vec2(0, 1.1f), 0));
                price->size = {10.6f, 3.6f};
                price->fontSize = 1.7f;
            }
        }
        if (lock) {
            lock->transform().setPosition(glm::vec3(at, 0));
            if (auto* cover = lock->getComponent<Image>()) cover->size = size;
        }
        // Over the cover, so the seconds left read while it is down.
        if (Label* t = adopt(b, timer, *button, at + glm::vec2(0, -1.95f), {10.6f, 2.0f}, 1.65f))
            raise(&t->gameObject());
    }
}

}  // namespace

void buildSkills(SceneBuild& b) {
    if (GameObject* panel = b.luoji.guaiwushengjimianban.get()) {
        // Its children keep their own places; only the backdrop moves and shrinks.
        std::vector<std::pair<GameObject*, glm::vec3>> kept;
        for (GameObject* child : panel->transform().children())
            kept.emplace_back(child, child->transform().position());
        panel->transform().setPosition(glm::vec3(kPanelAt, 0));
        for (auto [child, at] : kept) child->transform().setPosition(at);
        if (auto* backdrop = panel->getComponent<Image>()) backdrop->size = kPanelSize;
        buildCards(b, panel);
        buildPanelControls(b, panel);
    }
    buildFoot(b);
}

}  // namespace qm
