#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace qm::math {

// Signed angle in degrees from one direction to another about the z axis, positive
// counter-clockwise; 0 when either is (nearly) zero.
float signedAngleZ(const glm::vec3& from, const glm::vec3& to);
// The rotation by that many degrees about z.
glm::quat rotationZ(float degrees);
// Spherical interpolation along the shorter arc, with t held to [0, 1].
glm::quat slerp(const glm::quat& from, const glm::quat& to, float t);
// Moves x and y toward the target by at most step and sets z to 0: lands on the target
// when it is no farther than the step (or already reached), else goes step along the way.
glm::vec3 moveTowardsPlanar(const glm::vec3& current, const glm::vec3& target, float step);
// One-argument arctangent in degrees, in (-90, 90).
float atanDegrees(float x);

}  // namespace qm::math
