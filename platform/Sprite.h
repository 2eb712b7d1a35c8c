#pragma once

#include <glm/glm.hpp>

#include "platform/Component.h"

namespace qm {

// How a world object looks: a simple shape with a material colour, mirrored on demand.
class Sprite : public Component {
public:
    enum class Shape { Rect, Circle, Triangle, Diamond };
    Shape shape = Shape::Rect;
    glm::vec2 size{1.0f};
    glm::vec4 color{1.0f};
    bool flipX = false;
    int order = 0;  // higher draws later, over lower
};

}  // namespace qm
