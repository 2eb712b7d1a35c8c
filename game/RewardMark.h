#pragma once

#include <string>

#include "platform/Component.h"

namespace qm {

// On a reward button: the click first marks which reward the next video pays, then plays
// it. Made after the ad controller, so it lines the handlers up after the controller's own
// binding: mark first, so the video always knows what it pays.
class RewardMark : public Component {
  public:
    std::string markAction;  // e.g. "LuoJi.Shipinpanduan01"
    std::string playAction = "Guanggao.PlayRewardVideoAd";
    void Awake() override;
};

}  // namespace qm
