/*
 * Moves a pop-up and manages its text. Awake overwrites the shared slot, so whoever has just
 * spawned a copy can reach it there and set its text through FujiTanchuang. A label whose buffer
 * is too small takes a spare one, and OnDestroy hands it back.
 */
#include "companions/FujiXianshi.h"

#include "core/Format.h"
#include "platform/Engine.h"

namespace qm {

Ref<FujiXianshi> FujiXianshi::_fujixianshi;

FujiXianshi* FujiXianshi::Kouxuex() {
    return slotOrFind(_fujixianshi);
}

void FujiXianshi::Awake() {
    _fujixianshi = this;
}

void FujiXianshi::Start() {
    speed = 2.0f;
    gameObject().scene().destroy(&gameObject(), 2.0f);
}

void FujiXianshi::Update() {
    transform().translate(transform().up() * (speed * deltaTime()));
}

void FujiXianshi::FujiTanchuang(const std::string& fujitxt) {
    if (Label* label = fujixianshitxt.get())
        spareText::assign(label->text, scratch("<color='#55FF00'>{}</color>", fujitxt));
}

void FujiXianshi::OnDestroy() {
    if (Label* label = fujixianshitxt.get()) spareText::giveBack(label->text);
}

}  // namespace qm
