#pragma once

namespace qm {

// Game time runs at the time scale times real time. A frame's real time is capped at 1/3 s
// so a stall does not turn into a burst of catch-up steps.
class Clock {
  public:
    static constexpr float kFixedStep = 0.02f;
    static constexpr double kMaxFrame = 1.0 / 3.0;

    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }

    // Scaled frame time; inside a fixed step it is the fixed step.
    float deltaTime() const { return inFixedStep_ ? kFixedStep : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return kFixedStep; }
    double time() const { return time_; }          // game seconds since start
    double realTime() const { return realTime_; }  // real seconds fed in since start
    long frameCount() const { return frames_; }
    bool inFixedStep() const { return inFixedStep_; }

    // Engine side.
    void beginFrame(double realSeconds);
    bool beginFixedStep();  // true while another fixed step is due
    void endFixedStep() { inFixedStep_ = false; }

  private:
    float timeScale_ = 1.0f;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    double time_ = 0.0;
    double realTime_ = 0.0;
    double fixedAccumulator_ = 0.0;
    long frames_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace qm
