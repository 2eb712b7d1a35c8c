/*
 * Moves a bullet along its own up axis at a speed drawn once in Start, and removes it on a timer
 * or on meeting the hero.
 */
#include "enemies/TankeZidan.h"

#include "core/LuoJi.h"
#include "platform/Engine.h"

namespace qm {

Ref<TankeZidan> TankeZidan::_tangkezidan;

TankeZidan* TankeZidan::TankeZidan11() {
    return slotOrFind(_tangkezidan);
}

void TankeZidan::Awake() {
    _tangkezidan = this;
}

void TankeZidan::Start() {
    speed = static_cast<float>(engine().random().range(30, 50));
    gameObject().scene().destroy(&gameObject(), 6.0f);
}

void TankeZidan::Update() {
    LuoJi* l = LuoJi::Luoji11();
    // Flight halts while isgongji is off, but nothing here extends the removal timer.
    if (l && l->isgongji) transform().translate(transform().up() * (speed * deltaTime()));
}

void TankeZidan::OnTriggerEnter(GameObject& other) {
    if (other.compareTag("Player")) gameObject().scene().destroy(&gameObject());
}

}  // namespace qm
