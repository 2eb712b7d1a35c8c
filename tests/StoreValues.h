#pragma once

// Stored values as the tests of the stores and the save codes write them.

#include <cstdint>
#include <cstring>

#include "platform/Store.h"

namespace qm {

inline Store::Value intValue(int32_t i) {
    Store::Value v;
    v.kind = Store::Kind::Int;
    v.i = i;
    return v;
}

inline Store::Value floatValue(float f) {
    Store::Value v;
    v.kind = Store::Kind::Float;
    v.f = f;
    return v;
}

// A float's bits, so -0.0 and each NaN compare as themselves.
inline uint32_t bitsOf(float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

}  // namespace qm
