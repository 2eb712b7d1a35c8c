/*
 * Turns what happened in a frame into sounds and feedback on screen. afterFrame() asks the watch
 * for the happenings, plays the effect soundOf() picks for each, then hands the same list to the
 * feedback and advances it by the frame's length. Without a Sound the effects are skipped and the
 * feedback still runs.
 */
#include "front/Presentation.h"

#include "front/Sound.h"
#include "platform/Scene.h"

namespace qm {

Effect Presentation::soundOf(const Happening& h, float& gain) {
    using Kind = Happening::Kind;
    // Count stands for silence and stays for a kind with no case below; a case that sets no gain
    // plays at 1.
    Effect e = Effect::Count;
    gain = 1.0f;
    switch (h.kind) {
        case Kind::KnifeShot:
            e = Effect::KnifeShot;
            gain = 0.6f;
            break;
        case Kind::GunShot:
            e = Effect::GunShot;
            gain = 0.6f;
            break;
        case Kind::FireballShot:
            e = Effect::FireballShot;
            gain = 0.7f;
            break;
        case Kind::SpikeShot:
            e = Effect::SpikeShot;
            gain = 0.7f;
            break;
        case Kind::TankShot:
            e = Effect::TankShot;
            gain = 0.5f;
            break;
        case Kind::BossShot:
            e = Effect::BossShot;
            break;
        case Kind::Hit:
            e = Effect::Hit;
            gain = 0.6f;
            break;
        case Kind::Explosion:
            e = Effect::Explosion;
            break;
        case Kind::Gold:
            e = Effect::Gold;
            gain = 0.5f;
            break;
        case Kind::Coins:
        case Kind::CoinBought:
            e = Effect::Coin;
            break;
        case Kind::LevelUp:
            e = Effect::LevelUp;
            break;
        case Kind::SkillPick:
        case Kind::Upgrade:
        case Kind::BoughtLevel:
            e = Effect::SkillPick;
            break;
        case Kind::BossArrival:
            e = Effect::BossArrival;
            break;
        case Kind::StageClear:
        case Kind::RunCleared:
            e = Effect::StageClear;
            break;
        case Kind::Death:
            e = Effect::Death;
            break;
    }
    return e;
}

void Presentation::afterFrame(Scene* scene, float seconds) {
    // The watch is called for a null scene too, before the return, so it is told that the scene is
    // gone.
    const std::vector<Happening>& happened = watch_.observe(scene);
    if (!scene) return;
    if (sound_)
        for (const Happening& h : happened) {
            float gain = 1;
            Effect e = soundOf(h, gain);
            if (e != Effect::Count) sound_->play(e, gain);
        }
    // React comes before tick, so the tick already covers what this frame set off.
    feedback_.react(*scene, happened);
    feedback_.tick(*scene, seconds);
}

}  // namespace qm
