#include "enemies/BossFasheeqi.h"

#include "core/LuoJi.h"
#include "enemies/Boss.h"
#include "platform/Engine.h"

namespace qm {

Ref<BossFasheeqi> BossFasheeqi::_bossfasheqi;

BossFasheeqi* BossFasheeqi::BossFasheeqi11() {
    return slotOrFind(_bossfasheqi);
}

// It starts disarmed, so the first shell comes in the second cycle.
void BossFasheeqi::Awake() {
    _bossfasheqi = this;
    isone = false;
}

void BossFasheeqi::Update() {
    Boss* boss = Boss::Boss11();
    if (!boss) return;
    LuoJi* l = LuoJi::Luoji11();
    bool running = l && l->isgongji;
    // Armed late in a cycle and fired once early in the next, however many frames the
    // window spans.
    if (boss->fashetime >= 0.0f && boss->fashetime < 0.3f && running && isone) {
        FasheBosszidan();
        isone = false;
    }
    if (boss->fashetime >= 0.9f) isone = true;
}

void BossFasheeqi::FasheBosszidan() {
    LuoJi* l = LuoJi::Luoji11();
    if (!l || !l->isgongji || !bosszidan) return;
    gameObject().scene().instantiate(bosszidan, transform().position(), transform().rotation());
}

}  // namespace qm
