#include "hero/PlayZhuandong.h"

#include "core/LuoJi.h"
#include "platform/Engine.h"
#include "platform/Math.h"

namespace qm {

namespace {

int enemyCount(const LuoJi& l) {
    return l.tankejidi ? l.tankejidi->transform().childCount() : 0;
}

}  // namespace

void PlayZhuandong::Update() {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    int c = enemyCount(*l);
    if (c >= 1) {
        tankehaizi = engine().random().range(0, c);
        // Child 1 of every enemy is where it is aimed at.
        tanke = l->tankejidi->transform().child(tankehaizi)->transform().child(1);
    }
    speed = 1.0f;
    if (l->jiqiangdengji > 0) speed = 3.0f;
    if (l->zhuizongdengji > 0) speed = 2.0f;
    PlayerZhuandong();
}

void PlayZhuandong::PlayerZhuandong() {
    LuoJi* l = LuoJi::Luoji11();
    if (!l || enemyCount(*l) == 0) return;
    GameObject* target = tanke.get();
    if (!target) return;
    Transform& tr = transform();
    glm::vec3 from = tr.position();
    glm::vec3 to = target->transform().position();
    float angle =
        math::signedAngleZ(glm::vec3(0, 1, 0), glm::vec3(to.x - from.x, to.y - from.y, 0));
    // Every factor in use is at least 1, so the turret snaps onto its target.
    tr.setRotation(math::slerp(tr.rotation(), math::rotationZ(angle), speed));
}

}  // namespace qm
