#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Callable.h"
#include "platform/Ref.h"

namespace qm {

// Delayed calls and resumable timed sequences, all on the frame thread and in game time.
// Work owned by an object is dropped once that object is gone.
class Scheduler {
  public:
    using Call = Callable<void()>;
    // Returns the seconds to wait before it runs again, or nothing when it is finished.
    using Step = Callable<std::optional<float>()>;

    Scheduler() {
        // Room for a crowded stage's delayed calls (every shot's timed removal), so its
        // peaks do not grow the lists mid-play.
        entries_.reserve(kRoom);
        spareDue_.reserve(kRoom);
    }
    void invoke(ObjectId owner, Call call, double now, float delay);
    // Runs the first step at once, like a coroutine started in the middle of a frame.
    void startSequence(ObjectId owner, Step step, double now);
    // Runs what was due at the start of this call; work added meanwhile waits a frame.
    void runDue(double now);
    void clear() { entries_.clear(); }
    size_t pending() const { return entries_.size(); }

  private:
    struct Entry {
        double due;
        uint64_t order;
        ObjectId owner;
        bool owned;
        Call call;
        Step step;
    };
    void add(Entry entry);
    std::vector<Entry> entries_;
    std::vector<Entry> spareDue_;
    uint64_t nextOrder_ = 0;
    static constexpr size_t kRoom = 4096;
};

}  // namespace qm
