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
    // Units. The crowd's tanks have a look for each band of ten stages: the first for
    // stages 1 to 9, then one for 10 to 19 and so on to 90 to 99 (stage 100 keeps the last).
    TankHull,
    TankHull2,
    TankHull3,
    TankHull4,
    TankHull5,
    TankHull6,
    TankHull7,
    TankHull8,
    TankHull9,
    TankHull10,
    TankTurret,
    TankTurret2,
    TankTurret3,
    TankTurret4,
    TankTurret5,
    TankTurret6,
    TankTurret7,
    TankTurret8,
    TankTurret9,
    TankTurret10,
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
    // The ring of light a boss stands in.
    BossAura,
    // The companion on the field: none chosen yet, then the six by their number.
    Companion,
    Companion1,
    Companion2,
    Companion3,
    Companion4,
    Companion5,
    Companion6,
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

// How many looks the crowd's tanks have, and the one a stage's tanks wear.
constexpr int kTankTiers = 10;
constexpr int tankTierOf(int stage) {
    return stage < 10 ? 0 : (stage >= 90 ? kTankTiers - 1 : stage / 10);
}
constexpr Art tankHullOf(int tier) {
    return static_cast<Art>(static_cast<int>(Art::TankHull) + tier);
}
constexpr Art tankTurretOf(int tier) {
    return static_cast<Art>(static_cast<int>(Art::TankTurret) + tier);
}
// The companion's picture for its number (0 when none is chosen; anything else shows none).
constexpr Art companionArtOf(int choice) {
    return choice >= 1 && choice <= 6
               ? static_cast<Art>(static_cast<int>(Art::Companion1) + choice - 1)
               : Art::Companion;
}

}  // namespace qm
