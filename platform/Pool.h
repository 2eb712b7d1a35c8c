#pragma once

#include <cstddef>
#include <new>
#include <string>

namespace qm {

// Recycled memory for what the game makes and throws away many times a second (objects,
// their components, their small lists): freed blocks go on a free list per size, and the next
// request of that size takes one back, so steady play stops asking the heap. A size that runs
// out takes half as many blocks again as it holds, so a crowd growing to new peaks asks the
// heap a few times, not at every peak. Each thread keeps its own lists. Under the address
// sanitizer every block comes from the heap and goes straight back, so a use after free is
// still caught.
namespace pool {

void* allocate(std::size_t bytes);
void release(void* block, std::size_t bytes) noexcept;
// Blocks of that size this thread has taken from the heap, in use or waiting (0 under the
// sanitizer, which keeps none).
std::size_t held(std::size_t bytes);

}  // namespace pool

// Gives a class (and everything derived from it) recycled storage. The class needs a virtual
// destructor when derived objects are deleted through it, so the size freed is the real one.
struct Pooled {
    static void* operator new(std::size_t bytes) { return pool::allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept {
        pool::release(block, bytes);
    }
};

// The same for the storage of standard containers.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(pool::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { pool::release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const PoolAllocator<U>&) const {
        return false;
    }
};

// A text in recycled storage, for texts made and dropped over and over (a callback's line).
using PoolString = std::basic_string<char, std::char_traits<char>, PoolAllocator<char>>;

}  // namespace qm
