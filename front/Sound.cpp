/*
 * Synthesises the effects and the music loop into sample buffers, mixes them and feeds the result
 * to an SDL audio device. SoundBank holds the buffers, Mixer adds the running voices and the loop
 * and limits the sum, and Sound owns both along with the device. SDL's audio thread pulls samples
 * through callback, so once a device is open the game's side changes the mixer only under the
 * device lock. Mute, focus and page visibility meet in apply, which pauses or resumes the device.
 */
#include "front/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace qm {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kRate = 44100;

// A fixed noise source, so the bank is the same on every start.
class Noise {
  public:
    float next() {
        // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The
        // upper 24 bits are used: they fit a float exactly, and divided by 2^23 less 1 they fall
        // in [-1, 1).
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

  private:
    uint32_t state_ = 0x1234567u;
};

// One sound being made: time runs in seconds, each voice adds into the buffer.
struct Tone {
    std::vector<float> out;
    int rate;
    // The length is rounded down to whole samples: 0.09 s at 44100 Hz is 3969. The buffer starts
    // silent, so voices can simply be added.
    Tone(float seconds, int sampleRate)
        : out(static_cast<size_t>(seconds * static_cast<float>(sampleRate))), rate(sampleRate) {}
    float t(size_t i) const { return static_cast<float>(i) / static_cast<float>(rate); }
    float length() const { return static_cast<float>(out.size()) / static_cast<float>(rate); }

    // A sine whose frequency glides from f0 to f1, shaped by an envelope of (t, length).
    void sweep(float f0, float f1, float level, const std::function<float(float)>& env,
               float start = 0, float duration = -1, float harmonic = 0) {
        // A negative duration means up to the end of the buffer.
        if (duration < 0) duration = length() - start;
        float phase = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            float local = t(i) - start;
            // Samples outside the voice's window are left alone, which lets several notes share
            // one buffer.
            if (local < 0 || local > duration) continue;
            float f = f0 + (f1 - f0) * local / duration;
            // The phase is summed sample by sample because the frequency moves. Computing it as
            // frequency times time would bend the glide: from 900 to 300 Hz the pitch should be
            // 600 halfway, and the running sum gives that.
            phase += 2 * kPi * f / static_cast<float>(rate);
            float v = std::sin(phase) + harmonic * std::sin(2 * phase);
            out[i] += level * env(local / duration) * v;
        }
    }
    // Noise through a one-pole low-pass whose opening follows cutoff(x), x from 0 to 1.
    void noise(float level, const std::function<float(float)>& env,
               const std::function<float(float)>& cutoff, Noise& source) {
        float y = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            float x = t(i) / length();
            // The share of the gap to the new sample that the filter closes each step. A cutoff of
            // 3500 Hz at a rate of 44100 gives about 0.39; a lower cutoff gives less and so a
            // duller noise.
            float a = 1.0f - std::exp(-2 * kPi * cutoff(x) / static_cast<float>(rate));
            y += a * (source.next() - y);
            out[i] += level * env(x) * y;
        }
    }
    // Scales to the given peak and softens both ends, so no sound starts or stops with a click.
    std::vector<float> finish(float peak) {
        // The loudest sample sets the scale, so the levels given to sweep and noise only balance
        // voices within one sound. A silent buffer gets scale 0 and avoids a division by zero.
        float top = 0;
        for (float v : out) top = std::max(top, std::abs(v));
        float scale = top > 0 ? peak / top : 0;
        // 2.5 ms, or 110 samples at 44100 Hz, but no more than a quarter of the sound, so the two
        // fades cannot meet.
        size_t fade = std::min<size_t>(out.size() / 4, static_cast<size_t>(rate / 400));
        for (size_t i = 0; i < out.size(); ++i) {
            float edge = 1;
            if (i < fade) edge = static_cast<float>(i) / static_cast<float>(fade);
            if (out.size() - 1 - i < fade)
                edge = std::min(edge,
                                static_cast<float>(out.size() - 1 - i) / static_cast<float>(fade));
            out[i] *= scale * edge;
        }
        // A member is not moved by a plain return, hence the explicit move. The buffer is gone
        // afterwards, so finish must be the last call on a Tone.
        return std::move(out);
    }
};

