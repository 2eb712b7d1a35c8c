#pragma once

#include "platform/Component.h"

namespace qm {

// A remover for short-lived effects: its object goes two seconds after its first frame.
class ShanchuWuti : public Component {
  public:
    void Start() override;
};

}  // namespace qm
