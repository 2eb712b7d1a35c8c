#pragma once

#include <chrono>
#include <vector>

namespace qm {

// When the window's next turn may begin, so it runs at 60 turns a second: on a deadline clock
// (each turn 1/60 s after the last one's deadline, so sleeps that wake a little late do not add
// up), or after the display's vertical sync where the driver really waits for it. Knows no SDL:
// the window tells it the time and whether the turn presented a picture.
class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(double framesPerSecond = 60.0);

    // Presents that wait for the display's refresh pace the turns that show something.
    void followVsync(bool on) { vsync_ = on; }
    bool followsVsync() const { return vsync_; }

    // Called at the end of a turn: when the next one begins (`now` when it may at once).
    Clock::time_point next(Clock::time_point now, bool presented);

    // Whether presents that came back at these intervals (seconds, back to back with no wait
    // of our own) waited for a display refreshing about as often as the pacer turns.
    bool looksLikeVsync(std::vector<double> intervals) const;

    // A picture drawn again at that time: whole (something in the world moved) or in part.
    void changed(Clock::time_point at, bool whole);
    // Whether the screen has been still for half a second: nothing in the world moved and
    // only now and then a part of the canvas changed (a clock's text, a few times a second).
    // A still screen needs far fewer turns than a moving one.
    bool still(Clock::time_point now) const;
    static constexpr int kStillChanges = 6;  // at most this many parts in the half second

  private:
    Clock::duration period_;
    Clock::time_point deadline_{};
    bool started_ = false;
    bool vsync_ = false;
    Clock::time_point since_{};  // the last whole change, or when the watch began
    Clock::time_point recent_[kStillChanges + 1]{};  // the latest changes, newest first
    bool watching_ = false;
};

}  // namespace qm
