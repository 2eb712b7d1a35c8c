/*
 * Turns local poses into world poses and back by combining values along the parent chain. No world
 * value is cached, so each read walks up to the root, and position() repeats the rotation and
 * scale walks at every level, which world() avoids. The setters store only local values, found by
 * undoing the parent's world pose. Re-parenting must keep two records in step: the child's parent
 * pointer and the parent's ordered child list.
 */
#include "platform/Transform.h"

#include <algorithm>
#include <glm/gtx/euler_angles.hpp>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace qm {

void Transform::world(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const {
    // From the root down, the same sums position(), rotation() and lossyScale() make.
    const Transform* chain[kDeepest];
    int depth = 0;
    for (const Transform* t = this; t; t = t->parent_ ? &t->parent_->transform() : nullptr) {
        // Sixteen nodes fit the array; a seventeenth sends the whole job to the three separate
        // calls, which have no depth limit.
        if (depth == kDeepest) {
            position = this->position();
            rotation = this->rotation();
            scale = lossyScale();
            return;
        }
        chain[depth++] = t;
    }
    const Transform& root = *chain[depth - 1];
    position = root.localPosition;
    rotation = root.localRotation;
    scale = root.localScale;
    for (int i = depth - 2; i >= 0; --i) {
        const Transform& t = *chain[i];
        // Position goes first because it needs the rotation and scale of the levels above, before
        // this level joins them. With a root at x = 10, scale 2 and no rotation, a child at local
        // x = 3 lands at 16.
        position = position + rotation * (scale * t.localPosition);
        rotation = rotation * t.localRotation;
        scale = scale * t.localScale;
    }
}

glm::vec3 Transform::position() const {
    if (!parent_) return localPosition;
    const Transform& p = parent_->transform();
    return p.position() + p.rotation() * (p.lossyScale() * localPosition);
}

void Transform::setPosition(const glm::vec3& world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    const Transform& p = parent_->transform();
    glm::vec3 s = p.lossyScale();
    glm::vec3 local = glm::inverse(p.rotation()) * (world - p.position());
    // Undoes the parent's scale per axis: world x 16 under an unrotated parent at 10 with scale 2
    // gives 3. A zero scale flattens that axis, so no local value could reach the target and 0 is
    // stored.
    localPosition = glm::vec3(s.x != 0 ? local.x / s.x : 0.0f, s.y != 0 ? local.y / s.y : 0.0f,
                              s.z != 0 ? local.z / s.z : 0.0f);
}

glm::quat Transform::rotation() const {
    if (!parent_) return localRotation;
    return parent_->transform().rotation() * localRotation;
}

void Transform::setRotation(const glm::quat& world) {
    glm::quat w = glm::normalize(world);
    localRotation = parent_ ? glm::inverse(parent_->transform().rotation()) * w : w;
}

glm::vec3 Transform::lossyScale() const {
    if (!parent_) return localScale;
    return parent_->transform().lossyScale() * localScale;
}

glm::vec3 Transform::eulerAngles() const {
    // Rotation = Y * X * Z: z is applied first, as a 2D game turns its sprites.
    float y, x, z;
    glm::extractEulerAngleYXZ(glm::mat4_cast(rotation()), y, x, z);
    auto deg = [](float r) {
        // Brings the angle into 0 to 360, 360 excluded: -90 becomes 270. A tiny negative angle can
        // round to exactly 360 when raised, and the second loop turns that into 0.
        float d = glm::degrees(r);
        while (d < 0.0f) d += 360.0f;
        while (d >= 360.0f) d -= 360.0f;
        return d;
    };
    return glm::vec3(deg(x), deg(y), deg(z));
}

void Transform::setEulerAngles(const glm::vec3& degrees) {
    glm::quat q = glm::angleAxis(glm::radians(degrees.y), glm::vec3(0, 1, 0)) *
                  glm::angleAxis(glm::radians(degrees.x), glm::vec3(1, 0, 0)) *
                  glm::angleAxis(glm::radians(degrees.z), glm::vec3(0, 0, 1));
    setRotation(q);
}

void Transform::setParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // The walk starts at the new parent itself, so an object cannot become its own parent either;
    // a refused call changes nothing.
    for (GameObject* p = parent; p; p = p->transform().parent_)
        if (p == &owner_) return;  // never under its own descendant
    // The world pose must be read before the link changes, since afterwards these calls would
    // answer for the new parent.
    glm::vec3 pos = position();
    glm::quat rot = rotation();
    glm::vec3 scale = lossyScale();
    if (parent_) {
        auto& siblings = parent_->transform().children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &owner_), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->transform().children_.push_back(&owner_);
    owner_.scene().visibilityChanged();  // shown now as its new parent is
    if (worldPositionStays) {
        setPosition(pos);
        setRotation(rot);
        glm::vec3 ps = parent_ ? parent_->transform().lossyScale() : glm::vec3(1.0f);
        // World scale 6 under a parent of scale 2 is stored as 3; on an axis where the parent's
        // scale is zero, the old world scale is stored undivided.
        localScale =
            glm::vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                      ps.z != 0 ? scale.z / ps.z : scale.z);
    }
}

void Transform::setAsLastSibling() {
    if (!parent_) return;
    auto& siblings = parent_->transform().children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &owner_), siblings.end());
    siblings.push_back(&owner_);
}

GameObject* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

}  // namespace qm
