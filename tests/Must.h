#pragma once

#include "platform/Assert.h"

namespace qm::testing {

// A lookup the test relies on: a miss stops here, naming the calling line, rather than as a
// null dereference somewhere further on.
template <class T>
T& must(T* found, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (!found) assertFailed(file, line, "found", "a test lookup found nothing");
    return *found;
}

}  // namespace qm::testing
