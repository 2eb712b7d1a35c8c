/*
 * Gives tags their bits and gathers the tags a component names into its object's masks. Repeated
 * calls add to a mask and never clear it.
 */
#include "platform/ContactRules.h"

#include <string>
#include <vector>

namespace qm {

uint64_t tagBit(std::string_view tag) {
    // Bits go out in order of first asking, 0 then 1 and so on, and stay fixed for the whole
    // process.
    static std::vector<std::string> known;
    for (size_t i = 0; i < known.size(); ++i)
        if (known[i] == tag) return uint64_t{1} << i;
    if (known.size() < 63) {
        known.emplace_back(tag);
        return uint64_t{1} << (known.size() - 1);
    }
    // Reached once bits 0 to 62 are taken; these tags are not stored.
    return uint64_t{1} << 63;
}

uint64_t ContactRules::bits(std::initializer_list<std::string_view> tags) {
    uint64_t out = 0;
    for (std::string_view t : tags) out |= tagBit(t);
    return out;
}

ContactRules& ContactRules::triggerEnter(std::initializer_list<std::string_view> partnerTags) {
    mask_.triggerEnter |= bits(partnerTags);
    return *this;
}

ContactRules& ContactRules::triggerStay(std::initializer_list<std::string_view> partnerTags) {
    mask_.triggerStay |= bits(partnerTags);
    return *this;
}

ContactRules& ContactRules::collisionEnter(std::initializer_list<std::string_view> partnerTags) {
    mask_.collisionEnter |= bits(partnerTags);
    return *this;
}

ContactRules& ContactRules::everything() {
    mask_.triggerEnter = mask_.triggerStay = mask_.collisionEnter = ~uint64_t{0};
    return *this;
}

}  // namespace qm
