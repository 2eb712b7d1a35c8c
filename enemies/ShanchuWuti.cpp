/*
 * Schedules its own object's destruction once, when the component starts.
 */
#include "enemies/ShanchuWuti.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace qm {

void ShanchuWuti::Start() {
    gameObject().scene().destroy(&gameObject(), 2.0f);
}

}  // namespace qm
