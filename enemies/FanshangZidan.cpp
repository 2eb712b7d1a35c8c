/*
 * Ends its own object 0.05 s after starting, or sooner when an object tagged "tanke" enters it.
 */
#include "enemies/FanshangZidan.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace qm {

void FanshangZidan::Start() {
    gameObject().scene().destroy(&gameObject(), 0.05f);
}

void FanshangZidan::OnTriggerEnter(GameObject& other) {
    if (other.compareTag("tanke")) gameObject().scene().destroy(&gameObject());
}

}  // namespace qm
