/*
 * Ends its own object 0.05 s after starting, or sooner when an object tagged "Player" enters it.
 */
#include "enemies/XiqumoliZidan.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace qm {

void XiqumoliZidan::Start() {
    gameObject().scene().destroy(&gameObject(), 0.05f);
}

void XiqumoliZidan::OnTriggerEnter(GameObject& other) {
    if (other.compareTag("Player")) gameObject().scene().destroy(&gameObject());
}

}  // namespace qm
