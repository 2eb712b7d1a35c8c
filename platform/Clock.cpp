#include "platform/Clock.h"

#include <algorithm>

namespace qm {

void Clock::beginFrame(double realSeconds) {
    double real = std::clamp(realSeconds, 0.0, kMaxFrame);
    unscaledDeltaTime_ = static_cast<float>(real);
    deltaTime_ = static_cast<float>(real * timeScale_);
    realTime_ += realSeconds < 0.0 ? 0.0 : realSeconds;
    time_ += deltaTime_;
    fixedAccumulator_ += deltaTime_;
    ++frames_;
}

bool Clock::beginFixedStep() {
    // A small tolerance keeps float frame times such as 1/60 from losing a step to rounding.
    if (fixedAccumulator_ + 1e-7 < kFixedStep) return false;
    fixedAccumulator_ -= kFixedStep;
    inFixedStep_ = true;
    return true;
}

}  // namespace qm
