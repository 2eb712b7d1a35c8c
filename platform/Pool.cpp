#include "platform/Pool.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#define QM_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_POOL_BYPASS 1
#endif
#endif

namespace qm::pool {

#ifdef QM_POOL_BYPASS

// The sanitizer sees every block come and go.
void* allocate(std::size_t bytes) {
    return ::operator new(bytes);
}

void release(void* block, std::size_t /*bytes*/) noexcept {
    ::operator delete(block);
}

std::size_t held(std::size_t /*bytes*/) {
    return 0;
}

#else

namespace {

// Sizes are rounded up to 16 bytes; larger requests than the biggest class use the heap.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 64;  // up to 1 KiB

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so it stays usable after the thread's cleanup has run (objects
// freed that late go straight to the heap).
struct Lists {
    FreeBlock* head[kClasses];
    std::size_t owned[kClasses];  // blocks of the class taken from the heap, in use or free
    bool closed;
};
thread_local Lists lists{};

struct Cleanup {
    ~Cleanup() {
        lists.closed = true;
        for (FreeBlock*& head : lists.head)
            while (head) {
                FreeBlock* b = head;
                head = b->next;
                ::operator delete(b);
            }
    }
};

// Registers the thread's cleanup the first time the thread touches its lists.
void enlist() {
    thread_local Cleanup cleanup;
    (void)cleanup;
}

std::size_t classOf(std::size_t bytes) {
    return bytes == 0 ? 0 : (bytes - 1) / kGrain;
}

}  // namespace

void* allocate(std::size_t bytes) {
    std::size_t c = classOf(bytes);
    if (c >= kClasses) return ::operator new(bytes);
    enlist();
    if (FreeBlock* b = lists.head[c]) {
        lists.head[c] = b->next;
        return b;
    }
    // Dry: the crowd is at a new peak. The class takes half as many again as it holds, so a
    // peak a little higher later finds blocks waiting instead of asking the heap each time.
    std::size_t size = (c + 1) * kGrain;
    std::size_t batch = std::max<std::size_t>(1, lists.owned[c] / 2);
    for (std::size_t i = 1; i < batch; ++i) {
        auto* b = static_cast<FreeBlock*>(::operator new(size));
        b->next = lists.head[c];
        lists.head[c] = b;
        ++lists.owned[c];
    }
    void* block = ::operator new(size);
    ++lists.owned[c];
    return block;
}

std::size_t held(std::size_t bytes) {
    std::size_t c = classOf(bytes);
    return c < kClasses ? lists.owned[c] : 0;
}

void release(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    std::size_t c = classOf(bytes);
    if (c >= kClasses || lists.closed) {
        ::operator delete(block);
        return;
    }
    enlist();
    auto* b = static_cast<FreeBlock*>(block);
    b->next = lists.head[c];
    lists.head[c] = b;
}

#endif

}  // namespace qm::pool
