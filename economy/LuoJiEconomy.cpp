#include <algorithm>

#include "core/Int32.h"
#include "core/LuoJi.h"
#include "platform/Engine.h"

namespace qm {

void LuoJi::Jinkuangshijian() {
    if (!isgongji) return;
    jinkuanghuifuXianYoutime -= deltaTime();
    float progress = 1.0f - jinkuanghuifuXianYoutime / jinkuanghuifuZongtime;
    Image* bar = jinkuanghuifuIMAGE.get();
    if (bar) bar->setFillAmount(progress);
    float clamped = bar ? bar->fillAmount() : std::clamp(progress, 0.0f, 1.0f);
    if (clamped >= 1.0f) {
        jinkuanghuifuXianYoutime = jinkuanghuifuZongtime;
        jinkuangjinbi = add32(jinkuangjinbi, mul32(shuangbeijinbi, jinkuanghuifuliang));
    }
}

void LuoJi::goldCaps() {
    if (jinkuangjinbi > jinkuangjinbiZong) jinkuangjinbi = jinkuangjinbiZong;
    if (jinbi > chengbaorongliang) jinbi = chengbaorongliang;
    if (chengbaorongliang > 1000000000) chengbaorongliang = 1000000000;
}

// Automatic upgrading and coin buying come with the economy upgrades.
void LuoJi::automaticUpgrades() {}
void LuoJi::automaticCoinBuying() {}

}  // namespace qm
