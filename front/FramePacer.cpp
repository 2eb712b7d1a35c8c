#include "front/FramePacer.h"

#include <algorithm>

namespace qm {

FramePacer::FramePacer(double framesPerSecond)
    : period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / framesPerSecond))) {}

FramePacer::Clock::time_point FramePacer::next(Clock::time_point now, bool presented) {
    if (!started_) {
        started_ = true;
        deadline_ = now;
    }
    deadline_ += period_;
    // A present that waited for the refresh came back about a turn after the last: the
    // display sets the pace. One that came back early did not wait, and the clock does.
    if (vsync_ && presented && now + period_ / 4 >= deadline_) {
        deadline_ = now;
        return now;
    }
    if (deadline_ > now) return deadline_;
    // Late (a slow turn): the next begins at once and the pace catches up. More than a turn
    // behind, the clock starts again from now instead of rushing through what it missed.
    if (now - deadline_ > period_) deadline_ = now;
    return now;
}

bool FramePacer::looksLikeVsync(std::vector<double> intervals) const {
    if (intervals.size() < 3) return false;
    std::sort(intervals.begin(), intervals.end());
    double median = intervals[intervals.size() / 2];
    double period = std::chrono::duration<double>(period_).count();
    return median >= period * 0.92 && median <= period * 1.08;
}

void FramePacer::changed(Clock::time_point at, bool whole) {
    if (whole || !watching_) {
        watching_ = true;
        since_ = at;
        for (auto& t : recent_) t = Clock::time_point{};
        if (whole) return;
    }
    for (int i = kStillChanges; i > 0; --i) recent_[i] = recent_[i - 1];
    recent_[0] = at;
}

bool FramePacer::still(Clock::time_point now) const {
    constexpr auto kWindow = std::chrono::milliseconds(500);
    if (!watching_ || now - since_ < kWindow) return false;
    // The oldest change kept is older than the window: few enough changes in it.
    return now - recent_[kStillChanges] >= kWindow;
}

}  // namespace qm
