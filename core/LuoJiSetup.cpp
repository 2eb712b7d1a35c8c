#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "core/TanchuXinXi.h"
#include "platform/Engine.h"

namespace qm {

namespace {

// Tech points earned over all runs close the easier difficulties.
int32_t techPointsEarned() {
    KeJi* keji = KeJi::_keji.get();
    return keji ? keji->zongkejidian : 0;
}

// Every pick is stored at once, so a half-done setup comes back as it was left.
void pick(LuoJi& luoji, int32_t& field, const char* key, int32_t value) {
    luoji.engine().clock().setTimeScale(1.0f);
    field = value;
    luoji.saveKey(key);
}

}  // namespace

void LuoJi::XuanzeWuli() {
    pick(*this, wuqixuanze, "wuqixuanze", 1);
}

void LuoJi::XuanzeMofa() {
    pick(*this, wuqixuanze, "wuqixuanze", 2);
}

void LuoJi::Nandu1() {
    if (techPointsEarned() >= 200) {
        TanchuXinXi::show("科技点大于200\n不能玩这个难度了！");
        return;
    }
    pick(*this, nandu, "nandu", 1);
}

void LuoJi::Nandu2() {
    if (techPointsEarned() >= 1000) {
        TanchuXinXi::show("科技点大于1000\n不能玩这个难度了！");
        return;
    }
    pick(*this, nandu, "nandu", 2);
}

void LuoJi::Nandu3() {
    pick(*this, nandu, "nandu", 3);
}

void LuoJi::QuedingKaishi() {
    if (wuqixuanze == 0 || nandu == 0) {
        TanchuXinXi::show("请选择派系和难度！");
        return;
    }
    // The game stays paused until a companion is picked.
    showPanel(wuqixuanzejiemian, false);
    showPanel(fujixuanzejiemian, true);
    quedingkaishi = 1;
    saveKey("quedingkaishi");
}

}  // namespace qm
