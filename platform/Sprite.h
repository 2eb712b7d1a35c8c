#pragma once

#include <glm/glm.hpp>

#include "platform/Component.h"

namespace qm {

// How a world object looks: a simple shape with a material colour, mirrored on demand.
// Triangle points along the object's up axis, so a turned object shows where it faces.
// Prow, a box with a point on its right, is the one shape that shows when it is mirrored.
class Sprite : public Component {
  public:
    enum class Shape { Rect, Circle, Triangle, Diamond, Ring, Star, RoundRect, Prow };
    Shape shape = Shape::Rect;
    glm::vec2 size{1.0f};
    glm::vec4 color{1.0f};  // the material colour, which the rules set
    // The sprite's own colour under the material: what is drawn is baseColor x color, so a
    // rule that tints the material keeps the picture's shading.
    glm::vec4 baseColor{1.0f};
    bool flipX = false;
    int order = 0;  // higher draws later, over lower

    glm::vec4 drawnColor() const { return baseColor * color; }
};

}  // namespace qm
