#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace qm {

// A tank's bullet: flies straight the way the gun faced and vanishes on a hero or after
// 6 s. The hero works out the damage from its tag.
class TankeZidan : public Component {
  public:
    static Ref<TankeZidan> _tangkezidan;
    static TankeZidan* TankeZidan11();

    float speed = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(GameObject& other) override;
    void contactRules(ContactRules& rules) const override { rules.triggerEnter({"Player"}); }
};

}  // namespace qm
