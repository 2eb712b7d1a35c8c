#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Random.h"

namespace qm {

class ActionRegistry;
class LuoJi;
class Session;

// A sensible player for demos, screenshots and long runs. It plays only through the game's
// public operations, by name, and only what the screen offers: it sets up a physical run on
// the easiest difficulty still open, picks a companion, plays at full speed, takes levels and
// buys the skill cards of its school (its weapon first) for as many levels as each card's
// price allows (a card under level 10 is free for every level of one click, so the multiplier
// goes to 1000), keeps agility and the active skill up, buys the second hero, levels, the
// cheapest upgrade and coins, spends the tech points between runs, and restarts a finished
// run. Operations that are not registered are skipped. Given the seed and the frames it sees,
// it always plays the same.
class AutoPlayer {
  public:
    static constexpr double kTurn = 0.3;           // real seconds between two moves
    static constexpr double kEndPause = 5.0;       // a finished run stays on show this long
    static constexpr double kRefusedPause = 10.0;  // an operation that was refused rests

    // Plays through the given operations (the game's own registry unless told otherwise).
    AutoPlayer(Session& session, uint32_t seed);
    AutoPlayer(Session& session, uint32_t seed, const ActionRegistry& actions);

    // Takes its turns after every frame of the session from now on.
    void attach();
    // Called after a frame; makes at most one move per turn.
    void afterFrame();
    // One move now, if there is one to make; returns the operation called, or "".
    std::string move();

    // Every operation it called, in the order of first use.
    const std::vector<std::string>& used() const { return used_; }

  private:
    bool available(const std::string& op) const;
    bool call(const std::string& op, const std::optional<std::string>& arg = {});
    std::string economyMove();
    // One move on the open skill panel.
    std::string skillMove(LuoJi& l);
    // Presses the panel's multiplier until one click buys this many levels.
    void setTimes(LuoJi& l, int32_t times);
    // One step of spending tech points on the end screen; false when there is nothing to do.
    bool techMove();

    Session& session_;
    const ActionRegistry& actions_;
    Random random_;
    double clock_ = 0;  // real seconds seen
    double nextTurn_ = 0;
    double endShownSince_ = -1;
    std::map<std::string, double> restingUntil_;
    std::vector<std::string> used_;
    std::string last_;
};

}  // namespace qm
