/*
 * Runs one message label from waking to destruction; the latest to wake takes the shared slot.
 */
#include "core/Xinxi.h"

#include "core/Format.h"
#include "platform/Engine.h"

namespace qm {

Ref<Xinxi> Xinxi::_xinxi;

Xinxi* Xinxi::Xinxix11() {
    return slotOrFind(_xinxi);
}

void Xinxi::Awake() {
    _xinxi = this;
}

void Xinxi::Start() {
    gameObject().scene().destroy(&gameObject(), 1.5f);
}

void Xinxi::Update() {
    // Scaled by frame time, so a message climbs about 7.5 units in its 1.5 s at any frame rate.
    transform().translate(transform().up() * (5.0f * deltaTime()));
}

void Xinxi::OnDestroy() {
    if (Label* l = tex.get()) spareText::giveBack(l->text);
}

void Xinxi::Neirong(const std::string& x) {
    if (tex) tex->text = x;
}

void Xinxi::Neirong1(const std::string& y) {
    if (tex) tex->text = y;
}

}  // namespace qm
