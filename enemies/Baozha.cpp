/*
 * Hands the delay to destroy, so no timer or Update is needed.
 */
#include "enemies/Baozha.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace qm {

void Baozha::Start() {
    gameObject().scene().destroy(&gameObject(), 0.5f);
}

}  // namespace qm
