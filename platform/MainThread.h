#pragma once

#include <mutex>
#include <vector>

#include "platform/Callable.h"

namespace qm {

// Work handed to the frame thread from any other thread; the frame drains it once. The two
// queues keep their storage and the work holds its captures inline or in recycled storage,
// so steady posting needs no heap.
class MainThread {
  public:
    using Work = Callable<void()>;

    void post(Work work) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
    }
    void drain() {
        // Work posted while this runs waits for the next drain.
        if (draining_) return;
        draining_ = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_.swap(queue_);
        }
        for (auto& w : running_) w();
        running_.clear();
        draining_ = false;
    }

  private:
    std::mutex mutex_;
    std::vector<Work> queue_;
    std::vector<Work> running_;  // only the frame thread touches it
    bool draining_ = false;
};

}  // namespace qm
