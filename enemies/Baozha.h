#pragma once

#include "platform/Component.h"

namespace qm {

// An explosion: removes its object half a second after its first frame.
class Baozha : public Component {
  public:
    void Start() override;
};

}  // namespace qm
