#pragma once

#include <functional>
#include <string>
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

    void debug(const std::string& text) { add(Level::Debug, text); }
    void error(const std::string& text) { add(Level::Error, text); }
    void message(const std::string& text);

    const std::vector<Line>& lines() const { return lines_; }
    const std::vector<std::string>& messages() const { return messages_; }
    bool contains(const std::string& text) const;
    void clear() {
        lines_.clear();
        messages_.clear();
    }
    // Called for every line as it is written (e.g. errors to stderr).
    void setSink(std::function<void(const Line&)> sink) { sink_ = std::move(sink); }

  private:
    void add(Level level, const std::string& text);
    std::vector<Line> lines_;
    std::vector<std::string> messages_;
    std::function<void(const Line&)> sink_;
};

}  // namespace qm
