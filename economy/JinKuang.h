#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace qm {

// The gold mine. Its stock and refill live in the controller; the mine keeps the dwell
// count of the carts standing at it.
class JinKuang : public Component {
  public:
    static Ref<JinKuang> _jinkuang;
    static JinKuang* Jinkuang11();

    int32_t shanchuchezi = 0;

    void Awake() override;
};

}  // namespace qm
