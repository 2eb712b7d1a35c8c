#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qm {

// Debug and error lines, and the texts the player was shown in pop-ups. The last kKeep lines
// are kept in a ring, so a long session costs no more memory than a short one; tests and the
// script driver read the lines since they last looked, and a crash writes what the ring holds.
class Log {
  public:
    enum class Level { Debug, Error };
    struct Line {
        Level level;
        std::string text;
    };
    // Enough for every line of a 600 s autoplayed run between two dumps.
    static constexpr size_t kKeep = 8192;

    void debug(const std::string& text) { add(Level::Debug, text); }
    void error(const std::string& text) { add(Level::Error, text); }
    void message(const std::string& text);

    // The lines written since the last clear(), oldest first (at most the last kKeep).
    std::vector<Line> lines() const;
    // Every line the ring still holds, read or not, oldest first.
    std::vector<Line> kept() const;
    const std::vector<std::string>& messages() const { return messages_; }
    // Whether one of the lines since the last clear() is exactly this text.
    bool contains(const std::string& text) const;
    // Marks every line read and forgets the messages; the ring keeps its lines.
    void clear() {
        read_ = total_.load();
        messages_.clear();
    }
    // Called for every line as it is written (e.g. errors to stderr).
    void setSink(std::function<void(const Line&)> sink) { sink_ = std::move(sink); }

    // Writes every line the ring holds to the file descriptor, one a line, errors marked
    // "error: ". Uses write(2) alone (no allocation, no lock), so a fatal signal's handler may
    // call it; a line being replaced at that moment is left out.
    void writeKept(int fd) const noexcept;

  private:
    void add(Level level, const std::string& text);
    // The slot of line number n (counted from the first line ever written).
    size_t slot(uint64_t n) const { return static_cast<size_t>(n % kKeep); }
    uint64_t first() const;

    std::vector<Line> ring_;  // grows to kKeep once, then its lines are overwritten in turn
    std::atomic<const Line*> slots_{nullptr};  // ring_'s storage, for the crash path
    std::atomic<uint64_t> total_{0};           // lines ever written
    std::atomic<int64_t> replacing_{-1};       // the slot being overwritten, or -1
    uint64_t read_ = 0;                        // lines before this one were read
    std::vector<std::string> messages_;
    std::function<void(const Line&)> sink_;
};

// Prints one line as writeKept and a log file have it.
std::string logText(const Log::Line& line);

// What a message quotes of outside input: enough to find it, never a whole runaway line.
std::string excerpt(const std::string& text);

}  // namespace qm
