#include "scenery/Beijing.h"

#include "platform/Engine.h"

namespace qm {

Ref<Beijing> Beijing::_beijing;

Beijing* Beijing::Beijing11() {
    return slotOrFind(_beijing);
}

void Beijing::Awake() {
    _beijing = this;
}

void Beijing::Start() {
    shuliang = 6;
    ShumuShengcheng();
}

void Beijing::ShumuShengcheng() {
    if (shuliang <= 0) return;
    Scene& scene = gameObject().scene();
    Random& random = engine().random();
    for (const Prefab* kind : {&shumu01, &shumu02, &shumu03}) {
        for (int32_t k = 0; k < shuliang; ++k) {
            float d = static_cast<float>(random.range(-180, 180));
            float s = random.range(1.0f, 2.0f);
            float x = static_cast<float>(random.range(-25, 25));
            float y = static_cast<float>(random.range(-16, 40));
            glm::quat q =
                beijingyuandian ? beijingyuandian->transform().rotation() : glm::quat(1, 0, 0, 0);
            // The turn is added to the quaternion's z as it stands, not as an angle; the
            // copy normalises it, so most trees end up turned nearly half way round.
            q.z += d;
            GameObject* tree = scene.instantiate(*kind, glm::vec3(x, y, 0.0f), q);
            if (tree) tree->transform().localScale = glm::vec3(s);
        }
    }
}

}  // namespace qm
