#include "core/LuoJi.h"

namespace qm {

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

// Levelling and the active skills come with the skills work.
void LuoJi::experienceAndActiveSkills() {}
void LuoJi::agilityTimer() {}

}  // namespace qm
