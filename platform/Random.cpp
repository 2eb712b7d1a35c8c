/*
 * Draws integers and floats from one Mersenne Twister engine, so each draw moves the sequence for
 * both kinds. A queued value is used first and leaves the engine where it was.
 */
#include "platform/Random.h"

namespace qm {

int32_t Random::range(int32_t minInclusive, int32_t maxExclusive) {
    if (!scripted_.empty()) {
        double v = scripted_.front();
        scripted_.pop_front();
        return static_cast<int32_t>(v);
    }
    if (maxExclusive <= minInclusive) return minInclusive;
    // Rejection sampling keeps every value equally likely and the sequence the same everywhere.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // The largest multiple of span up to 2^32. A span of 10 gives 4294967290, and the six draws
    // from there up are thrown away, since they would favour the results 0 to 5.
    uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
    uint64_t draw;
    do {
        draw = engine_();
    } while (draw >= limit);
    return static_cast<int32_t>(minInclusive + static_cast<int64_t>(draw % span));
}

float Random::range(float minInclusive, float maxInclusive) {
    if (!scripted_.empty()) {
        double v = scripted_.front();
        scripted_.pop_front();
        return static_cast<float>(v);
    }
    // Dividing by the engine's largest value lets unit reach exactly 1, so the upper bound can be
    // drawn.
    double unit = static_cast<double>(engine_()) / static_cast<double>(std::mt19937::max());
    return static_cast<float>(minInclusive +
                              (static_cast<double>(maxInclusive) - minInclusive) * unit);
}

}  // namespace qm
