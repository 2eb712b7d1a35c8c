#include <algorithm>

#include "core/Int32.h"
#include "core/LuoJi.h"
#include "core/TanchuXinXi.h"
#include "platform/Engine.h"

namespace qm {

namespace {

// The card and offer flag of one offer number.
struct Card {
    Ref<GameObject> LuoJi::*card;
    bool LuoJi::*flag;
};

// Numbers 1 to 8 of each school; reflect (4) is the same card in both.
const Card kPhysical[8] = {
    {&LuoJi::jinengwuti1, &LuoJi::isxueliang}, {&LuoJi::jinengwuti2, &LuoJi::ishuifu},
    {&LuoJi::jinengwuti3, &LuoJi::ishujia},    {&LuoJi::jinengwuti4, &LuoJi::isfanshang},
    {&LuoJi::jinengwuti5, &LuoJi::isxuedun},   {&LuoJi::jinengwuti6, &LuoJi::isliliang},
    {&LuoJi::jinengwuti7, &LuoJi::isjiqiang},  {&LuoJi::jinengwuti8, &LuoJi::iszhuizong},
};
const Card kMagic[8] = {
    {&LuoJi::jinengwuti01, &LuoJi::ismoli},      {&LuoJi::jinengwuti02, &LuoJi::iszhili},
    {&LuoJi::jinengwuti03, &LuoJi::iszhihui},    {&LuoJi::jinengwuti4, &LuoJi::isfanshang},
    {&LuoJi::jinengwuti04, &LuoJi::isxiqumofa},  {&LuoJi::jinengwuti05, &LuoJi::isshihuapifu},
    {&LuoJi::jinengwuti06, &LuoJi::ishuoyantan}, {&LuoJi::jinengwuti07, &LuoJi::isbingzhui},
};

const Card* cardFor(int32_t school, int32_t number) {
    if (number < 1 || number > 8) return nullptr;
    if (number == 4) return &kPhysical[3];
    if (school == 1) return &kPhysical[number - 1];
    if (school == 2) return &kMagic[number - 1];
    return nullptr;
}

// Every card once: the physical eight, then the magic seven.
template <class Fn>
void forEachCard(Fn fn) {
    for (const Card& c : kPhysical) fn(c);
    for (int i = 0; i < 8; ++i)
        if (i != 3) fn(kMagic[i]);
}

}  // namespace

void LuoJi::SuiJishu() {
    Random& random = engine().random();
    for (size_t i = 1; i <= 3; ++i) {
        while (suijishu.size() < i) {
            int32_t n = random.range(1, 8);
            if (std::find(suijishu.begin(), suijishu.end(), n) == suijishu.end())
                suijishu.push_back(n);
        }
    }
    // Number 7 is the weapon slot: a coin toss between the school's two weapons until one is
    // learned, then always the learned one (the second when both are).
    bool firstWeapon = wuqixuanze == 1 ? jiqiangdengji > 0 : wuqixuanze == 2 && huoyantandengji > 0;
    bool secondWeapon =
        wuqixuanze == 1 ? zhuizongdengji > 0 : wuqixuanze == 2 && bingzhuitandengji > 0;
    for (size_t i = 0; i < 3; ++i) {
        int32_t& n = suijishu[i];
        if (n != 7) continue;
        n = random.range(7, 9);
        if (firstWeapon) n = 7;
        if (secondWeapon) n = 8;
    }
    jineng1 = suijishu[0];
    jineng2 = suijishu[1];
    jineng3 = suijishu[2];
    ShengjiMianban();
    JinengFanhuiKongZuobiao();
    JinengFalse();
    PailieJineng(jineng1, jinengzuobiao1);
    PailieJineng(jineng2, jinengzuobiao2);
    PailieJineng(jineng3, jinengzuobiao3);
    suijishu.clear();
}

void LuoJi::PailieJineng(int32_t insuijishu, const Ref<GameObject>& jinengzuobiao) {
    const Card* c = cardFor(wuqixuanze, insuijishu);
    if (!c) return;
    GameObject* card = (this->*c->card).get();
    if (card && jinengzuobiao) card->transform().setPosition(jinengzuobiao->transform().position());
    this->*c->flag = true;
}

void LuoJi::JinengFanhuiKongZuobiao() {
    shengjisuotime = 0;
    if (!jinengzuobiaokong) return;
    glm::vec3 parking = jinengzuobiaokong->transform().position();
    forEachCard([&](const Card& c) {
        if (GameObject* card = (this->*c.card).get()) card->transform().setPosition(parking);
    });
}

void LuoJi::ShengjiMianban() {
    showPanel(guaiwushengjimianban, true);
    isgongji = false;
}

void LuoJi::GuaiwuMianbanFanhui(int32_t /*huafei*/, bool /*isdianji*/) {
    // A level taken without the experience for it is forgiven here, not carried as a debt.
    if (zhujidengji >= 0 && xianyoujingyanzhi < 0) xianyoujingyanzhi = 0;
    JinengFanhuiKongZuobiao();
    showPanel(guaiwushengjimianban, false);
    isgongji = true;
    Baocun();
}

void LuoJi::FanhuiBT() {
    JinengFanhuiKongZuobiao();
    showPanel(guaiwushengjimianban, false);
    isgongji = true;
    Baocun();
}

void LuoJi::JinengFalse() {
    forEachCard([this](const Card& c) { this->*c.flag = false; });
}

void LuoJi::ShuaxinJinengbt() {
    if (youxibi < shuaxinxuyaoyouxibi) {
        TanchuXinXi::show("游戏币不够！");
        return;
    }
    youxibi = sub32(youxibi, shuaxinxuyaoyouxibi);
    SuiJishu();
    shuaxinxuyaoyouxibi = std::min(add32(shuaxinxuyaoyouxibi, 1), 10);
}

void LuoJi::QuanxuanYaoqian() {
    if (youxibi < quanxuanhuafei) {
        TanchuXinXi::show("游戏币不够了！");
        return;
    }
    // Paid up front: the coins are gone even if every purchase is then refused.
    youxibi = sub32(youxibi, quanxuanhuafei);
    QuanxuanJineng();
    quanxuanhuafei = std::min(add32(quanxuanhuafei, 1), 30);
}

void LuoJi::QuanxuanJineng() {
    // Each purchase is an ordinary one: its own checks, its own message, its own close.
    if (isxueliang) Xueliang(true);
    if (ishuifu) Huifuliang(true);
    if (isfanshang) FanShang(true);
    if (ishujia) HuJia(true);
    if (iszhuizong) ZhuiZong(true);
    if (isliliang) Liliang(true);
    if (isjiqiang) Jiqiang(true);
    if (isxuedun) Xuedun(true);
    if (ismoli) Moli(true);
    if (iszhili) Zhili(true);
    if (iszhihui) Zhihui(true);
    if (isxiqumofa) Xiqumofa(true);
    if (isshihuapifu) ShihuaPifu(true);
    if (ishuoyantan) Huoyantan(true);
    if (isbingzhui) Bingzhuitan(true);
    JinengFalse();
    Baocun();
}

void LuoJi::ShipinQuanxuanjinengBT() {
    if (keyiquanxuan <= 0) return;
    QuanxuanJineng();
    keyiquanxuan = sub32(keyiquanxuan, 1);
}

// Set, not added: two videos in a row still leave three.
void LuoJi::Quanxuan() {
    keyiquanxuan = 3;
}

void LuoJi::Shipinpanduan01() {
    shipinpanduan = 1;
    engine().log().debug("点击双倍视频");
}

void LuoJi::Shipinpanduan02() {
    shipinpanduan = 2;
    engine().log().debug("免费全选");
}

}  // namespace qm
