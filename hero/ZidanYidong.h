#pragma once

#include "platform/Component.h"

namespace qm {

// A knife's split-off: flies straight a unit a frame and stops at the first enemy it
// meets, or after 5 s.
class ZidanYidong : public Component {
  public:
    void Start() override;
    void Update() override;
    void OnCollisionEnter(GameObject& other) override;
    void contactRules(ContactRules& rules) const override { rules.collisionEnter({"tanke"}); }
};

}  // namespace qm
