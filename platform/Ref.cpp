/*
 * Gives objects their ids: a freed slot is reused, the last one freed first, but under a new
 * generation, so old handles to that slot stay dead.
 */
#include "platform/Ref.h"

namespace qm {

namespace {
std::vector<uint32_t> freeSlots;
uint32_t nextGeneration = 1;
}  // namespace

std::vector<uint32_t>& ObjectTable::generations() {
    static std::vector<uint32_t> table;
    return table;
}

ObjectId ObjectTable::allocate() {
    ObjectId id;
    id.generation = nextGeneration++;
    if (!freeSlots.empty()) {
        id.slot = freeSlots.back();
        freeSlots.pop_back();
        generations()[id.slot] = id.generation;
    } else {
        id.slot = static_cast<uint32_t>(generations().size());
        generations().push_back(id.generation);
    }
    return id;
}

void ObjectTable::release(ObjectId id) {
    // A second release of one id stops here, so a slot never enters the free list twice.
    if (!alive(id)) return;
    // Generation 0 matches no living id.
    generations()[id.slot] = 0;
    freeSlots.push_back(id.slot);
}

}  // namespace qm
