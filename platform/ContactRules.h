#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace qm {

// Each tag an object can carry maps to one bit, so the overlap step can tell with a mask test
// whether a pair can reach any contact rule. Past 63 distinct tags the rest share the last
// bit: such pairs are only delivered more often than needed, never missed.
uint64_t tagBit(std::string_view tag);

// What the contact hooks of one object act on: for each kind of contact, the partner tags.
struct ContactMask {
    uint64_t triggerEnter = 0;
    uint64_t triggerStay = 0;
    uint64_t collisionEnter = 0;
    uint64_t trigger() const { return triggerEnter | triggerStay; }
    bool any() const { return (triggerEnter | triggerStay | collisionEnter) != 0; }
};

// A component that overrides a contact hook says here which partners the hook acts on;
// contacts no component listens for are never looked for.
class ContactRules {
  public:
    explicit ContactRules(ContactMask& mask) : mask_(mask) {}
    ContactRules& triggerEnter(std::initializer_list<std::string_view> partnerTags);
    ContactRules& triggerStay(std::initializer_list<std::string_view> partnerTags);
    ContactRules& collisionEnter(std::initializer_list<std::string_view> partnerTags);
    // Every contact with every partner (tools and tests that watch all of them).
    ContactRules& everything();

  private:
    static uint64_t bits(std::initializer_list<std::string_view> tags);
    ContactMask& mask_;
};

}  // namespace qm
