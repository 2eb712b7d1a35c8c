/*
 * Multiplies a fixed z turn onto the local rotation and normalises it, so rounding errors cannot
 * build up over many frames.
 */
#include "hero/Xuanzhuan.h"

#include "core/LuoJi.h"
#include "platform/GameObject.h"
#include "platform/Math.h"

namespace qm {

void Xuanzhuan::Update() {
    LuoJi* l = LuoJi::Luoji11();
    if (!l || l->zhuizongdengji <= 0) return;
    // Per frame, not per second.
    Transform& tr = transform();
    tr.localRotation = glm::normalize(tr.localRotation * math::rotationZ(8.0f));
}

}  // namespace qm
