#pragma once

#include <fmt/format.h>

#include <string>

namespace qm {

// Fixed-point number texts with a '.' separator, as the labels show them.
inline std::string f1(float v) {
    return fmt::format("{:.1f}", v);
}
inline std::string f2(float v) {
    return fmt::format("{:.2f}", v);
}

}  // namespace qm
