#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/Pool.h"

namespace qm {

class GameObject;

// Position, rotation and scale relative to the parent, with world-space views, and the
// ordered list of children (a child's index is its place in that list).
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void setRotation(const glm::quat& world);
    glm::vec3 lossyScale() const;
    // All three world views in one walk, exactly as the three calls give them.
    void world(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const;
    // Euler angles in degrees, z last as a 2D game reads them.
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    glm::vec3 up() const { return rotation() * glm::vec3(0.0f, 1.0f, 0.0f); }
    void translate(const glm::vec3& worldDelta) { setPosition(position() + worldDelta); }

    GameObject* parent() const { return parent_; }
    // worldPositionStays keeps the world pose; otherwise the local pose is kept.
    void setParent(GameObject* parent, bool worldPositionStays = true);
    // Moves this object to the end of its parent's children: drawn over its siblings.
    void setAsLastSibling();
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* child(int index) const;
    using ChildList = std::vector<GameObject*, PoolAllocator<GameObject*>>;
    const ChildList& children() const { return children_; }
    GameObject& gameObject() const { return owner_; }

  private:
    friend class Scene;
    static constexpr int kDeepest = 16;  // deeper chains are walked the long way
    GameObject& owner_;
    GameObject* parent_ = nullptr;
    ChildList children_;
};

}  // namespace qm
