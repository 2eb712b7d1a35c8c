#pragma once

#include "platform/Component.h"
#include "platform/Prefab.h"
#include "platform/Ref.h"

namespace qm {

// A boss's gun: one ballistic shell at the start of every attack cycle of the live boss.
class BossFasheeqi : public Component {
  public:
    static Ref<BossFasheeqi> _bossfasheqi;
    static BossFasheeqi* BossFasheeqi11();

    Prefab bosszidan;
    bool isone = false;

    void Awake() override;
    void Update() override;
    void FasheBosszidan();
};

}  // namespace qm
