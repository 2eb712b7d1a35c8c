/*
 * Records a sprite's starting time and pose in Awake, which instantiate runs only after placing
 * the copy.
 */
#include "platform/Sprite.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace qm {

void Sprite::Awake() {
    born = engine().clock().time();
    bornAt = transform().position();
    bornTurn = transform().rotation();
}

}  // namespace qm
