#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

class Collider;

// Overlap detection. Nothing moves by forces here: after every fixed step it finds which
// pairs touch, sends enter events for pairs that began and a stay event for every touching
// pair. A pair with a trigger gets trigger events, two solids get a collision enter.
//
// Only pairs that can reach a rule are looked for: every collider sits in the broadphase,
// but only colliders whose object listens for some contact (see ContactRules) query it, and
// a pair is kept when one side listens for that kind of contact with the other's tag. A
// listener that appears while a pair already touches sees that pair begin.
class Physics {
  public:
    enum class Kind : uint8_t { TriggerEnter, TriggerStay, CollisionEnter };
    // One delivered contact; a is the collider that joined first.
    struct Contact {
        Collider* a;
        Collider* b;
        Kind kind;
    };

    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    void add(Collider* collider);
    void remove(Collider* collider);
    void clear();
    void step();

    // Pairs kept after the last step: touching, and reaching a rule.
    size_t touchingPairs() const;
    size_t colliderCount() const;
    // The contacts the last step delivered, in delivery order.
    const std::vector<Contact>& lastContacts() const;
    // Whether two colliders overlap where they stand now, and the tight box of one (reference
    // checks and the benchmark's bare broadphase replay).
    static bool overlapNow(const Collider& a, const Collider& b);
    struct Box {
        float x0, y0, x1, y1;
    };
    static Box boxNow(const Collider& c);
    // Every collider in the broadphase after the last step: its serial, its box, and whether
    // it listens (queries).
    struct Entry {
        uint32_t serial;
        Box box;
        bool listener;
    };
    void entries(std::vector<Entry>& out) const;
    // Steps run and the real seconds spent finding their contacts (not the rules they ran).
    uint64_t stepsRun() const;
    double stepSeconds() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qm