float decay(float x, float speed) {
    return std::exp(-speed * x);
}
// An envelope that starts at 1 and is down to e^-speed at the end: speed 4 leaves about 2%.
std::function<float(float)> fall(float speed) {
    return [speed](float x) { return decay(x, speed); };
}
// A straight rise to 1 at peakAt and a straight fall to 0 at the end. With peakAt 0.25 the value
// at 0.625 is 0.5. peakAt must stay below 1, or the fall divides by zero.
std::function<float(float)> swell(float peakAt) {
    return [peakAt](float x) { return x < peakAt ? x / peakAt : (1 - x) / (1 - peakAt); };
}
std::function<float(float)> constant(float hz) {
    return [hz](float) { return hz; };
}

// A short tune: notes one after another, each a bell-like tone.
std::vector<float> notes(const std::vector<float>& freqs, float step, float last, float peak,
                         int rate) {
    // Needs at least one frequency, as the count less one is taken unsigned. Two notes with step
    // 0.07 and last 0.22 make 0.29 s.
    Tone tone(step * static_cast<float>(freqs.size() - 1) + last, rate);
    for (size_t n = 0; n < freqs.size(); ++n) {
        // Notes before the last ring for 1.6 steps and so overlap the next one; the last gets its
        // own length. The std::min below keeps a note within the buffer.
        float length = n + 1 == freqs.size() ? last : step * 1.6f;
        tone.sweep(freqs[n], freqs[n], 0.6f, fall(4.0f), step * static_cast<float>(n),
                   std::min(length, tone.length() - step * static_cast<float>(n)), 0.3f);
    }
    return tone.finish(peak);
}

// The peak passed to finish or notes sets how loud an effect is beside the others, from 0.10 for
// Gold to 0.6 for BossArrival. Count yields an empty buffer, which Mixer::play ignores.
std::vector<float> make(Effect e, int rate) {
    // Each effect starts its own source, so changing one recipe leaves the noise in the others as
    // it was.
    Noise noise;
    switch (e) {
        case Effect::KnifeShot: {
            Tone t(0.09f, rate);
            t.noise(
                1, swell(0.3f), [](float x) { return 6000 - 4500 * x; }, noise);
            return t.finish(0.30f);
        }
        case Effect::GunShot: {
            Tone t(0.05f, rate);
            t.noise(1, fall(6), constant(3500), noise);
            t.sweep(900, 300, 0.6f, fall(5));
            return t.finish(0.26f);
        }
        case Effect::FireballShot: {
            Tone t(0.26f, rate);
            t.noise(
                1, swell(0.35f), [](float x) { return 600 + 1800 * x; }, noise);
            t.sweep(140, 90, 0.5f, swell(0.2f));
            return t.finish(0.40f);
        }
        case Effect::SpikeShot: {
            Tone t(0.18f, rate);
            t.sweep(1800, 1750, 0.6f, fall(5));
            t.sweep(2700, 2650, 0.35f, fall(7));
            return t.finish(0.28f);
        }
        case Effect::TankShot: {
            Tone t(0.12f, rate);
            t.sweep(170, 60, 0.9f, fall(4));
            t.noise(0.7f, fall(8), constant(2500), noise);
            return t.finish(0.32f);
        }
        case Effect::BossShot: {
            Tone t(0.3f, rate);
            t.sweep(95, 38, 1.0f, fall(3));
            t.noise(0.6f, fall(5), constant(1200), noise);
            return t.finish(0.45f);
        }
        case Effect::Hit: {
            Tone t(0.06f, rate);
            t.noise(0.8f, fall(9), constant(5000), noise);
            t.sweep(420, 260, 0.6f, fall(6));
            return t.finish(0.22f);
        }
        case Effect::Explosion: {
            Tone t(0.6f, rate);
            t.noise(
                1, fall(5), [](float x) { return 2200 - 1900 * x; }, noise);
            t.sweep(70, 40, 0.8f, fall(4));
            return t.finish(0.55f);
        }
        case Effect::Gold: {
            Tone t(0.06f, rate);
            t.sweep(2100, 2100, 0.7f, fall(8));
            return t.finish(0.10f);
        }
        case Effect::Coin:
            return notes({988, 1319}, 0.07f, 0.22f, 0.35f, rate);
        case Effect::LevelUp:
            return notes({523, 659, 784, 1047}, 0.08f, 0.35f, 0.45f, rate);
        case Effect::SkillPick:
            return notes({1047, 1568}, 0.06f, 0.3f, 0.4f, rate);
        case Effect::BossArrival: {
            Tone t(1.2f, rate);
            // The 0 and -1 spell out the defaults for start and duration so that the harmonic
            // after them can be given.
            t.sweep(73, 69, 0.7f, swell(0.25f), 0, -1, 0.6f);
            t.sweep(110, 104, 0.5f, swell(0.3f), 0, -1, 0.5f);
            t.noise(0.25f, swell(0.2f), constant(400), noise);
            return t.finish(0.6f);
        }
        case Effect::StageClear:
            return notes({392, 523, 659, 784}, 0.11f, 0.45f, 0.45f, rate);
        case Effect::Death: {
            Tone t(1.0f, rate);
            t.sweep(440, 110, 0.8f, fall(2.5f), 0, -1, 0.4f);
            t.sweep(330, 82, 0.5f, fall(2.5f));
            return t.finish(0.5f);
        }
        case Effect::Click: {
            Tone t(0.03f, rate);
            t.sweep(1500, 1200, 0.8f, fall(10));
            return t.finish(0.25f);
        }
        case Effect::Count:
            break;
    }
    return {};
}

