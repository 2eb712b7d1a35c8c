#pragma once

#include "economy/Cart.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace qm {

// A loaded cart driving its gold home to the castle.
class CheziMan : public Cart {
  public:
    static Ref<CheziMan> _cheziman;
    static CheziMan* CheziMan11();

    Ref<GameObject> chengbaowuti;

    void Awake() override;
    void Update() override;
    void OnTriggerStay(GameObject& other) override;
    void contactRules(ContactRules& rules) const override { rules.triggerStay({"chengbao"}); }
};

}  // namespace qm
