#pragma once

#include <iosfwd>
#include <string>

namespace qm {

class Session;

// Runs a scenario script, one command a line ('#' starts a comment):
//   seed N | store-int KEY VALUE | store-float KEY VALUE | load | call Class.Method [ARG]
//   press NAME | frames N | run SECONDS | dump
// Commands that need the scene load it first when it is not loaded yet. Dumps go to out.
class ScriptDriver {
  public:
    ScriptDriver(Session& session, std::ostream& out) : session_(session), out_(out) {}

    // Returns "" when every line ran, else "NAME:LINE: reason" for the line that stopped it.
    [[nodiscard]] std::string run(std::istream& in, const std::string& sourceName);
    // One line; returns "" or the reason it was refused.
    [[nodiscard]] std::string runLine(const std::string& line);

  private:
    void ensureLoaded();
    void playFrames(long long count);
    Session& session_;
    std::ostream& out_;
};

}  // namespace qm
