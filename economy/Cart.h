#pragma once

#include <cstdint>
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace qm {

// What the three kinds of cart share: the road to their station and the dwell count there.
class Cart : public Component {
  protected:
    // Looks the station up by its tag and moves toward it at the controller's cart speed,
    // paused or not (a paused game has speed 0). Returns the station, or null.
    GameObject* driveTo(const std::string& tag, Ref<GameObject>& station);
    // One stay notification at a station: counts it on the station's shared counter and
    // says whether this cart's turn has come (the counter then starts again from 0).
    bool dwellDone(int32_t& counter);
};

}  // namespace qm
