// The browser build's stand-in for the signal handling: no SIGINT or SIGTERM reaches a page or
// the headless runner under node, so nothing ever asks the game to stop this way.
#include "run/Signals.h"

#include <unistd.h>

#include <cerrno>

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

// With nothing to wake it, a plain read.
InterruptibleInput::int_type InterruptibleInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    Read got = Read::Retry;
    while ((got = readSome()) == Read::Retry) {
    }
    return got == Read::Got ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

}  // namespace qm::signals
