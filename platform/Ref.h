#pragma once

#include <cstdint>
#include <vector>

#include "platform/Assert.h"

namespace qm {

// Identity of a scene object: a slot in the process-wide object table plus the generation
// the slot had when the object was made. Generations never repeat, so an id of a destroyed
// object (or of an object of an unloaded scene) never matches a living one.
struct ObjectId {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0 = no object
    bool operator==(const ObjectId& o) const {
        return slot == o.slot && generation == o.generation;
    }
    bool operator!=(const ObjectId& o) const { return !(*this == o); }
};

class ObjectTable {
  public:
    static ObjectId allocate();
    static void release(ObjectId id);
    static bool alive(ObjectId id) {
        return id.generation != 0 && id.slot < generations().size() &&
               generations()[id.slot] == id.generation;
    }

  private:
    static std::vector<uint32_t>& generations();
};

class GameObject;

// A handle to an object, or to a component of one, that reads as empty once the object is
// gone. Keep these, never raw pointers, across frames.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target);  // defined in GameObject.h, where the object's id is known

    T* get() const { return ObjectTable::alive(id_) ? ptr_ : nullptr; }
    // Reaching through an empty handle stops with a message in every build: it would
    // otherwise be a null dereference.
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId id() const { return id_; }
    void reset() {
        id_ = {};
        ptr_ = nullptr;
    }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator!=(const Ref& o) const { return get() != o.get(); }

  private:
    T* checked() const {
        T* target = get();
        if (!target) assertFailed(__FILE__, __LINE__, "Ref alive", "object used after it is gone");
        return target;
    }
    ObjectId id_;
    T* ptr_ = nullptr;
};

}  // namespace qm