// The music: eight bars at 100 beats a minute in A minor (Am F C G, then Am F G Em) as a
// soft pad, a plucked bass and a bell arpeggio, a quiet loop whose notes ring over its end
// into its start, so it repeats without a seam.
std::vector<float> makeMusic(int rate) {
    constexpr float kBeat = 0.6f;
    constexpr int kBeats = 4, kBars = 8;
    // 0.6 s by 4 beats by 8 bars is 19.2 s, or 846720 samples at 44100 Hz.
    const auto length = static_cast<size_t>(kBeat * kBeats * kBars * static_cast<float>(rate));
    std::vector<float> out(length, 0.0f);
    // One sine period, read with the phase: far cheaper than a sine a sample.
    constexpr size_t kTable = 4096;
    // One entry more than the period, so that reading i + 1 in the last slot stays inside the
    // table.
    static const std::vector<float> sine = [] {
        std::vector<float> t(kTable + 1);
        for (size_t i = 0; i <= kTable; ++i)
            t[i] = std::sin(2 * kPi * static_cast<float>(i) / static_cast<float>(kTable));
        return t;
    }();
    // The phase counts whole cycles, not radians. A phase of 2.25 keeps 0.25, lands on entry 1024
    // and gives the crest of the sine.
    auto wave = [&](float phase) {
        float at = (phase - std::floor(phase)) * static_cast<float>(kTable);
        auto i = static_cast<size_t>(at);
        float f = at - static_cast<float>(i);
        return sine[i] + (sine[i + 1] - sine[i]) * f;
    };
    // A note from `start` (beats) held for `hold` seconds, rising over `attack` and dying
    // away over `release`; `overtone` adds its octave.
    auto note = [&](float startBeat, float hz, float level, float attack, float hold, float release,
                    float overtone) {
        const float rateF = static_cast<float>(rate);
        const auto from = static_cast<size_t>(startBeat * kBeat * rateF);
        const auto count = static_cast<size_t>((hold + release) * rateF);
        for (size_t k = 0; k < count; ++k) {
            float t = static_cast<float>(k) / rateF;
            float env = std::min(1.0f, t / attack);
            // The fall reaches e^-3, about 5%, when the release ends and the note stops.
            if (t > hold) env *= std::exp(-3.0f * (t - hold) / release);
            float v = wave(hz * t) + overtone * wave(2 * hz * t);
            // The remainder carries a note past the end round to the start. The last bar's chord
            // rings for 2.1 + 0.9 = 3 s in a bar of 2.4 s, so its final 0.6 s sounds under the
            // first bar.
            out[(from + k) % length] += level * env * v;
        }
    };
    struct Chord {
        float root;  // Hz of the bass note
        float tones[3];
    };
    const Chord chords[kBars] = {
        {110.00f, {220.00f, 261.63f, 329.63f}},  // Am
        {87.31f, {174.61f, 220.00f, 261.63f}},   // F
        {130.81f, {196.00f, 261.63f, 329.63f}},  // C
        {98.00f, {196.00f, 246.94f, 293.66f}},   // G
        {110.00f, {220.00f, 261.63f, 329.63f}},  // Am
        {87.31f, {174.61f, 220.00f, 261.63f}},   // F
        {98.00f, {196.00f, 246.94f, 293.66f}},   // G
        {82.41f, {164.81f, 196.00f, 246.94f}},   // Em
    };
    const int arp[2][8] = {{0, 1, 2, 1, 0, 1, 2, 1}, {2, 1, 0, 1, 2, 0, 1, 0}};
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& c = chords[bar];
        const auto first = static_cast<float>(bar * kBeats);
        for (float tone : c.tones) {
            note(first, tone, 0.10f, 0.6f, kBeat * kBeats - 0.3f, 0.9f, 0.0f);
            // A second copy 0.3% sharp drifts against the first: 220 Hz beside 220.66 Hz swells
            // about twice in three seconds.
            note(first, tone * 1.003f, 0.05f, 0.8f, kBeat * kBeats - 0.3f, 0.9f, 0.0f);
        }
        note(first, c.root, 0.30f, 0.01f, 0.2f, 0.9f, 0.25f);
        note(first + 2, c.root, 0.22f, 0.01f, 0.2f, 0.9f, 0.25f);
        // Eight half-beat notes, an octave above the chord. bar / 4 picks the first pattern for
        // bars 0 to 3 and the second for 4 to 7: bar 4 opens on tone 2, 329.63 Hz, played at
        // 659.26.
        for (int step = 0; step < 8; ++step)
            note(first + 0.5f * static_cast<float>(step), c.tones[arp[bar / 4][step]] * 2, 0.09f,
                 0.005f, 0.02f, 0.55f, 0.2f);
    }
    // Scaled to a peak of 0.5 without the edge fades of Tone::finish, which would leave a dip
    // where the loop repeats.
    float top = 0;
    for (float v : out) top = std::max(top, std::abs(v));
    if (top > 0)
        for (float& v : out) v *= 0.5f / top;
    return out;
}

