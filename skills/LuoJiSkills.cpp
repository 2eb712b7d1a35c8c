#include "core/Int32.h"
#include "core/LuoJi.h"
#include "core/TanchuXinXi.h"

namespace qm {

namespace {

// One upgrade press: the cap is looked at once, before buying, so a multi-level press can
// carry a skill past it; the next press is then refused.
void upgrade(LuoJi& l, int32_t LuoJi::*level, int32_t LuoJi::*price, int32_t cap,
             const char* capMessage, bool isdianji) {
    if (l.*level >= cap) {
        TanchuXinXi::show(capMessage);
        return;
    }
    if (l.youxibi < l.*price) {
        TanchuXinXi::show("游戏币不够！");
        return;
    }
    l.*level = add32(l.*level, l.TafangShengji(0, l.shengjicishu, l.*price));
    l.GuaiwuMianbanFanhui(l.*price, isdianji);
}

}  // namespace

void LuoJi::Xueliang(bool isdianji) {
    upgrade(*this, &LuoJi::xueliangdengji, &LuoJi::xuelianghuafei, 500, "最高500级了！", isdianji);
}

void LuoJi::Huifuliang(bool isdianji) {
    upgrade(*this, &LuoJi::huifudengji, &LuoJi::huifuhuafei, 500, "最高500级了！", isdianji);
}

void LuoJi::HuJia(bool isdianji) {
    // Armour may not run ahead of the stage: three levels a stage at most.
    if (hujiadengji < 500 && hujiadengji >= mul32(3, guanka)) {
        TanchuXinXi::show("不能大于关卡x3！");
        return;
    }
    upgrade(*this, &LuoJi::hujiadengji, &LuoJi::hujiahuafei, 500, "最高500级了！", isdianji);
}

void LuoJi::FanShang(bool isdianji) {
    upgrade(*this, &LuoJi::fanshangdengji, &LuoJi::fanshanghuafei, 100, "最高100级了！", isdianji);
}

void LuoJi::ZhuiZong(bool isdianji) {
    upgrade(*this, &LuoJi::zhuizongdengji, &LuoJi::zhuizonghuafei, 500, "最高500级了！", isdianji);
}

void LuoJi::Liliang(bool isdianji) {
    upgrade(*this, &LuoJi::liliangdengji, &LuoJi::lilianghuafei, 200, "最高200级了！", isdianji);
}

void LuoJi::Jiqiang(bool isdianji) {
    upgrade(*this, &LuoJi::jiqiangdengji, &LuoJi::jiqianghuafei, 500, "最高500级了！", isdianji);
}

void LuoJi::Xuedun(bool isdianji) {
    upgrade(*this, &LuoJi::xuedundengji, &LuoJi::xuedunhuafei, 200, "最高200级了！", isdianji);
}

void LuoJi::Moli(bool isdianji) {
    upgrade(*this, &LuoJi::molidengji, &LuoJi::molihuafei, 500, "最高500级了！", isdianji);
}

void LuoJi::Zhili(bool isdianji) {
    upgrade(*this, &LuoJi::zhilidengji, &LuoJi::zhilihuafei, 500, "最高500级了！", isdianji);
}

void LuoJi::Zhihui(bool isdianji) {
    upgrade(*this, &LuoJi::zhihuidengji, &LuoJi::zhihuihuafei, 200, "最高200级了！", isdianji);
}

void LuoJi::Xiqumofa(bool isdianji) {
    upgrade(*this, &LuoJi::xiqumofadengji, &LuoJi::xiqumofahuafei, 200, "最高200级了！", isdianji);
}

void LuoJi::ShihuaPifu(bool isdianji) {
    upgrade(*this, &LuoJi::shihuapifudengji, &LuoJi::shihuapifuhuafei, 500, "最高500级了！",
            isdianji);
}

void LuoJi::Huoyantan(bool isdianji) {
    upgrade(*this, &LuoJi::huoyantandengji, &LuoJi::huoyantanhuafei, 500, "最高500级了！",
            isdianji);
}

void LuoJi::Bingzhuitan(bool isdianji) {
    upgrade(*this, &LuoJi::bingzhuitandengji, &LuoJi::bingzhuitanhuafei, 500, "最高500级了！",
            isdianji);
}

// The price stays the one asked at the press, however many levels it buys.
int32_t LuoJi::TafangShengji(int32_t dengji, int32_t cishu, int32_t huafei) {
    for (int32_t i = 0; i < cishu; ++i) {
        if (youxibi < huafei) {
            TanchuXinXi::show("金币不够了！");
            break;
        }
        youxibi = sub32(youxibi, huafei);
        dengji = add32(dengji, 1);
    }
    return dengji;
}

void LuoJi::HuafeiKongzhi() {
    auto price = [](int32_t level) { return level <= 9 ? 0 : level <= 99 ? level : 100; };
    xuelianghuafei = price(xueliangdengji);
    huifuhuafei = price(huifudengji);
    hujiahuafei = price(hujiadengji);
    fanshanghuafei = price(fanshangdengji);
    zhuizonghuafei = price(zhuizongdengji);
    lilianghuafei = price(liliangdengji);
    jiqianghuafei = price(jiqiangdengji);
    xuedunhuafei = price(xuedundengji);
    molihuafei = price(molidengji);
    zhilihuafei = price(zhilidengji);
    zhihuihuafei = price(zhihuidengji);
    xiqumofahuafei = price(xiqumofadengji);
    shihuapifuhuafei = price(shihuapifudengji);
    huoyantanhuafei = price(huoyantandengji);
    bingzhuitanhuafei = price(bingzhuitandengji);
}

void LuoJi::Goumaiwuqi() {
    bool any = jiqiangdengji >= 50 || zhuizongdengji >= 50 || huoyantandengji >= 50 ||
               bingzhuitandengji >= 50;
    if (!any) {
        TanchuXinXi::show("攻击武器50级开放");
        return;
    }
    // The booster sits on the tech page, which holds the game paused; a purchase closing the
    // (already closed) skill panel must not set the battle running behind the page, or
    // closing the page would flip it back to paused with nothing open.
    bool running = isgongji;
    if (jiqiangdengji >= 50) Jiqiang(false);
    if (zhuizongdengji >= 50) ZhuiZong(false);
    if (huoyantandengji >= 50) Huoyantan(false);
    if (bingzhuitandengji >= 50) Bingzhuitan(false);
    isgongji = running;
}

}  // namespace qm
