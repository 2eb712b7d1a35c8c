#pragma once

// QM_ASSERT(condition, message) stops a debug or sanitizer build at the first broken promise,
// naming the file, the line and the promise; release builds compile it away.
#if defined(QM_ASSERTS) || !defined(NDEBUG)
#define QM_ASSERTS_ON 1
#define QM_ASSERT(condition, message)                                                  \
    do {                                                                               \
        if (!(condition)) ::qm::assertFailed(__FILE__, __LINE__, #condition, message); \
    } while (false)
#else
#define QM_ASSERTS_ON 0
#define QM_ASSERT(condition, message) \
    do {                              \
    } while (false)
#endif

namespace qm {

[[noreturn]] void assertFailed(const char* file, int line, const char* condition,
                               const char* message);

}  // namespace qm
