#pragma once

#include "platform/Component.h"

namespace qm {

// Spins its object about z by 8 degrees a frame while the run has a flying-knife level.
class Xuanzhuan : public Component {
  public:
    void Update() override;
};

}  // namespace qm
