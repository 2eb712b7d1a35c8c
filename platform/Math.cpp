/*
 * Stateless helpers for directions and turns in the xy plane; callers work in degrees, and the
 * conversion to and from radians happens here.
 */
#include "platform/Math.h"

#include <algorithm>
#include <cmath>

namespace qm::math {

float signedAngleZ(const glm::vec3& from, const glm::vec3& to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can carry the cosine just past 1, where acos would return NaN.
    float cosine = std::clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    float angle = glm::degrees(std::acos(cosine));
    // acos gives only 0 to 180, so the side comes from the cross product: (1, 0) to (0, -1) gives
    // -1, hence -90.
    float crossZ = from.x * to.y - from.y * to.x;
    return crossZ < 0.0f ? -angle : angle;
}

glm::quat rotationZ(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f));
}

glm::quat slerp(const glm::quat& from, const glm::quat& to, float t) {
    return glm::normalize(glm::slerp(from, to, std::clamp(t, 0.0f, 1.0f)));
}

glm::vec3 moveTowardsPlanar(const glm::vec3& current, const glm::vec3& target, float step) {
    float dx = target.x - current.x;
    float dy = target.y - current.y;
    float sq = dx * dx + dy * dy;
    // Squaring would hide a negative step's sign; such a step moves away from the target.
    if (sq == 0.0f || (step >= 0.0f && sq <= step * step))
        return glm::vec3(target.x, target.y, 0.0f);
    float dist = std::sqrt(sq);
    return glm::vec3(current.x + dx / dist * step, current.y + dy / dist * step, 0.0f);
}

float atanDegrees(float x) {
    return glm::degrees(std::atan(x));
}

}  // namespace qm::math
