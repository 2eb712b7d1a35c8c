/*
 * Pays out the picked companion's bonus from a timer and shows each payment as a pop-up. While
 * LuoJi has isgongji set, Update adds the frame time to t; the branch for the current fujixuanze
 * then adds a value from KeJi to LuoJi, and Fuji spawns the text. Picks 4 and 5 match no branch
 * here, so t just keeps growing under them.
 */
#include "companions/FuJi.h"

#include "companions/FujiXianshi.h"
#include "core/Format.h"
#include "core/Int32.h"
#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "platform/Engine.h"

namespace qm {

Ref<FuJi> FuJi::_fuji;

FuJi* FuJi::FuJi11() {
    return slotOrFind(_fuji);
}

void FuJi::Awake() {
    _fuji = this;
}

void FuJi::Update() {
    LuoJi* luoji = LuoJi::_luoji.get();
    KeJi* keji = KeJi::_keji.get();
    // Frozen while the battle is paused.
    if (!luoji || !keji || !luoji->isgongji) return;
    t += deltaTime();
    // The timer restarts at 0 on a grant: a long frame still grants once.
    if (luoji->fujixuanze == 1 && t >= 1.0f) {
        t = 0;
        refresh(fujixinxi, scratch("金币+{}", keji->kejijinbi));
        luoji->jinbi = add32(luoji->jinbi, keji->kejijinbi);
        Fuji(fujixinxi);
    }
    if (luoji->fujixuanze == 2 && t >= 1.0f) {
        t = 0;
        refresh(fujixinxi, scratch("血量上限+{}", keji->kejizongxue));
        luoji->fujixueliang = add32(luoji->fujixueliang, keji->kejizongxue);
        Fuji(fujixinxi);
    }
    if (luoji->fujixuanze == 3 && t >= 1.0f) {
        t = 0;
        refresh(fujixinxi, scratch("魔法上限+{}", keji->kejizongmo));
        luoji->fujimofa = add32(luoji->fujimofa, keji->kejizongmo);
        Fuji(fujixinxi);
    }
    // This pick waits 60 s instead of 1 s and grants a fixed 1.0, so no tech level changes it.
    if (luoji->fujixuanze == 6 && t >= 60.0f) {
        fujixinxi = "等级+1";
        t = 0;
        luoji->xianyoujingyanzhi += 1.0f;
        Fuji("等级+1");
    }
}

void FuJi::Fuji(const std::string& xianshi) {
    // The copy starts at this object's own position, unrotated: the quaternion's first number is
    // w.
    gameObject().scene().instantiate(xinxitishi, transform().position(), glm::quat(1, 0, 0, 0));
    // The copy's Awake has just made it the newest display.
    if (FujiXianshi* display = FujiXianshi::_fujixianshi.get()) display->FujiTanchuang(xianshi);
}

}  // namespace qm
