#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Sprite.h"

namespace qm {

// A health bar drawn in the field rather than on the canvas, so panels cover it: the
// backdrop is a Sprite on its own object, the fill a Sprite on a child that shrinks toward
// the left. The fill amount is held in [0, 1] as an image's is.
class WorldBar : public Component {
  public:
    float width = 3.0f;
    Ref<Sprite> fill;
    // Shown only while the bar is not full (an enemy's, so the crowd shows only the hurt).
    bool onlyWhenHurt = false;

    float fillAmount() const { return fill_; }
    void setFillAmount(float amount);

  private:
    float fill_ = 1.0f;
};

}  // namespace qm
