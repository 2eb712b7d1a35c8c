#include <algorithm>

#include "core/Int32.h"
#include "core/LuoJi.h"
#include "core/TanchuXinXi.h"
#include "platform/Engine.h"

namespace qm {

namespace {

// The castle-side prices stop growing here.
constexpr int32_t kPriceCeiling = 1000000;
constexpr int32_t kCastleCapacityMax = 1000000000;

// The x1.3 price step is taken in double from the 32-bit price and truncated, so 40
// becomes 52 and not 51.
int32_t timesOnePointThree(int32_t cost) {
    return truncate32(static_cast<double>(cost) * 1.3);
}

}  // namespace

void LuoJi::Jinkuangshijian() {
    if (!isgongji) return;
    jinkuanghuifuXianYoutime -= deltaTime();
    float progress = 1.0f - jinkuanghuifuXianYoutime / jinkuanghuifuZongtime;
    Image* bar = jinkuanghuifuIMAGE.get();
    if (bar) bar->setFillAmount(progress);
    float clamped = bar ? bar->fillAmount() : std::clamp(progress, 0.0f, 1.0f);
    if (clamped >= 1.0f) {
        // The overshoot is dropped: one refill a frame, however long the frame.
        jinkuanghuifuXianYoutime = jinkuanghuifuZongtime;
        jinkuangjinbi = add32(jinkuangjinbi, mul32(shuangbeijinbi, jinkuanghuifuliang));
    }
}

// ---- The six upgrades ----
// Each tests its maximum first, then the gold, then pays. A maxed upgrade says so only when
// automatic upgrading is off, so the automatic passes stay quiet.

void LuoJi::ShengjiJinkuangCD() {
    if (jinkuanghuifuZongtime <= 0.53f) {
        jinkuanghuifuZongtime = 0.5f;
        if (iszidongshengji != 1) TanchuXinXi::show("满级了！");
        return;
    }
    if (jinbi < jinkuangCDHuafei) {
        TanchuXinXi::show("金币不够了！");
        engine().log().debug("钱不够了");
        return;
    }
    jinbi = sub32(jinbi, jinkuangCDHuafei);
    jinkuanghuifuZongtime -= 0.05f;
    jinkuangCDHuafei = timesOnePointThree(jinkuangCDHuafei);
}

void LuoJi::ShengjiJinkuangHuifuliang() {
    if (jinkuanghuifuliang >= 1000) {
        if (iszidongshengji != 1) TanchuXinXi::show("满级了！");
        return;
    }
    if (jinbi < jinkuanghuifulianghuafei) {
        TanchuXinXi::show("金币不够了！");
        return;
    }
    jinbi = sub32(jinbi, jinkuanghuifulianghuafei);
    jinkuanghuifuliang = add32(jinkuanghuifuliang, 1);
    jinkuanghuifulianghuafei = add32(jinkuanghuifulianghuafei, 2);
}

void LuoJi::ShengjiJinkuangZongliang() {
    if (jinkuangjinbiZong > 1000000) {
        if (iszidongshengji != 1) TanchuXinXi::show("满级了！");
        return;
    }
    if (jinbi < jinkuangZongjinbishengjihuafei) {
        TanchuXinXi::show("金币不够了！");
        return;
    }
    jinbi = sub32(jinbi, jinkuangZongjinbishengjihuafei);
    jinkuangjinbiZong = add32(jinkuangjinbiZong, 5000);
    jinkuangZongjinbishengjihuafei = add32(jinkuangZongjinbishengjihuafei, 1000);
}

void LuoJi::ShengjichengbaoFache() {
    if (chengbaofacheCD <= 0.53f) {
        chengbaofacheCD = 0.5f;
        if (iszidongshengji != 1) TanchuXinXi::show("满级了!");
        return;
    }
    if (jinbi < chengbaofacheCDhuafei) {
        TanchuXinXi::show("金币不够了！");
        return;
    }
    jinbi = sub32(jinbi, chengbaofacheCDhuafei);
    chengbaofacheCD -= 0.05f;
    chengbaofacheCDhuafei = chengbaofacheCDhuafei >= kPriceCeiling
                                ? kPriceCeiling
                                : timesOnePointThree(chengbaofacheCDhuafei);
}

void LuoJi::Shengjicherongliang() {
    if (chezaijinbi >= 1000) {
        if (iszidongshengji != 1) TanchuXinXi::show("满级了!");
        return;
    }
    if (jinbi < chezaihuafei) {
        TanchuXinXi::show("金币不够了！");
        return;
    }
    jinbi = sub32(jinbi, chezaihuafei);
    chezaijinbi = add32(chezaijinbi, 1);
    chezaihuafei = chezaihuafei >= kPriceCeiling ? kPriceCeiling : add32(chezaihuafei, 2);
}

void LuoJi::ShengjiChengbaorongliang() {
    if (chengbaorongliang >= kCastleCapacityMax) {
        if (iszidongshengji != 1) TanchuXinXi::show("满级了");
        return;
    }
    if (jinbi < chengbaoronglianghuafei) {
        TanchuXinXi::show("金币不够了！");
        return;
    }
    jinbi = sub32(jinbi, chengbaoronglianghuafei);
    chengbaorongliang = add32(chengbaorongliang, 10000);
    chengbaoronglianghuafei = chengbaoronglianghuafei >= kPriceCeiling
                                  ? kPriceCeiling
                                  : add32(chengbaoronglianghuafei, 1000);
}

// ---- Coins, switches and panels ----

void LuoJi::GoumaiYouxiBi() {
    if (jinbi >= 1000) {
        jinbi = sub32(jinbi, 1000);
        youxibi = add32(youxibi, 1);
    } else if (iszidongmaibi != 1) {
        // Automatic buying tries every frame; it would flood the screen.
        TanchuXinXi::show("金币不够了!");
    }
}

void LuoJi::IsZidongShengji() {
    iszidongshengji = iszidongshengji == 1 ? 0 : 1;
}

void LuoJi::ZidongMaibi() {
    iszidongmaibi = iszidongmaibi == 1 ? 0 : 1;
}

void LuoJi::Huafei(int32_t x) {
    if (jinbi >= x) jinbi = sub32(jinbi, x);
}

void LuoJi::JinkuangShengjibt() {
    showPanel(jinkuangshengjimianban, true);
}
void LuoJi::JinkuangFanhui() {
    showPanel(jinkuangshengjimianban, false);
}
void LuoJi::ChengbaoShengjibt() {
    showPanel(chengbaoshengjimianban, true);
}
void LuoJi::ChengbaoFanhui() {
    showPanel(chengbaoshengjimianban, false);
}

// ---- Economy blocks of Gengxin ----

void LuoJi::goldCaps() {
    if (jinkuangjinbi > jinkuangjinbiZong) jinkuangjinbi = jinkuangjinbiZong;
    // The gold is cut against the capacity as loaded, before the capacity's own clamp.
    if (jinbi > chengbaorongliang) jinbi = chengbaorongliang;
    if (chengbaorongliang > kCastleCapacityMax) chengbaorongliang = kCastleCapacityMax;
}

void LuoJi::automaticUpgrades() {
    zidongtime += deltaTime();
    if (static_cast<double>(zidongtime) < 0.2) return;
    zidongtime = 0;
    // Each pair buys only when the gold covers one side, then takes the cheaper side; every
    // test reads the gold afresh, after the pair before it may have spent some.
    if (jinbi >= jinkuangCDHuafei) {
        if (chengbaofacheCDhuafei < jinkuangCDHuafei) {
            if (chengbaofacheCD > 0.5f) ShengjichengbaoFache();
        } else if (jinkuanghuifuZongtime > 0.5f) {
            ShengjiJinkuangCD();
        }
    }
    if (jinbi >= chezaihuafei) {
        if (jinkuanghuifulianghuafei < chezaihuafei)
            ShengjiJinkuangHuifuliang();
        else
            Shengjicherongliang();
    }
    if (jinbi >= chengbaoronglianghuafei) {
        if (jinkuangZongjinbishengjihuafei < chengbaoronglianghuafei)
            ShengjiJinkuangZongliang();
        else
            ShengjiChengbaorongliang();
    }
}

void LuoJi::automaticCoinBuying() {
    GoumaiYouxiBi();
}

}  // namespace qm
