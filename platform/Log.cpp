#include "platform/Log.h"

namespace qm {

namespace {
// A long session logs without end; the oldest half goes once this many lines are kept.
constexpr size_t kKeep = 20000;
template <class V>
void trim(V& v) {
    if (v.size() > kKeep) v.erase(v.begin(), v.begin() + static_cast<long>(kKeep / 2));
}
}  // namespace

void Log::message(const std::string& text) {
    messages_.push_back(text);
    trim(messages_);
}

void Log::add(Level level, const std::string& text) {
    trim(lines_);
    lines_.push_back(Line{level, text});
    if (sink_) sink_(lines_.back());
}

bool Log::contains(const std::string& text) const {
    for (const Line& l : lines_)
        if (l.text == text) return true;
    return false;
}

}  // namespace qm
