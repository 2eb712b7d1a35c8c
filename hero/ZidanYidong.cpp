#include "hero/ZidanYidong.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace qm {

void ZidanYidong::Start() {
    gameObject().scene().destroy(&gameObject(), 5.0f);
}

void ZidanYidong::Update() {
    // A step a frame, not a speed: it goes faster at a higher frame rate.
    transform().translate(transform().up());
}

void ZidanYidong::OnCollisionEnter(GameObject& other) {
    if (other.compareTag("tanke")) gameObject().scene().destroy(&gameObject());
}

}  // namespace qm
