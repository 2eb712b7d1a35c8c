/*
 * Prints the failed condition and its place to stderr, then aborts, so control never returns.
 */
#include "platform/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace qm {

void assertFailed(const char* file, int line, const char* condition, const char* message) {
    std::fprintf(stderr, "%s:%d: broken promise: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace qm
