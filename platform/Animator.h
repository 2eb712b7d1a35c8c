#pragma once

#include <map>
#include <string>

#include "platform/Component.h"

namespace qm {

// Named boolean parameters that the look of an object follows.
class Animator : public Component {
  public:
    void setBool(const std::string& name, bool value) { bools_[name] = value; }
    bool getBool(const std::string& name) const {
        auto it = bools_.find(name);
        return it != bools_.end() && it->second;
    }

  private:
    std::map<std::string, bool> bools_;
};

}  // namespace qm
