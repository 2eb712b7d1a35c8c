#include "platform/Log.h"

namespace qm {

namespace {
// A long session logs without end; the oldest half goes once this many lines are kept.
constexpr size_t kKeep = 20000;
// Line buffers made ready with the log, and the most kept for reuse.
constexpr size_t kStock = 128;
constexpr size_t kStockRoom = 96;
constexpr size_t kMostSpares = 1024;

std::string& textOf(Log::Line& line) {
    return line.text;
}
std::string& textOf(std::string& text) {
    return text;
}
}  // namespace

Log::Log() {
    lines_.reserve(256);
    messages_.reserve(64);
    spare_.reserve(kMostSpares);
    for (size_t i = 0; i < kStock; ++i) {
        spare_.emplace_back();
        spare_.back().reserve(kStockRoom);
    }
}

std::string Log::keep(std::string_view text) {
    if (text.size() <= std::string().capacity() || spare_.empty() ||
        spare_.back().capacity() < text.size())
        return std::string(text);
    std::string out = std::move(spare_.back());
    spare_.pop_back();
    out.assign(text);
    return out;
}

void Log::retire(std::string& text) {
    if (text.capacity() > std::string().capacity() && spare_.size() < kMostSpares) {
        text.clear();
        spare_.push_back(std::move(text));
    }
}

template <class V>
void Log::trim(V& v) {
    if (v.size() <= kKeep) return;
    auto end = v.begin() + static_cast<long>(kKeep / 2);
    for (auto it = v.begin(); it != end; ++it) retire(textOf(*it));
    v.erase(v.begin(), end);
}

void Log::message(std::string_view text) {
    messages_.push_back(keep(text));
    trim(messages_);
}

void Log::add(Level level, std::string_view text) {
    trim(lines_);
    lines_.push_back(Line{level, keep(text)});
    if (sink_) sink_(lines_.back());
}

void Log::clear() {
    for (Line& l : lines_) retire(l.text);
    for (std::string& m : messages_) retire(m);
    lines_.clear();
    messages_.clear();
}

bool Log::contains(std::string_view text) const {
    for (const Line& l : lines_)
        if (l.text == text) return true;
    return false;
}

}  // namespace qm
