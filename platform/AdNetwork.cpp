/*
 * Holds the installed network for the rest of the game and turns ad kinds and thread ids into
 * plain values. The pointer is not owned, so the network must outlive its time in the slot;
 * installing null empties it.
 */
#include "platform/AdNetwork.h"

#include <functional>
#include <thread>

namespace qm::ads {

namespace {
AdNetwork* installed = nullptr;
}

const char* kindName(AdKind kind) {
    switch (kind) {
        case AdKind::Splash:
            return "Splash";
        case AdKind::RewardVideo:
            return "RewardVideo";
        case AdKind::Banner:
            return "Banner";
        case AdKind::Interstitial:
            return "Interstitial";
        case AdKind::None:
            break;
    }
    return "None";
}

int32_t currentThreadId() {
    // 64 bits wide on every target, so the fold below is defined where size_t has 32.
    uint64_t h = std::hash<std::thread::id>{}(std::this_thread::get_id());
    // Both halves count: 0x0000000100000002 folds to 3.
    return static_cast<int32_t>(static_cast<uint32_t>(h ^ (h >> 32)));
}

AdNetwork* AdNetwork::current() {
    return installed;
}

void AdNetwork::install(AdNetwork* network) {
    installed = network;
}

}  // namespace qm::ads
