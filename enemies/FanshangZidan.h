#pragma once

#include "platform/Component.h"

namespace qm {

// The reflect pulse a tank shot leaves at the muzzle: it hurts the tank it touches and
// lasts a twentieth of a second.
class FanshangZidan : public Component {
  public:
    void Start() override;
    void OnTriggerEnter(GameObject& other) override;
    void contactRules(ContactRules& rules) const override { rules.triggerEnter({"tanke"}); }
};

}  // namespace qm
