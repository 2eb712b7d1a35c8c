#pragma once

#include <cstdint>
#include <deque>
#include <random>

namespace qm {

// Integers come from [a, b) and floats from [a, b]. Tests can queue the next values.
class Random {
  public:
    explicit Random(uint32_t seed = 1) : engine_(seed) {}
    void seed(uint32_t seed) {
        engine_.seed(seed);
        scripted_.clear();
    }

    int32_t range(int32_t minInclusive, int32_t maxExclusive);
    float range(float minInclusive, float maxInclusive);

    // The next draws return these values, in order, whatever their range.
    void queue(double value) { scripted_.push_back(value); }
    size_t queued() const { return scripted_.size(); }

  private:
    std::mt19937 engine_;
    std::deque<double> scripted_;
};

}  // namespace qm
