#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace qm {

// The castle: sends an empty cart out every dispatch interval and keeps the dwell count
// of the carts coming home.
class ChengBao : public Component {
  public:
    static Ref<ChengBao> _chengbao;
    static ChengBao* Chengbao11();

    int32_t shanchuchezi = 0;
    float facheshijian = 0;

    void Awake() override;
    void Update() override;
    void FaChe();
};

}  // namespace qm
