#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/Component.h"

namespace qm {

// Which of the game's pictures a sprite shows: the game names them (game/Art.h) and the
// renderer draws them; the engine only carries the value. Zero is none: the plain shape.
enum class Art : std::uint8_t;

// How a world object looks: a picture or a simple shape with a material colour, mirrored on
// demand. Triangle points along the object's up axis, so a turned object shows where it
// faces. Prow, a box with a point on its right, is the one shape that shows when it is
// mirrored.
class Sprite : public Component {
  public:
    enum class Shape { Rect, Circle, Triangle, Diamond, Ring, Star, RoundRect, Prow };
    Shape shape = Shape::Rect;
    Art art{};
    glm::vec2 size{1.0f};
    glm::vec4 color{1.0f};  // the material colour, which the rules set
    // The sprite's own colour under the material: what is drawn is baseColor x color, so a
    // rule that tints the material keeps the picture's shading.
    glm::vec4 baseColor{1.0f};
    bool flipX = false;
    int order = 0;  // higher draws later, over lower
    // Never moves once made, and lies under everything that does: drawn once onto the
    // ground instead of every frame.
    bool still = false;
    // Drawn this far from where its object stands (world units): a look only, which no rule
    // sees, so a front end can set apart two units that stand on one spot.
    glm::vec2 shift{0.0f};

    glm::vec4 drawnColor() const { return baseColor * color; }

    // When and where the object came into the game, for the pictures that play out over
    // time (a flash at the muzzle, a blast that grows and fades).
    double born = 0.0;
    glm::vec3 bornAt{0.0f};
    glm::quat bornTurn{1.0f, 0.0f, 0.0f, 0.0f};

    void Awake() override;
};

}  // namespace qm
