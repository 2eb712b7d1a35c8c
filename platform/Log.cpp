/*
 * Lines go into a ring addressed by a running line number: total_ counts them and slot() maps a
 * number to its place. Readers walk the numbers from the oldest still held, or from read_ if that
 * is later, up to total_. The crash path in writeKept relies only on the atomics that add() keeps,
 * so the order of add()'s stores matters.
 */
#include "platform/Log.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qm {

namespace {

// The pop-up texts: the oldest half goes once this many are kept.
constexpr size_t kKeepMessages = 20000;

constexpr const char kErrorMark[] = "error: ";

void writeAll(int fd, const char* data, size_t size) noexcept {
    // A write may take only part of the data, so it goes on from where the last one stopped; an
    // interrupted call is retried, and other failures drop the rest.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

std::string logText(const Log::Line& line) {
    return line.level == Log::Level::Error ? kErrorMark + line.text : line.text;
}

void Log::message(const std::string& text) {
    if (messages_.size() > kKeepMessages)
        messages_.erase(messages_.begin(),
                        messages_.begin() + static_cast<long>(kKeepMessages / 2));
    messages_.push_back(text);
}

void Log::add(Level level, const std::string& text) {
    const uint64_t n = total_.load();
    if (ring_.size() < kKeep) {
        if (ring_.capacity() < kKeep) {
            // Reserved in full before the first line, so later push_backs never move the storage
            // and slots_ stays valid.
            ring_.reserve(kKeep);
            slots_.store(ring_.data());
        }
        ring_.push_back(Line{level, text});
    } else {
        // The old text's storage is reused: a busy log asks the heap for little.
        replacing_.store(static_cast<int64_t>(slot(n)));
        Line& line = ring_[slot(n)];
        line.level = level;
        line.text.assign(text);
        replacing_.store(-1);
    }
    // Counted only once the line is complete, so writeKept never reaches a slot not yet filled.
    total_.store(n + 1);
    if (sink_) sink_(ring_[slot(n)]);
}

uint64_t Log::first() const {
    const uint64_t total = total_.load();
    // After 8200 lines this gives 8: numbers 8 to 8199 remain, and the newest sits in slot 7.
    return total > kKeep ? total - kKeep : 0;
}

std::vector<Log::Line> Log::lines() const {
    std::vector<Line> out;
    const uint64_t total = total_.load();
    for (uint64_t n = std::max(read_, first()); n < total; ++n) out.push_back(ring_[slot(n)]);
    return out;
}

std::vector<Log::Line> Log::kept() const {
    std::vector<Line> out;
    const uint64_t total = total_.load();
    for (uint64_t n = first(); n < total; ++n) out.push_back(ring_[slot(n)]);
    return out;
}

bool Log::contains(const std::string& text) const {
    const uint64_t total = total_.load();
    for (uint64_t n = std::max(read_, first()); n < total; ++n)
        if (ring_[slot(n)].text == text) return true;
    return false;
}

void Log::writeKept(int fd) const noexcept {
    const Line* slots = slots_.load();
    if (!slots) return;
    const uint64_t total = total_.load();
    for (uint64_t n = total > kKeep ? total - kKeep : 0; n < total; ++n) {
        const size_t at = slot(n);
        if (replacing_.load() == static_cast<int64_t>(at)) continue;
        const Line& line = slots[at];
        if (line.level == Level::Error) writeAll(fd, kErrorMark, sizeof kErrorMark - 1);
        writeAll(fd, line.text.data(), line.text.size());
        writeAll(fd, "\n", 1);
    }
}

std::string excerpt(const std::string& text) {
    const size_t kMost = 40;
    if (text.size() <= kMost) return text;
    // If a three-byte character fills bytes 39 to 41, byte 40 is a continuation, so the cut moves
    // back to 39.
    size_t cut = kMost;
    // Not inside a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

}  // namespace qm
