/*
 * Builds circle and box colliders on an object and ties them to the physics world: Awake joins it,
 * the destructor leaves it.
 */
#include "platform/Collider.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace qm {

Collider* Collider::circle(GameObject& object, float radius, bool isTrigger) {
    auto* c = object.addComponent<Collider>();
    c->shape = Shape::Circle;
    c->radius = radius;
    c->isTrigger = isTrigger;
    return c;
}

Collider* Collider::box(GameObject& object, glm::vec2 size, bool isTrigger) {
    auto* c = object.addComponent<Collider>();
    c->shape = Shape::Box;
    c->size = size;
    c->isTrigger = isTrigger;
    return c;
}

void Collider::Awake() {
    engine().physics().add(this);
}

Collider::~Collider() {
    // The pointer is null for a collider that is in no world.
    if (physics) physics->remove(this);
}

}  // namespace qm
