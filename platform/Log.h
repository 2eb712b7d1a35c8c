#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Debug and error lines, and the texts the player was shown in pop-ups. Everything is kept
// so tests and the script driver can read what happened since they last looked.
class Log {
  public:
    enum class Level { Debug, Error };
    struct Line {
        Level level;
        std::string text;
    };

    Log();
    void debug(std::string_view text) { add(Level::Debug, text); }
    void error(std::string_view text) { add(Level::Error, text); }
    void message(std::string_view text);

    const std::vector<Line>& lines() const { return lines_; }
    const std::vector<std::string>& messages() const { return messages_; }
    bool contains(std::string_view text) const;
    void clear();
    // Called for every line as it is written (e.g. errors to stderr).
    void setSink(std::function<void(const Line&)> sink) { sink_ = std::move(sink); }

  private:
    void add(Level level, std::string_view text);
    // A buffer holding the text: a spare one when it has the room, so a line written in
    // the middle of play does not ask the heap.
    std::string keep(std::string_view text);
    void retire(std::string& text);
    template <class V>
    void trim(V& v);

    std::vector<Line> lines_;
    std::vector<std::string> messages_;
    std::vector<std::string> spare_;
    std::function<void(const Line&)> sink_;
};

}  // namespace qm
