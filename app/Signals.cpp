/*
 * The handler only stores the signal number in a flag of a type handlers may write; callers poll
 * it.
 */
#include "app/Signals.h"

#include <csignal>

namespace qm::signals {

namespace {
volatile std::sig_atomic_t requested = 0;
void onSignal(int sig) {
    requested = sig;
}
}  // namespace

void install() {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

bool stopRequested() {
    return requested != 0;
}
int lastSignal() {
    return requested;
}

}  // namespace qm::signals
