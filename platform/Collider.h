#pragma once

#include <cstdint>

#include <box2d/b2_math.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/Component.h"

namespace qm {

class Physics;

// A circle or a box on its object, a trigger or solid. Contacts are reported to the
// components of the collider's own object, with the other collider's object.
class Collider : public Component {
  public:
    enum class Shape { Circle, Box };

    static Collider* circle(GameObject& object, float radius, bool isTrigger);
    static Collider* box(GameObject& object, glm::vec2 size, bool isTrigger);

    Collider() = default;
    ~Collider() override;
    void Awake() override;

    Shape shape = Shape::Circle;
    float radius = 0.5f;     // circle, before the object's scale
    glm::vec2 size{1.0f};    // box, before the object's scale
    glm::vec2 offset{0.0f};  // local centre
    bool isTrigger = false;

    // Physics bookkeeping.
    Physics* physics = nullptr;
    int proxy = -1;
    uint32_t serial = 0;  // order of joining, never reused
    uint32_t slot = 0;
    int bucket = -1;  // the broadphase tree it sits in
    glm::vec2 lastCentre{0.0f};
    // The world turn it last stood at and the broadphase rotation worked out from it.
    mutable glm::quat lastTurn{1.0f, 0.0f, 0.0f, 0.0f};
    mutable b2Rot lastRot;
    mutable bool turnKnown = false;
};

}  // namespace qm
