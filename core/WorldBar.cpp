#include "core/WorldBar.h"

#include "platform/GameObject.h"

namespace qm {

void WorldBar::setFillAmount(float amount) {
    // A maximum of 0 gives NaN; an empty bar is the honest picture of that.
    fill_ = amount >= 0.0f ? (amount <= 1.0f ? amount : 1.0f) : 0.0f;
    if (Sprite* s = fill.get()) {
        s->size.x = width * fill_;
        s->gameObject().transform().localPosition.x = -0.5f * width * (1.0f - fill_);
    }
    // Only the look: a bar carries no rule, so hiding it changes nothing the rules see.
    if (onlyWhenHurt) gameObject().setActive(fill_ < 1.0f);
}

}  // namespace qm
