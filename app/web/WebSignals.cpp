// The browser build's stand-in for the signal handling: no SIGINT or SIGTERM reaches a page or
// the headless runner under node, so nothing ever asks the game to stop this way.
#include "run/Signals.h"

namespace qm::signals {

void install() {}

bool stopRequested() {
    return false;
}

int lastSignal() {
    return 0;
}

int wakeFd() {
    return -1;
}

}  // namespace qm::signals
