#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace qm {

// The hero's turret: picks a random enemy every frame and faces its aim point.
class PlayZhuandong : public Component {
  public:
    Ref<GameObject> tanke;
    int32_t tankehaizi = 0;
    float speed = 0;

    void Update() override;
    void PlayerZhuandong();
};

}  // namespace qm
