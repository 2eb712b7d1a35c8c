/*
 * Publishes the gold and tech operations to the action registry by name. Two local helpers join
 * the class prefix to a method name and pair the method with its class's finder function, so
 * registering needs no live LuoJi, KeJi or ChengBao.
 */
#include "economy/EconomyActions.h"

#include "core/Actions.h"
#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "economy/ChengBao.h"

namespace qm {

void registerEconomyActions(ActionRegistry& r) {
    using namespace actions;
    // The lambda borrows r and is used only within this call.
    auto luoji = [&r](const char* method, void (LuoJi::*m)()) {
        r.add(std::string("LuoJi.") + method, none<LuoJi>("LuoJi", &LuoJi::Luoji11, m));
    };
    luoji("Jinkuangshijian", &LuoJi::Jinkuangshijian);
    luoji("ShengjiJinkuangCD", &LuoJi::ShengjiJinkuangCD);
    luoji("ShengjiJinkuangHuifuliang", &LuoJi::ShengjiJinkuangHuifuliang);
    luoji("ShengjiJinkuangZongliang", &LuoJi::ShengjiJinkuangZongliang);
    luoji("ShengjichengbaoFache", &LuoJi::ShengjichengbaoFache);
    luoji("Shengjicherongliang", &LuoJi::Shengjicherongliang);
    luoji("ShengjiChengbaorongliang", &LuoJi::ShengjiChengbaorongliang);
    luoji("GoumaiYouxiBi", &LuoJi::GoumaiYouxiBi);
    luoji("IsZidongShengji", &LuoJi::IsZidongShengji);
    luoji("ZidongMaibi", &LuoJi::ZidongMaibi);
    luoji("JinkuangShengjibt", &LuoJi::JinkuangShengjibt);
    luoji("JinkuangFanhui", &LuoJi::JinkuangFanhui);
    luoji("ChengbaoShengjibt", &LuoJi::ChengbaoShengjibt);
    luoji("ChengbaoFanhui", &LuoJi::ChengbaoFanhui);
    // Huafei takes an amount, hence the integer wrapper; asking for 50 with 40 gold changes
    // nothing.
    r.add("LuoJi.Huafei", integer<LuoJi>("LuoJi", &LuoJi::Luoji11, &LuoJi::Huafei));
    // A call by name does not force a dispatch: it adds one more frame time to the castle's timer,
    // and a cart leaves only if that reaches the interval.
    r.add("ChengBao.FaChe", none<ChengBao>("ChengBao", &ChengBao::Chengbao11, &ChengBao::FaChe));

    auto keji = [&r](const char* method, void (KeJi::*m)()) {
        r.add(std::string("KeJi.") + method, none<KeJi>("KeJi", &KeJi::KeJi11, m));
    };
    keji("Wenben", &KeJi::Wenben);
    keji("Xianshigoumaiwuqi", &KeJi::Xianshigoumaiwuqi);
    keji("ShengjiKeji01", &KeJi::ShengjiKeji01);
    keji("ShengjiKeji02", &KeJi::ShengjiKeji02);
    keji("ShengjiKeji03", &KeJi::ShengjiKeji03);
    keji("ShengjiKeji04", &KeJi::ShengjiKeji04);
    keji("ShengjiKeji05", &KeJi::ShengjiKeji05);
    keji("ShengjiKeji06", &KeJi::ShengjiKeji06);
    keji("ShengjiKeji07", &KeJi::ShengjiKeji07);
    keji("ShengjiKeji08", &KeJi::ShengjiKeji08);
    keji("Chongzhi", &KeJi::Chongzhi);
    keji("KejiYemian", &KeJi::KejiYemian);
}

}  // namespace qm
