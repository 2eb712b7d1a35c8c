/*
 * Reads saved numbers so that callers get a usable value whatever the store holds. Both readers
 * take the same path: a missing key returns the fallback silently, the other kind is converted if
 * exact, and withinReach limits the result. The entry under the key itself is not changed; only
 * keep writes, and it writes under keptName.
 */
#include "core/StoredValue.h"

#include <cmath>

#include <fmt/format.h>

namespace qm::stored {

namespace {

std::string shown(const Store::Value& v) {
    return v.kind == Store::Kind::Int ? std::to_string(v.i) : fmt::format("{}", v.f);
}

const char* kindName(Store::Kind kind) {
    return kind == Store::Kind::Int ? "whole number" : "float";
}

// The value could not be read as its kind: it stays in the store under another key, so a
// save that the game misread loses nothing.
void keep(Store& store, Log& log, const char* key, const Store::Value& v, const std::string& use,
          Store::Kind wanted) {
    // Saved with its own kind, so the copy is exact. The original entry stays, so the next read of
    // it reports the problem again.
    if (v.kind == Store::Kind::Int)
        store.setInt(keptName(key), v.i);
    else
        store.setFloat(keptName(key), v.f);
    log.error(
        fmt::format("the saved {} holds the {} {}, which is no {}; the game uses {} and keeps "
                    "the saved value as {}",
                    key, kindName(v.kind), shown(v), kindName(wanted), use, keptName(key)));
}

// A value beyond what the rules reach is brought to the nearest end, and said so.
template <class T>
T withinReach(Log& log, const char* key, const Store::Value& v, T value, T least, T most) {
    // Both ends are allowed. NaN would fail every comparison and come out as most, so readFloat
    // deals with it first.
    if (value >= least && value <= most) return value;
    const T use = value < least ? least : most;
    log.error(
        fmt::format("the saved {} ({}) is beyond what the game reaches ({} to {}); "
                    "the game uses {}",
                    key, shown(v), least, most, use));
    return use;
}

}  // namespace

std::string keptName(const char* key) {
    return std::string(key) + ".kept";
}

int32_t readInt(Store& store, Log& log, const char* key, int32_t fallback, int32_t least,
                int32_t most) {
    auto it = store.entries().find(key);
    if (it == store.entries().end()) return fallback;
    const Store::Value v = it->second;
    int32_t value = v.i;
    if (v.kind == Store::Kind::Float) {
        const double f = static_cast<double>(v.f);
        // 3.0 passes and 2.5 does not. The limits are checked before the cast, which is undefined
        // outside int32, and in double, because as a float 2147483647 rounds up to 2147483648 and
        // would let that through.
        if (!(std::isfinite(f) && f == std::trunc(f) && f >= -2147483648.0 && f <= 2147483647.0)) {
            keep(store, log, key, v, std::to_string(fallback), Store::Kind::Int);
            return fallback;
        }
        value = static_cast<int32_t>(f);
    }
    return withinReach(log, key, v, value, least, most);
}

float readFloat(Store& store, Log& log, const char* key, float fallback, float least, float most) {
    auto it = store.entries().find(key);
    if (it == store.entries().end()) return fallback;
    const Store::Value v = it->second;
    float value = v.f;
    if (v.kind == Store::Kind::Int) {
        // 16777217 becomes 16777216 as a float, so it is kept aside; 16777216 converts exactly.
        value = static_cast<float>(v.i);
        // Exact only while the float holds every digit.
        if (static_cast<double>(value) != static_cast<double>(v.i)) {
            keep(store, log, key, v, fmt::format("{}", fallback), Store::Kind::Float);
            return fallback;
        }
    }
    // Only logged, with no copy kept. An infinity goes on to withinReach and becomes the nearest
    // end.
    if (std::isnan(value)) {
        log.error(fmt::format("the saved {} is not a number; the game uses {}", key, fallback));
        return fallback;
    }
    return withinReach(log, key, v, value, least, most);
}

}  // namespace qm::stored
