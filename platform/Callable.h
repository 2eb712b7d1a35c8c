/*
 * Hides the type of a held function behind a table of three function pointers: call, move and
 * destroy. The constructor picks the table by whether the function fits the inline buffer, and
 * later work goes through that table without knowing the type. A null table means empty, and a
 * holder that is moved from becomes empty, so what it held is not destroyed twice.
 */
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/Pool.h"

namespace qm {

template <class Signature>
class Callable;

// A move-only function holder whose small callables (a lambda with a few captures) live
// inside it, so the delayed calls and sequences started every frame need no heap. Larger
// ones go to recycled storage.
template <class R, class... Args>
class Callable<R(Args...)> {
  public:
    static constexpr std::size_t kInline = 48;

    Callable() = default;
    Callable(std::nullptr_t) {}
    // The condition on D keeps this constructor from catching a Callable itself, which must go to
    // the move constructor.
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, Callable> &&
                                       std::is_invocable_r_v<R, D&, Args...>>>
    Callable(F&& f) {
        if constexpr (fitsInline<D>()) {
            ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
            ops_ = &inlineOps<D>;
        } else {
            // The size given here has to match the one heapOps hands to pool::release.
            void* block = pool::allocate(sizeof(D));
            heap() = ::new (block) D(std::forward<F>(f));
            ops_ = &heapOps<D>;
        }
    }
    Callable(Callable&& other) noexcept { takeFrom(other); }
    Callable& operator=(Callable&& other) noexcept {
        if (this != &other) {
            reset();
            takeFrom(other);
        }
        return *this;
    }
    Callable& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    Callable(const Callable&) = delete;
    Callable& operator=(const Callable&) = delete;
    ~Callable() { reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    // Needs a held function: ops_ is followed without a check, so test an uncertain holder with
    // operator bool first.
    R operator()(Args... args) { return ops_->call(storage_, std::forward<Args>(args)...); }

  private:
    struct Ops {
        R (*call)(void* storage, Args&&... args);
        void (*move)(void* from, void* to);  // leaves nothing to destroy in from
        void (*destroy)(void* storage);
    };

    template <class D>
    static constexpr bool fitsInline() {
        // A 48-byte lambda stays inline, a 56-byte one goes to the pool. A type whose move may
        // throw goes there too, because moving a Callable is noexcept.
        return sizeof(D) <= kInline && alignof(D) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<D>;
    }

    template <class D>
    static inline const Ops inlineOps = {
        [](void* s, Args&&... args) -> R {
            return (*std::launder(static_cast<D*>(s)))(std::forward<Args>(args)...);
        },
        [](void* from, void* to) {
            D* f = std::launder(static_cast<D*>(from));
            ::new (to) D(std::move(*f));
            f->~D();
        },
        [](void* s) { std::launder(static_cast<D*>(s))->~D(); },
    };
    // The buffer holds just a pointer here, so a move copies the pointer and the block changes
    // owner without being touched.
    template <class D>
    static inline const Ops heapOps = {
        [](void* s, Args&&... args) -> R {
            return (*static_cast<D*>(*static_cast<void**>(s)))(std::forward<Args>(args)...);
        },
        [](void* from, void* to) { *static_cast<void**>(to) = *static_cast<void**>(from); },
        [](void* s) {
            D* d = static_cast<D*>(*static_cast<void**>(s));
            d->~D();
            pool::release(d, sizeof(D));
        },
    };

    void*& heap() { return *reinterpret_cast<void**>(storage_); }
    void takeFrom(Callable& other) {
        // Both callers come here with ops_ null, so an empty source leaves this holder empty.
        if (!other.ops_) return;
        other.ops_->move(other.storage_, storage_);
        ops_ = other.ops_;
        other.ops_ = nullptr;
    }
    void reset() {
        if (!ops_) return;
        ops_->destroy(storage_);
        ops_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char storage_[kInline];
    const Ops* ops_ = nullptr;
};

}  // namespace qm
