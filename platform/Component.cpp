/*
 * Passes a component's requests on to its object, its scene and the running engine. Delayed calls
 * and sequences are filed under the owner's id, counted from the present game time.
 */
#include "platform/Component.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace qm {

Transform& Component::transform() const {
    return owner_->transform();
}

Engine& Component::engine() const {
    // owner_ is null until attach, so a component's constructor cannot use this.
    return owner_->scene().engine();
}

float Component::deltaTime() {
    return Engine::current().clock().deltaTime();
}

void Component::invoke(Callable<void()> fn, float seconds) {
    Engine& e = Engine::current();
    e.scheduler().invoke(owner_->id(), std::move(fn), e.clock().time(), seconds);
}

void Component::startSequence(Callable<std::optional<float>()> step) {
    Engine& e = Engine::current();
    e.scheduler().startSequence(owner_->id(), std::move(step), e.clock().time());
}

}  // namespace qm
