#pragma once

#include "economy/Cart.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace qm {

// A cart coming home from a mine that was too short to fill it.
class CheZiKong : public Cart {
  public:
    static Ref<CheZiKong> _cheziKong1;
    static CheZiKong* CheZiKong22();

    Ref<GameObject> chengbaowuti;

    void Awake() override;
    void Update() override;
    void OnTriggerStay(GameObject& other) override;
    void contactRules(ContactRules& rules) const override { rules.triggerStay({"chengbao"}); }
};

}  // namespace qm
