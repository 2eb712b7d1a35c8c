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
    std::vector<Entry> due;
    auto split = std::stable_partition(entries_.begin(), entries_.end(),
                                       [now](const Entry& e) { return e.due > now; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(entries_.end()));
    entries_.erase(split, entries_.end());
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
}

}  // namespace qm
