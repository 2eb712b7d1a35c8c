/*
 * Keeps the tech tree: stored points, levels and one-off purchases, and the bonus values worked
 * out from the levels. Awake reads one key and Start the rest; each frame Update writes the
 * labels, recomputes the bonuses and may have LuoJi buy a hero. Upgrades and resets change the
 * fields directly and save them through Baocun. Loading and saving both walk the keys() table, so
 * a stored field needs its row there.
 */
#include "core/KeJi.h"

#include <string_view>

#include "core/Format.h"
#include "core/Int32.h"
#include "core/LuoJi.h"
#include "core/StoredValue.h"
#include "core/TanchuXinXi.h"
#include "platform/Assert.h"
#include "platform/Engine.h"

namespace qm {

Ref<KeJi> KeJi::_keji;

KeJi* KeJi::KeJi11() {
    return slotOrFind(_keji, true);
}

const std::vector<KeJi::Key>& KeJi::keys() {
    // Points and levels only grow, a level by one for as many points; a level starts at 1
    // (at 0 it would cost nothing for ever).
    constexpr int32_t kMost = 1000000000;
    // The numbers in a row are the fallback and the limits that loadKey passes to the reader. The
    // two purchases range from 0 to 1, where 1 means bought.
    static const std::vector<Key> table = {
        {"zongkejidian", &KeJi::zongkejidian, 0, 0, kMost},
        {"xianyoukejidian", &KeJi::xianyoukejidian, 0, 0, kMost},
        {"kejijinbidengji", &KeJi::kejijinbidengji, 1, 1, kMost},
        {"kejizongxuedengji", &KeJi::kejizongxuedengji, 1, 1, kMost},
        {"kejizongmodengji", &KeJi::kejizongmodengji, 1, 1, kMost},
        {"kejihuixuedengji", &KeJi::kejihuixuedengji, 1, 1, kMost},
        {"kejihuimodengji", &KeJi::kejihuimodengji, 1, 1, kMost},
        {"kejiguoguanjinbidengji", &KeJi::kejiguoguanjinbidengji, 1, 1, kMost},
        {"iszidongmaiguai", &KeJi::iszidongmaiguai, 0, 0, 1},
        {"isgoumaiwuqi", &KeJi::isgoumaiwuqi, 0, 0, 1},
    };
    return table;
}

const std::vector<KeJi::LabelField>& KeJi::labelFields() {
    static const std::vector<LabelField> table = {
        {"zongkejitxt", &KeJi::zongkejitxt}, {"keji01", &KeJi::keji01}, {"fuji01", &KeJi::fuji01},
        {"keji02", &KeJi::keji02},           {"fuji02", &KeJi::fuji02}, {"keji03", &KeJi::keji03},
        {"fuji03", &KeJi::fuji03},           {"keji04", &KeJi::keji04}, {"fuji04", &KeJi::fuji04},
        {"keji05", &KeJi::keji05},           {"fuji05", &KeJi::fuji05}, {"keji06", &KeJi::keji06},
        {"keji08txt", &KeJi::keji08txt},
    };
    return table;
}

void KeJi::Awake() {
    _keji = this;
    loadKey("iszidongmaiguai");
}

void KeJi::Start() {
    loadLevels();
}

void KeJi::loadLevels() {
    // Start and Baocun both come here, whichever is first. A second read would replace levels
    // changed since then with the stored ones.
    if (levelsLoaded_) return;
    levelsLoaded_ = true;
    // The skipped key was already read in Awake; reading it again could undo a change made in
    // between.
    for (const Key& k : keys())
        if (std::string(k.name) != "iszidongmaiguai") loadKey(k.name);
}

// A name that is not in the table loads nothing and reports nothing, unlike saveKey, which
// asserts.
void KeJi::loadKey(const char* name) {
    for (const Key& k : keys())
        if (std::string_view(name) == k.name)
            this->*k.field = stored::readInt(engine().store(), engine().log(), k.name, k.fallback,
                                             k.least, k.most);
}

void KeJi::Update() {
    // The labels show last frame's values; the values follow below.
    Wenben();
    LuoJi* luoji = LuoJi::_luoji.get();
    GameObject* panel = keyigoumaiwuqiwuti.get();
    bool anyWeapon = luoji && (luoji->jiqiangdengji > 0 || luoji->zhuizongdengji > 0 ||
                               luoji->huoyantandengji > 0 || luoji->bingzhuitandengji > 0);
    // Both the purchase and a weapon above level 0 are needed to show the panel. With the purchase
    // but no weapon, the label gets the hint below; without the purchase, its text is left as it
    // was.
    if (isgoumaiwuqi == 1 && anyWeapon) {
        if (panel) panel->setActive(true);
        Xianshigoumaiwuqi();
    } else {
        if (panel) panel->setActive(false);
        if (isgoumaiwuqi == 1 && keji08txt) keji08txt->text = "武器50级\n才能用";
    }

    // Running this every frame lets upgrades and resets change only the levels; the bonuses follow
    // at the next Update.
    recomputeValues();
    tishitime += deltaTime();
    if (luoji && heroPurchaseDue()) luoji->GoumaiGuaiwu();
    // Going back to 100 rather than 0 keeps the timer above the 2.5 s that heroPurchaseDue waits
    // for, so that delay applies only once.
    if (tishitime >= 10000.0f) tishitime = 100.0f;
}

// Asked every frame, so purchases can follow one another until a condition fails: fewer than two
// children under playchushengdi, the switch bought, the battle running, and youxibi covering
// maiguaihuafei. A missing LuoJi or playchushengdi counts as not due.
bool KeJi::heroPurchaseDue() const {
    LuoJi* luoji = LuoJi::_luoji.get();
    if (tishitime < 2.5f || !luoji || !luoji->playchushengdi) return false;
    return luoji->playchushengdi->transform().childCount() < 2 && iszidongmaiguai == 1 &&
           luoji->isgongji && luoji->youxibi >= luoji->maiguaihuafei;
}

// Each bonus is linear in its level, with one extra step added. At level 1 that gives 50 + 50 =
// 100 gold, 20 + 20 = 40 maximum health or mana, 0.005 + 0.005 = 0.01 recovery and 100 + 100 = 200
// for a cleared stage; at level 3 the gold is 200.
void KeJi::recomputeValues() {
    kejijinbi = add32(mul32(50, kejijinbidengji), 50);
    kejizongxue = add32(mul32(20, kejizongxuedengji), 20);
    kejizongmo = add32(mul32(20, kejizongmodengji), 20);
    kejihuixue = 0.005f + static_cast<float>(kejihuixuedengji) * 0.005f;
    kejihuimo = 0.005f + static_cast<float>(kejihuimodengji) * 0.005f;
    kejiguoguanjinbi = add32(mul32(100, kejiguoguanjinbidengji), 100);
}

void KeJi::Wenben() {
    // Copies the text at once, because the next scratch call reuses the buffer behind the view. A
    // label that is not there is skipped.
    auto put = [](const Ref<Label>& label, std::string_view text) {
        if (Label* l = label.get()) l->text.assign(text);
    };
    put(zongkejitxt, scratch("共获得{}科技点\n剩余{}科技点", zongkejidian, xianyoukejidian));
    // The level doubles as the price in these texts, since upgradeTech charges the current level.
    put(keji01, scratch("1.每秒增加{}金币\n升级需要科技点{}", kejijinbi, kejijinbidengji));
    put(fuji01, scratch("1.每秒增加{}金币", kejijinbi));
    put(keji02, scratch("2.每秒增加{}血量上限\n升级需要科技点{}", kejizongxue, kejizongxuedengji));
    put(fuji02, scratch("2.每秒增加{}血量上限", kejizongxue));
    put(keji03, scratch("3.每秒增加{}魔法上限\n升级需要科技点{}", kejizongmo, kejizongmodengji));
    put(fuji03, scratch("3.每秒增加{}魔法上限", kejizongmo));
    // Recovery is held as a fraction and shown as a percentage: level 1 is 0.01 and reads "1.0",
    // level 2 is 0.015 and reads "1.5".
    std::string heal = f1(kejihuixue * 100.0f);
    std::string mana = f1(kejihuimo * 100.0f);
    put(keji04, scratch("4.每秒恢复{}%血量\n升级需要科技点{}", heal, kejihuixuedengji));
    put(fuji04, scratch("4.每秒恢复{}%血量", heal));
    put(keji05, scratch("5.每秒恢复{}%魔法\n升级需要科技点{}", mana, kejihuimodengji));
    put(fuji05, scratch("5.每秒恢复{}%魔法", mana));
    put(keji06, scratch("6.过关增加{}乘以关卡的金币,升级需要科技点{}", kejiguoguanjinbi,
                        kejiguoguanjinbidengji));
}

void KeJi::Xianshigoumaiwuqi() {
    LuoJi* luoji = LuoJi::_luoji.get();
    Label* text = keji08txt.get();
    if (!luoji || !text) return;
    // Written in turn, so the last weapon that has a level is the one shown.
    if (luoji->jiqiangdengji >= 1) text->text.assign(scratch("机枪\n等级{}", luoji->jiqiangdengji));
    if (luoji->zhuizongdengji >= 1)
        text->text.assign(scratch("飞刀\n等级{}", luoji->zhuizongdengji));
    if (luoji->huoyantandengji >= 1)
        text->text.assign(scratch("火焰弹\n等级{}", luoji->huoyantandengji));
    if (luoji->bingzhuitandengji >= 1)
        text->text.assign(scratch("冰锥弹\n等级{}", luoji->bingzhuitandengji));
}

namespace {

// A levelled tech costs its current level in points; there is no cap and no message.
void upgradeTech(KeJi& keji, int32_t& level) {
    // Having exactly the price is enough. At level 3 with 5 points, 2 points remain and the level
    // becomes 4.
    if (keji.xianyoukejidian < level) return;
    // The points must go before the level rises, or the price would be one point too high. Here
    // level refers to the object's own field, so Baocun stores the new value.
    keji.xianyoukejidian = sub32(keji.xianyoukejidian, level);
    level = add32(level, 1);
    keji.Baocun();
}

// A one-off tech: bought once, for a fixed price.
void buySwitch(KeJi& keji, int32_t& owned, int32_t price) {
    // Ownership is tested before the price, so a repeated purchase gets the "already active"
    // message even when points are short, and never pays twice.
    if (owned == 1) {
        TanchuXinXi::show("该功能已经生效了!");
    } else if (keji.xianyoukejidian < price) {
        TanchuXinXi::show("现有科技点不够!");
    } else {
        keji.xianyoukejidian = sub32(keji.xianyoukejidian, price);
        owned = 1;
        keji.Baocun();
    }
}

}  // namespace

void KeJi::ShengjiKeji01() {
    upgradeTech(*this, kejijinbidengji);
}
void KeJi::ShengjiKeji02() {
    upgradeTech(*this, kejizongxuedengji);
}
void KeJi::ShengjiKeji03() {
    upgradeTech(*this, kejizongmodengji);
}
void KeJi::ShengjiKeji04() {
    upgradeTech(*this, kejihuixuedengji);
}
void KeJi::ShengjiKeji05() {
    upgradeTech(*this, kejihuimodengji);
}
void KeJi::ShengjiKeji06() {
    upgradeTech(*this, kejiguoguanjinbidengji);
}
void KeJi::ShengjiKeji07() {
    buySwitch(*this, iszidongmaiguai, 10);
}
void KeJi::ShengjiKeji08() {
    buySwitch(*this, isgoumaiwuqi, 20);
}

void KeJi::Chongzhi() {
    // These go back to 1, the lowest level keys() allows, while the two purchases below go back to
    // 0.
    for (int32_t* level : {&kejijinbidengji, &kejizongxuedengji, &kejizongmodengji,
                           &kejihuixuedengji, &kejihuimodengji, &kejiguoguanjinbidengji})
        *level = 1;
    isgoumaiwuqi = 0;
    iszidongmaiguai = 0;
    // Every point ever earned comes back, spent or not.
    xianyoukejidian = zongkejidian;
    // The total earned is left alone, so a reset can be repeated with the same result: with 30
    // points earned and 12 unspent, 30 are available afterwards.
    Baocun();
}

void KeJi::KejiYemian() {
    LuoJi* luoji = LuoJi::_luoji.get();
    GameObject* page = kejiyemianwuti.get();
    // An existing page is asked for its real state, so it toggles correctly even if something else
    // showed or hid it. Without a page, pageOpen_ remembers the last toggle.
    bool opening = page ? !page->activeInHierarchy() : !pageOpen_;
    if (luoji) {
        // Opening always pauses; closing gives back whatever pause state the page found, so
        // opened over the skill offer it never lets the battle run behind both.
        if (opening) {
            pauseFound_ = luoji->isgongji;
            luoji->isgongji = false;
        } else {
            luoji->isgongji = pauseFound_;
        }
        engine().log().debug(std::string("isgongji=") + (luoji->isgongji ? "True" : "False"));
    }
    pageOpen_ = opening;
    if (page) page->setActive(opening);
}

// Writes a single field as it stands. Unlike Baocun it does not load the levels first, so the
// field must already hold its proper value.
void KeJi::saveKey(const char* name) {
    for (const Key& k : keys())
        if (std::string_view(name) == k.name) {
            engine().store().setInt(k.name, this->*k.field);
            return;
        }
    QM_ASSERT(false, "saveKey of a name that is not a tech key");
}

void KeJi::Baocun() {
    // Saved before its first frame (a restart or a quit right after a load), the tech tree
    // would otherwise write back levels it has not read yet.
    loadLevels();
    Store& store = engine().store();
    // Each row is written, changed or not, which is why the load above has to come first.
    for (const Key& k : keys()) store.setInt(k.name, this->*k.field);
}

}  // namespace qm
