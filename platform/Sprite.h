#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/Component.h"

namespace qm {

// Which drawing a sprite shows. None draws the plain shape below; every other one is a
// picture of the game's own, stretched over the sprite's size.
enum class Art : std::uint8_t {
    None,
    // The ground and what lies still on it.
    Field,
    Road,
    EnemyBase,
    BossPad,
    EntryTrack,
    TreeBroadleaf,
    TreePine,
    TreeShrub,
    // Units.
    TankHull,
    TankTurret,
    TankBarrel,
    HeroHull,
    HeroTurret,
    HeroBarrel,
    BloodShield,
    Boss1,
    Boss2,
    Boss3,
    Boss4,
    Boss5,
    Boss6,
    Boss7,
    Boss8,
    Boss9,
    BossMortar,
    BossCore,
    // Shots.
    Knife,
    KnifeTrail,
    Bullet,
    Fireball,
    BurningArea,
    IceSpike,
    ManaOrb,
    TankShell,
    ReflectPulse,
    BossShell,
    // Effects.
    MuzzleFlash,
    HitFlash,
    Explosion,
    Spark,
    Coin,
    // A flat bar, as in the health bars.
    Bar,
    // The economy.
    Castle,
    Mine,
    CartEmpty,
    CartFull,
    CartBare,
    Count
};

// How a world object looks: a picture or a simple shape with a material colour, mirrored on
// demand. Triangle points along the object's up axis, so a turned object shows where it
// faces. Prow, a box with a point on its right, is the one shape that shows when it is
// mirrored.
class Sprite : public Component {
  public:
    enum class Shape { Rect, Circle, Triangle, Diamond, Ring, Star, RoundRect, Prow };
    Shape shape = Shape::Rect;
    Art art = Art::None;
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

    glm::vec4 drawnColor() const { return baseColor * color; }

    // When and where the object came into the game, for the pictures that play out over
    // time (a flash at the muzzle, a blast that grows and fades).
    double born = 0.0;
    glm::vec3 bornAt{0.0f};
    glm::quat bornTurn{1.0f, 0.0f, 0.0f, 0.0f};

    void Awake() override;
};

}  // namespace qm