// How many copies of an effect may sound at once, and how soon it may start again.
struct Limits {
    size_t voices;
    float gapSeconds;
};
Limits limits(Effect e) {
    switch (e) {
        case Effect::GunShot:
        case Effect::KnifeShot:
            return {2, 0.05f};
        case Effect::Hit:
            return {3, 0.045f};
        case Effect::Gold:
            return {1, 0.15f};
        case Effect::Explosion:
            return {4, 0.06f};
        case Effect::BossArrival:
        case Effect::StageClear:
        case Effect::Death:
        case Effect::LevelUp:
            return {1, 0.3f};
        // An effect not named above gets these limits, so a new one works without an entry here.
        default:
            return {3, 0.03f};
    }
}

constexpr float kCeiling = 0.98f;
constexpr float kMaster = 0.8f;

// The Sound built last, which setPageHidden reaches. The flag below lives outside it, so a state
// reported before any Sound exists still holds for the next one.
Sound* current = nullptr;
bool pageHidden = false;

}  // namespace

SoundBank::SoundBank(int sampleRate) : rate_(sampleRate) {
    // Relies on the effects being numbered from 0 without gaps and on Count standing last.
    for (int i = 0; i < kEffectCount; ++i)
        sounds_[static_cast<size_t>(i)] = make(static_cast<Effect>(i), sampleRate);
}

