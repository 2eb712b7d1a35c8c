#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "ProcessUtil.h"
#include "front/Sound.h"

using namespace qm;
using namespace qm::testing;

namespace {

constexpr int kRate = 44100;

float peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::abs(v));
    return p;
}

const SoundBank& bank() {
    static SoundBank b(kRate);
    return b;
}

// Every effect is there, audible, inside full scale, and starts and ends at rest, so it
// neither clips nor clicks.
TEST(SoundBankTest, EveryEffectIsMadeAudibleAndInsideFullScale) {
    for (int i = 0; i < kEffectCount; ++i) {
        const std::vector<float>& s = bank().samples(static_cast<Effect>(i));
        ASSERT_GT(s.size(), static_cast<size_t>(kRate / 100)) << "effect " << i;
        EXPECT_LE(peak(s), 1.0f) << "effect " << i;
        EXPECT_GE(peak(s), 0.05f) << "effect " << i;
        EXPECT_LT(std::abs(s.front()), 0.01f) << "effect " << i;
        EXPECT_LT(std::abs(s.back()), 0.01f) << "effect " << i;
        for (float v : s) ASSERT_TRUE(std::isfinite(v)) << "effect " << i;
    }
}

// Each weapon sounds like itself.
TEST(SoundBankTest, EachShotKindHasItsOwnSound) {
    const Effect shots[] = {Effect::KnifeShot, Effect::GunShot,  Effect::FireballShot,
                            Effect::SpikeShot, Effect::TankShot, Effect::BossShot};
    for (Effect a : shots)
        for (Effect b : shots)
            if (a != b) {
                EXPECT_NE(bank().samples(a), bank().samples(b));
            }
}

// A late battle asks for shots, hits and explosions by the dozen every second: what comes
// out stays inside [-1, 1], and is not silenced to get there.
TEST(MixerTest, AStormOfEffectsNeverClips) {
    Mixer mixer(bank());
    std::vector<float> block(441);
    float loudest = 0;
    for (int step = 0; step < 400; ++step) {
        for (int i = 0; i < kEffectCount; ++i) mixer.play(static_cast<Effect>(i));
        mixer.mix(block.data(), static_cast<int>(block.size()));
        for (float v : block) ASSERT_LE(std::abs(v), 1.0f) << "step " << step;
        loudest = std::max(loudest, peak(block));
    }
    EXPECT_GT(loudest, 0.5f);
}

TEST(MixerTest, OneEffectPlaysOnlyAFewCopiesAndNotTwiceAtOnce) {
    Mixer mixer(bank());
    for (int i = 0; i < 10; ++i) mixer.play(Effect::GunShot);
    EXPECT_EQ(mixer.playing(), 1u);        // the same moment: one copy
    std::vector<float> block(kRate / 10);  // 0.1 s later
    mixer.mix(block.data(), 10);
    for (int round = 0; round < 5; ++round) {
        mixer.mix(block.data(), static_cast<int>(block.size()) / 4);
        mixer.play(Effect::GunShot);
    }
    EXPECT_LE(mixer.playing(), 2u);
    // Different effects do not wait for each other.
    mixer.play(Effect::Explosion);
    mixer.play(Effect::Coin);
    EXPECT_GE(mixer.playing(), 3u);
    // A whole second later everything has played out and the stream is silent.
    std::vector<float> second(kRate * 2);
    mixer.mix(second.data(), static_cast<int>(second.size()));
    EXPECT_EQ(mixer.playing(), 0u);
    mixer.mix(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(peak(block), 0.0f);
}

// The music's and the effects' volumes each scale their own sound and leave the other's.
struct VolumeCase {
    const char* name;
    float music, effects;
    bool musicOn, effect;
    float share;  // of the peak both at full volume give
};

void PrintTo(const VolumeCase& c, std::ostream* os) {
    *os << c.name;
}

// The loudest sample of half a second of the mix.
float mixedPeak(float music, float effects, bool musicOn, bool effect) {
    Mixer mixer(bank());
    mixer.setVolumes(music, effects);
    mixer.setMusicOn(musicOn);
    if (effect) mixer.play(Effect::Explosion);
    std::vector<float> out(kRate / 2);
    mixer.mix(out.data(), static_cast<int>(out.size()));
    return peak(out);
}

class MixerVolumeTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(MixerVolumeTest, EachVolumeScalesItsOwnSound) {
    const VolumeCase& c = GetParam();
    float full = mixedPeak(1, 1, c.musicOn, c.effect);
    ASSERT_GT(full, 0.01f);
    EXPECT_NEAR(mixedPeak(c.music, c.effects, c.musicOn, c.effect) / full, c.share, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerVolumeTest,
    ::testing::Values(VolumeCase{"MusicAtHalf", 0.5f, 1, true, false, 0.5f},
                      VolumeCase{"MusicAtNothing", 0, 1, true, false, 0},
                      VolumeCase{"EffectsLeaveTheMusic", 1, 0, true, false, 1},
                      VolumeCase{"EffectsAtHalf", 1, 0.5f, false, true, 0.5f},
                      VolumeCase{"EffectsAtNothing", 1, 0, false, true, 0},
                      VolumeCase{"MusicLeavesTheEffects", 0, 1, false, true, 1}),
    [](const ::testing::TestParamInfo<VolumeCase>& p) { return std::string(p.param.name); });

// On SDL's silent audio driver the device opens, and the sound goes quiet for each reason
// there is and comes back when all of them are gone.
TEST(SoundDeviceTest, MuteFocusAndAHiddenPageEachSilenceIt) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        Sound sound;
        ASSERT_EQ(sound.open(), "");
        EXPECT_TRUE(sound.audible());
        sound.setMuted(true);
        EXPECT_FALSE(sound.audible());
        sound.setMuted(false);
        sound.setFocused(false);
        EXPECT_FALSE(sound.audible());
        sound.setFocused(true);
        Sound::setPageHidden(true);
        EXPECT_FALSE(sound.audible());
        Sound::setPageHidden(false);
        EXPECT_TRUE(sound.audible());
        sound.play(Effect::Click);  // harmless whatever the state
    }
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SoundDeviceTest, WithoutAnAudioDeviceItSaysWhyAndStaysQuiet) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        Sound sound;
        EXPECT_NE(sound.open(), "");
        EXPECT_FALSE(sound.opened());
        sound.play(Effect::Explosion);
    }
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
