#pragma once

#include "economy/Cart.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace qm {

// An empty cart on its way from the castle to the mine, where it loads or comes back empty.
class CheZi : public Cart {
  public:
    static Ref<CheZi> _chezi;
    static CheZi* CheZi11();

    Ref<GameObject> jinkuangwuti;

    void Awake() override;
    void Update() override;
    void OnTriggerStay(GameObject& other) override;
    void contactRules(ContactRules& rules) const override { rules.triggerStay({"jinkuang"}); }
};

}  // namespace qm
