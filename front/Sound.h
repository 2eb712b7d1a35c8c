#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

namespace qm {

// Every sound the game makes. All are synthesised at start; none is read from a file.
enum class Effect {
    KnifeShot,
    GunShot,
    FireballShot,
    SpikeShot,
    TankShot,
    BossShot,
    Hit,
    Explosion,
    Gold,
    Coin,
    LevelUp,
    SkillPick,
    BossArrival,
    StageClear,
    Death,
    Click,
    Count
};
constexpr int kEffectCount = static_cast<int>(Effect::Count);

// The effects as mono float samples in [-1, 1], made once from oscillators, noise and
// envelopes; and the music, a quiet loop of our own made the same way.
class SoundBank {
  public:
    explicit SoundBank(int sampleRate);
    const std::vector<float>& samples(Effect e) const { return sounds_[static_cast<size_t>(e)]; }
    int sampleRate() const { return rate_; }
    // The loop under the game: its end runs into its start without a seam. Made when first
    // asked for, once a process.
    const std::vector<float>& music() const;

  private:
    int rate_;
    std::array<std::vector<float>, kEffectCount> sounds_;
    mutable std::vector<float> ownMusic_;  // at a rate other than the device's
};

// Plays effects over each other into one stream. Knows no device: the SDL side feeds it, a
// test reads it. A busy battle asks for dozens of shots a second, so each effect plays
// only a few copies at once and not twice within a moment, and a limiter keeps the sum
// inside [-1, 1] however many overlap.
class Mixer {
  public:
    explicit Mixer(const SoundBank& bank);
    void play(Effect e, float gain = 1.0f);
    // Mixes the next frames into out (overwriting it) and moves time on.
    void mix(float* out, int frames);
    // Stops the effects; the music holds its place.
    void stopAll() { voices_.clear(); }
    size_t playing() const { return voices_.size(); }
    // The music loops from where it stands while it is on.
    void setMusicOn(bool on) { musicOn_ = on; }
    bool musicOn() const { return musicOn_; }
    // Volumes from 0 to 1, the music's and the effects' apart.
    void setVolumes(float music, float effects);

  private:
    struct Voice {
        Effect effect;
        size_t at = 0;
        float gain = 1.0f;
    };
    const SoundBank& bank_;
    std::vector<Voice> voices_;
    std::array<int64_t, kEffectCount> lastStart_{};
    int64_t clock_ = 0;  // frames mixed so far
    float limiter_ = 1.0f;
    bool musicOn_ = false;
    size_t musicAt_ = 0;
    float musicGain_ = 0.0f, effectsGain_ = 1.0f;
};

// The game's sound on an SDL audio device. Quiet while muted, while the window has lost
// the focus and while the page is hidden (the browser build says so through
// setPageHidden); quiet too, and harmless, when no audio device can be opened.
class Sound {
  public:
    Sound();
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Opens the default output; returns "" or why there is no sound.
    std::string open();
    bool opened() const { return device_ != 0; }

    void play(Effect e, float gain = 1.0f);
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // The music comes in with the player's first tap or key (a browser lets no page sound
    // before one, and the window does the same), and plays on from then.
    void startMusic();
    bool musicStarted() const { return musicStarted_; }
    // Volumes in percent, 0 to 100.
    void setVolumes(int musicPercent, int effectsPercent);
    // How loud a volume of that percentage plays (0 to 1): the ear hears loudness, not
    // amplitude, so the scale follows it.
    static float gainOf(int percent);
    void setFocused(bool focused);
    // Whether it would sound now (not muted, focused, page shown).
    bool audible() const;
    // The page's visibility, from the browser's visibilitychange: the one call the page
    // makes. It holds for every Sound, open now or later.
    static void setPageHidden(bool hidden);

  private:
    static void callback(void* self, Uint8* stream, int bytes);
    void apply();

    SoundBank bank_;
    Mixer mixer_;
    SDL_AudioDeviceID device_ = 0;
    bool started_ = false;
    bool muted_ = false;
    bool focused_ = true;
    bool paused_ = true;
    bool musicStarted_ = false;
};

}  // namespace qm
