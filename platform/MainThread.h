#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace qm {

// Work handed to the frame thread from any other thread; the frame drains it once.
class MainThread {
  public:
    void post(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
    }
    void drain() {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            work.swap(queue_);
        }
        for (auto& w : work) w();
    }

  private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace qm
