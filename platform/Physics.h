#pragma once

#include <box2d/b2_dynamic_tree.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace qm {

class Collider;

// Overlap detection on Box2D's broadphase tree and exact shape tests. Nothing moves by
// forces here: after every fixed step it finds which pairs touch, sends enter events for
// pairs that began and a stay event for every touching pair. A pair with a trigger gets
// trigger events, two solids get a collision enter.
class Physics {
  public:
    Physics() = default;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    void add(Collider* collider);
    void remove(Collider* collider);
    void clear();
    void step();
    size_t touchingPairs() const { return touching_.size(); }

  private:
    using Pair = std::pair<unsigned, unsigned>;  // collider serials, smaller first
    b2DynamicTree tree_;
    std::vector<Collider*> colliders_;
    std::set<Pair> touching_;
    unsigned nextSerial_ = 1;
};

}  // namespace qm
