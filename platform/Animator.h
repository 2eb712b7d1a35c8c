#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"

namespace qm {

// Named boolean parameters that the look of an object follows. The first few are held in
// place, so a unit that comes in the middle of play sets its flags without the heap.
class Animator : public Component {
  public:
    void setBool(std::string_view name, bool value) {
        if (size_t i = indexOf(name); i < count()) {
            at(i).value = value;
        } else if (held_ < kHeld) {
            near_[held_++] = Param{std::string(name), value};
        } else {
            more_.push_back(Param{std::string(name), value});
        }
    }
    bool getBool(std::string_view name) const {
        size_t i = indexOf(name);
        return i < count() && at(i).value;
    }

  private:
    struct Param {
        std::string name;
        bool value = false;
    };
    size_t count() const { return held_ + more_.size(); }
    const Param& at(size_t i) const { return i < held_ ? near_[i] : more_[i - held_]; }
    Param& at(size_t i) { return i < held_ ? near_[i] : more_[i - held_]; }
    size_t indexOf(std::string_view name) const {
        for (size_t i = 0; i < count(); ++i)
            if (at(i).name == name) return i;
        return count();
    }
    static constexpr size_t kHeld = 4;
    std::array<Param, kHeld> near_;
    size_t held_ = 0;
    std::vector<Param> more_;
};

}  // namespace qm