// Banks at kRate share one loop. A bank at another rate makes its own on the first call and keeps
// it, which is why ownMusic_ is mutable.
const std::vector<float>& SoundBank::music() const {
    static const std::vector<float> loop = makeMusic(kRate);
    if (rate_ == kRate) return loop;
    if (ownMusic_.empty()) ownMusic_ = makeMusic(rate_);
    return ownMusic_;
}

Mixer::Mixer(const SoundBank& bank) : bank_(bank) {
    // Far enough back that the first play of each effect passes the gap test at clock 0, yet not
    // the smallest int64_t, whose subtraction would overflow.
    lastStart_.fill(-(int64_t{1} << 40));
}

void Mixer::setVolumes(float music, float effects) {
    musicGain_ = std::clamp(music, 0.0f, 1.0f);
    effectsGain_ = std::clamp(effects, 0.0f, 1.0f);
}

// A request over the limits is dropped, not queued, so a late shot never sounds after its moment.
void Mixer::play(Effect e, float gain) {
    if (e == Effect::Count || bank_.samples(e).empty()) return;
    Limits l = limits(e);
    auto index = static_cast<size_t>(e);
    auto gap = static_cast<int64_t>(l.gapSeconds * static_cast<float>(bank_.sampleRate()));
    // The clock moves only in mix, a whole block at a time, so of two equal plays between blocks
    // just the first sounds. A gap of 0.05 s is 2205 frames: with blocks of 1024 a gun shot is
    // refused after two blocks (2048) and accepted after three (3072).
    if (clock_ - lastStart_[index] < gap) return;
    size_t same = static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(),
                                                    [e](const Voice& v) { return v.effect == e; }));
    if (same >= l.voices) return;
    lastStart_[index] = clock_;
    voices_.push_back(Voice{e, 0, std::clamp(gain, 0.0f, 1.0f)});
}

void Mixer::mix(float* out, int frames) {
    auto n = static_cast<size_t>(std::max(0, frames));
    std::fill(out, out + n, 0.0f);
    for (Voice& v : voices_) {
        const std::vector<float>& s = bank_.samples(v.effect);
        // A voice's position never passes the end of its samples, since each advance is capped
        // here, so the unsigned difference cannot wrap.
        size_t count = std::min(n, s.size() - v.at);
        const float gain = v.gain * effectsGain_;
        for (size_t i = 0; i < count; ++i) out[i] += s[v.at + i] * gain;
        v.at += count;
    }
    // With the music off or at volume 0 its position stands still, so it later resumes where it
    // stopped.
    if (musicOn_ && musicGain_ > 0.0f) {
        const std::vector<float>& m = bank_.music();
        for (size_t i = 0; i < n && !m.empty(); ++i) {
            out[i] += m[musicAt_] * musicGain_;
            if (++musicAt_ >= m.size()) musicAt_ = 0;
        }
    }
    // Finished voices go once they have been mixed, which frees their places under the limits in
    // play.
    voices_.erase(
        std::remove_if(voices_.begin(), voices_.end(),
                       [this](const Voice& v) { return v.at >= bank_.samples(v.effect).size(); }),
        voices_.end());
    // A limiter that clamps at once and lets go slowly: loud moments duck, nothing clips.
    for (size_t i = 0; i < n; ++i) {
        float v = out[i] * kMaster;
        // The gain is lowered before the sample is written: 1.4 at gain 1 cuts the gain to 0.7 and
        // comes out at 0.98.
        float loud = std::abs(v) * limiter_;
        if (loud > kCeiling) limiter_ = kCeiling / std::abs(v);
        out[i] = v * limiter_;
        // Each sample closes 0.04% of the distance back to 1, a time constant of 2500 samples or
        // about 57 ms at 44100 Hz. The gain carries over between blocks, so block edges are not
        // heard.
        limiter_ += (1.0f - limiter_) * 0.0004f;
    }
    clock_ += static_cast<int64_t>(n);
}

