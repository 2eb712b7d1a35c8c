#pragma once

#include "platform/Component.h"

namespace qm {

// A turn marker at one end of the heroes' walk. It does nothing itself: a hero that
// touches it reads its tag and picks its next patrol point.
class ZhuanxiangDian : public Component {};

}  // namespace qm
