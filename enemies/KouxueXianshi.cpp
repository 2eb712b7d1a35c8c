#include "enemies/KouxueXianshi.h"

#include <string>

#include "core/Format.h"
#include "platform/Engine.h"

namespace qm {

Ref<KouxueXianshi> KouxueXianshi::_kouxuexianshi;

KouxueXianshi* KouxueXianshi::Kouxuex() {
    return slotOrFind(_kouxuexianshi);
}

// The caller hands the number over through the slot right after the copy, so the slot must
// name the copy as soon as it exists.
void KouxueXianshi::Awake() {
    _kouxuexianshi = this;
}

void KouxueXianshi::Start() {
    speed = 3.0f;
    gameObject().scene().destroy(&gameObject(), 1.0f);
}

void KouxueXianshi::Update() {
    transform().translate(transform().up() * (speed * deltaTime()));
}

void KouxueXianshi::KouxueTanchuang(int32_t kouxueliang) {
    Label* text = kouxuetanchuangtxt.get();
    if (!text) return;
    // A change of 0 counts as a loss: only a real gain is green.
    const char* colour = kouxueliang >= 1 ? "<color='#55FF00'>" : "<color='#FF1600'>";
    spareText::assign(text->text, scratch("{}{}</color>", colour, kouxueliang));
}

void KouxueXianshi::OnDestroy() {
    if (Label* text = kouxuetanchuangtxt.get()) spareText::giveBack(text->text);
}

}  // namespace qm
