#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"
#include "platform/Ref.h"

namespace qm {

// Dresses the battlefield with trees at random once the scene starts, so no two runs look
// alike. The trees are only decoration.
class Beijing : public Component {
  public:
    static Ref<Beijing> _beijing;
    static Beijing* Beijing11();

    // ---- Fields, in declaration order ----
    int32_t shuliang = 0;
    Ref<GameObject> beijingyuandian;
    Prefab shumu01;
    Prefab shumu02;
    Prefab shumu03;

    void Awake() override;
    void Start() override;
    void ShumuShengcheng();
};

}  // namespace qm
