#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "platform/Ref.h"

namespace qm {

// A tank's gun: fires at the hero within 60 units, faster the longer the gun has lived,
// and leaves a reflect pulse at the muzzle with every shot.
class TankeFasheqi : public Component {
  public:
    static Ref<TankeFasheqi> _tankefasheqi;
    static TankeFasheqi* TankeFasheqi1();

    // ---- Fields, in declaration order ----
    float t = 0;
    float fashetime = 0;
    float fashekongzhitimg = 0;
    int32_t fashesudu = 0;
    Prefab zidanwuti;
    Prefab tankefanshangzidan;
    Ref<GameObject> play;

    void Awake() override;
    void Start() override;
    void Update() override;
    void TankeGongji();

    // The shot interval of a gun of that age and rate base.
    static float interval(float age, int32_t fashesudu);
};

}  // namespace qm
