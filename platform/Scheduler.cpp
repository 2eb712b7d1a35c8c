#include "platform/Scheduler.h"

#include <algorithm>

namespace qm {

void Scheduler::add(Entry entry) {
    entry.order = nextOrder_++;
    entries_.push_back(std::move(entry));
}

void Scheduler::invoke(ObjectId owner, Call call, double now, float delay) {
    add(Entry{now + delay, 0, owner, owner.generation != 0, std::move(call), nullptr});
}

void Scheduler::startSequence(ObjectId owner, Step step, double now) {
    std::optional<float> wait = step();
    if (!wait) return;
    add(Entry{now + *wait, 0, owner, owner.generation != 0, nullptr, std::move(step)});
}

void Scheduler::runDue(double now) {
    // The due list keeps its storage from frame to frame (a nested call would get a fresh one).
    std::vector<Entry> due;
    due.swap(spareDue_);
    // Split by hand: the library's stable partition takes a scratch buffer from the heap.
    size_t keep = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].due <= now)
            due.push_back(std::move(entries_[i]));
        else if (keep++ != i)
            entries_[keep - 1] = std::move(entries_[i]);
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(keep), entries_.end());
    std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (Entry& e : due) {
        if (e.owned && !ObjectTable::alive(e.owner)) continue;
        if (e.call) {
            e.call();
        } else if (std::optional<float> wait = e.step()) {
            e.due = now + *wait;
            add(std::move(e));
        }
    }
    due.clear();
    spareDue_.swap(due);
}

}  // namespace qm
