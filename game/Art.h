#pragma once

#include <cstdint>

#include "platform/Sprite.h"

namespace qm {

// The game's pictures, by name. None draws the sprite's plain shape; every other one is a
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

}  // namespace qm
