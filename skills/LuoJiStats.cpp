/*
 * Turns skill levels, the stage and nandu into combat figures, then fills the experience bar. Each
 * figure is rebuilt from its inputs, so nothing accumulates between calls, but the two bonus
 * ratios must be set before the damage figures that multiply by them.
 */
#include "core/Int32.h"
#include "core/LuoJi.h"

namespace qm {

// The numbers the rest of the game reads, recomputed from the stored levels every frame.
// Sums and products are 32-bit (wrapping) before they are widened.
void LuoJi::derivedStats() {
    huifuliang = add32(mul32(huifudengji, 30), 10);
    xueliang = add32(add32(mul32(xueliangdengji, 1500), fujixueliang), 1500);
    // Up to stage 9 the square applies and nandu is ignored: 9 gives 81, while stage 10 at nandu 2
    // gives 10 * 2 * 10 = 200.
    zidangongjili = guanka <= 9 ? mul32(guanka, guanka) : mul32(mul32(guanka, nandu), 10);
    liliang = mul32(liliangdengji, 5);
    fanshang = add32(mul32(fanshangdengji, 10), 20);
    zhili = add32(mul32(zhilidengji, 30), 10);
    moli = add32(add32(mul32(molidengji, 1500), fujimofa), 3000);
    zhihui = mul32(zhihuidengji, 5);
    hujia = mul32(hujiadengji, 5);
    shihuapifu = mul32(shihuapifudengji, 5);
    liliangbili = static_cast<float>(mul32(liliangdengji, 5)) / 100.0f + 1.0f;
    zhihuibili = static_cast<float>(mul32(zhihuidengji, 5)) / 100.0f + 1.0f;
    zhuizongshanghai =
        truncate32(liliangbili * static_cast<float>(add32(mul32(20, zhuizongdengji), 100)));
    // At liliangdengji 20 the ratio is 2.0, so jiqiangdengji 10 gives 2.0 * (2 * 10 + 20) = 80.
    jiqiangshanghai =
        truncate32(liliangbili * static_cast<float>(add32(mul32(2, jiqiangdengji), 20)));
    xiqumofa = mul32(xiqumofadengji, 50);
    bingzhuitanshanghai =
        truncate32(zhihuibili * static_cast<float>(add32(mul32(5, bingzhuitandengji), 100)));
    huoyantanshanghai = truncate32(zhihuibili * static_cast<float>(mul32(18, huoyantandengji)));
    if (Image* bar = jingyantiao.get())
        bar->setFillAmount(xianyoujingyanzhi < 1.0f ? xianyoujingyanzhi : 1.0f);
}

}  // namespace qm
