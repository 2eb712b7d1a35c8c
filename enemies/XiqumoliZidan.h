#pragma once

#include "platform/Component.h"

namespace qm {

// The absorb-mana marker a magic volley drops: the hero it touches gains mana; the marker
// itself only lasts a twentieth of a second or until it meets a hero.
class XiqumoliZidan : public Component {
  public:
    void Start() override;
    void OnTriggerEnter(GameObject& other) override;
    void contactRules(ContactRules& rules) const override { rules.triggerEnter({"Player"}); }
};

}  // namespace qm
