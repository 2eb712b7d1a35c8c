#pragma once

#include <fmt/format.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

// How many spare label buffers are kept (a crowded stage has about a hundred numbers up).
constexpr std::size_t kSpareTexts = 512;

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

// Sets a text that is written again every frame (a counter, a timer): a buffer that must
// grow takes room to spare, so a figure gaining a digit now and then does not ask the heap
// each time.
inline void refresh(std::string& text, std::string_view value) {
    if (value.size() > text.capacity()) text.reserve(value.size() + 24);
    text.assign(value);
}

// Text buffers of short-lived labels (damage numbers, companion pop-ups). A new one's text is
// longer than a string holds without the heap, so each would ask for memory; instead the
// buffer goes back here as its object goes, and the next one takes it.
namespace spareText {

// Buffers made ready before play, each with room for any number's markup, so the first
// crowd of numbers finds them waiting too.
constexpr std::size_t kStockTexts = 160;
constexpr std::size_t kStockRoom = 48;

inline std::vector<std::string>& spares() {
    thread_local std::vector<std::string> list = [] {
        std::vector<std::string> l;
        l.reserve(kSpareTexts);
        for (std::size_t i = 0; i < kStockTexts; ++i) {
            l.emplace_back();
            l.back().reserve(kStockRoom);
        }
        return l;
    }();
    return list;
}

// Hands a text's buffer over for the next short-lived label; the text is left empty.
inline void giveBack(std::string& text) {
    std::vector<std::string>& list = spares();
    if (text.capacity() > std::string().capacity() && list.size() < kSpareTexts) {
        text.clear();
        list.push_back(std::move(text));
    }
    text.clear();
}

// Sets the text, in a spare buffer when its own is too small.
inline void assign(std::string& text, std::string_view value) {
    std::vector<std::string>& list = spares();
    if (text.capacity() < value.size() && !list.empty()) {
        text.swap(list.back());
        list.pop_back();
    }
    text.assign(value);
}

}  // namespace spareText

}  // namespace qm
