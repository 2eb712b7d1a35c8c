#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "platform/Ref.h"

namespace qm {

// The companion picked for the run: grants its bonus on a timer while the battle runs, and
// announces every grant (its own and the heroes' healing pulses) with a rising green text.
class FuJi : public Component {
  public:
    static Ref<FuJi> _fuji;
    static FuJi* FuJi11();

    Prefab xinxitishi;
    std::string fujixinxi;
    float t = 0;

    void Awake() override;
    void Update() override;
    void Fuji(const std::string& xianshi);
};

}  // namespace qm