// mixer_ keeps a reference to bank_, so bank_ must stay declared first in the class.
Sound::Sound() : bank_(kRate), mixer_(bank_) {
    current = this;
}

Sound::~Sound() {
    // Closing the device ends the callbacks, so it must come before the members they use are
    // destroyed.
    if (device_) SDL_CloseAudioDevice(device_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (current == this) current = nullptr;
}

std::string Sound::open() {
    if (device_) return "";
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("no sound: ") + SDL_GetError();
    // Remembers that the audio subsystem was started, so the destructor shuts it down once and
    // only if needed.
    started_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    // Native floats in one channel, the form Mixer::mix writes. 1024 frames are about 23 ms a
    // block.
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &Sound::callback;
    want.userdata = this;
    // SDL converts to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        std::string why = std::string("no sound: ") + SDL_GetError();
        // Without a device the audio part of SDL only costs: its watch for devices plugged
        // in would wake several times a second for the whole game.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        started_ = false;
        return why;
    }
    // SDL opens a device paused. Recording that lets apply see a difference and start it, if the
    // game may sound now.
    paused_ = true;
    apply();
    return "";
}

// Runs on SDL's audio thread, with SDL holding the device lock. One channel makes a frame one
// float, so 4096 bytes are 1024 frames.
void Sound::callback(void* self, Uint8* stream, int bytes) {
    auto* sound = static_cast<Sound*>(self);
    sound->mixer_.mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

bool Sound::audible() const {
    return !muted_ && focused_ && !pageHidden;
}

void Sound::apply() {
    if (!device_) return;
    bool pause = !audible();
    // Only a real change goes on, so muting a game already out of focus does nothing more.
    if (pause == paused_) return;
    // Going quiet drops what was sounding, so nothing old plays on when the sound returns.
    SDL_LockAudioDevice(device_);
    mixer_.stopAll();
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, pause ? 1 : 0);
    paused_ = pause;
}

void Sound::play(Effect e, float gain) {
    // Effects asked for while paused are dropped; otherwise they would pile up as voices and burst
    // out on return.
    if (!device_ || paused_) return;
    SDL_LockAudioDevice(device_);
    mixer_.play(e, gain);
    SDL_UnlockAudioDevice(device_);
}

void Sound::startMusic() {
    if (musicStarted_) return;
    musicStarted_ = true;
    // Made before the audio thread is locked: the first loop takes a moment to make.
    (void)bank_.music();
    if (!device_) {
        // No device means no audio thread, so no lock is needed. The mixer keeps the state for a
        // device opened later.
        mixer_.setMusicOn(true);
        return;
    }
    SDL_LockAudioDevice(device_);
    mixer_.setMusicOn(true);
    SDL_UnlockAudioDevice(device_);
}

// The square of the fraction: 50 percent gives 0.25 and 40 percent gives 0.16. Values outside 0 to
// 100 are clamped first.
float Sound::gainOf(int percent) {
    float p = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
    return p * p;
}

void Sound::setVolumes(int musicPercent, int effectsPercent) {
    // The volumes are stored even without a device, so they hold if one is opened afterwards.
    if (device_) SDL_LockAudioDevice(device_);
    mixer_.setVolumes(gainOf(musicPercent), gainOf(effectsPercent));
    if (device_) SDL_UnlockAudioDevice(device_);
}

// The reasons for silence are kept apart, so unmuting while the window is out of focus leaves the
// game quiet until the focus returns.
void Sound::setMuted(bool muted) {
    muted_ = muted;
    apply();
}

void Sound::setFocused(bool focused) {
    focused_ = focused;
    apply();
}

void Sound::setPageHidden(bool hidden) {
    pageHidden = hidden;
    // Without a Sound the flag alone is set, and apply reads it through audible when a device is
    // opened.
    if (current) current->apply();
}

}  // namespace qm
