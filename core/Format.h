#pragma once

#include <fmt/format.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace qm {

// Fixed-point number texts with a '.' separator, as the labels show them.
inline std::string f1(float v) {
    return fmt::format("{:.1f}", v);
}
inline std::string f2(float v) {
    return fmt::format("{:.2f}", v);
}

// A text formatted into one buffer the thread keeps, so labels refreshed every frame are
// built without the heap. The view holds until the next call: copy it out at once.
template <class... Args>
std::string_view scratch(fmt::format_string<Args...> format, Args&&... args) {
    thread_local fmt::memory_buffer buffer;
    buffer.clear();
    fmt::format_to(std::back_inserter(buffer), format, std::forward<Args>(args)...);
    return {buffer.data(), buffer.size()};
}

}  // namespace qm
