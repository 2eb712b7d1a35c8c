#include "hero/PlayZidan.h"

#include "core/LuoJi.h"
#include "platform/Engine.h"
#include "platform/Math.h"

namespace qm {

Ref<PlayZidan> PlayZidan::_playzidan;

namespace {

int enemyCount(const LuoJi& l) {
    return l.tankejidi ? l.tankejidi->transform().childCount() : 0;
}

// Child 1 of an enemy is its aim point.
GameObject* aimPoint(const LuoJi& l, int index) {
    GameObject* enemy = l.tankejidi->transform().child(index);
    return enemy ? enemy->transform().child(1) : nullptr;
}

}  // namespace

PlayZidan* PlayZidan::PlayZidan1() {
    return slotOrFind(_playzidan);
}

void PlayZidan::Awake() {
    _playzidan = this;
}

void PlayZidan::Start() {
    Scene& scene = gameObject().scene();
    LuoJi* l = LuoJi::Luoji11();
    int c = l ? enemyCount(*l) : 0;
    zonghaizishu = c;
    if (c == 0) {
        // Nothing to fly at.
        scene.destroy(&gameObject());
    } else if (!l->bossOnField()) {
        tankehaizi = engine().random().range(0, c);
    } else {
        tankehaizi = 0;
    }
    speed = 55.0f;
    fenlietime = 0;
    bool placedKnife = l && l->wuqixuanze == 1 && l->zhuizongdengji >= 40;
    scene.destroy(&gameObject(), placedKnife ? 1.5f : 4.0f);
}

void PlayZidan::Update() {
    LuoJi* l = LuoJi::Luoji11();
    if (!l || !l->isgongji) return;
    if (l->wuqixuanze == 1) {
        ZidanFangxiang();
    } else if (l->wuqixuanze == 2) {
        // Magic shots hang where they were cast for half a second first.
        xunzhaomubiaotime += deltaTime();
        if (xunzhaomubiaotime >= 0.5f) {
            zonghaizishu = enemyCount(*l);
            ZidanFangxiang();
        }
    }
}

void PlayZidan::forward() {
    transform().translate(transform().up() * (speed * deltaTime()));
}

void PlayZidan::towardTarget() {
    Transform& tr = transform();
    tr.setPosition(
        math::moveTowardsPlanar(tr.position(), tanke->transform().position(), speed * deltaTime()));
}

void PlayZidan::setScales(float own, float trail) {
    transform().localScale = glm::vec3(own);
    if (GameObject* t = zhuizongwuqilizi.get()) t->transform().localScale = glm::vec3(trail);
}

void PlayZidan::ZidanFangxiang() {
    LuoJi* controller = LuoJi::Luoji11();
    if (!controller) return;
    LuoJi& l = *controller;
    Scene& scene = gameObject().scene();
    int c = enemyCount(l);
    bool physical = l.wuqixuanze == 1;
    bool magic = l.wuqixuanze == 2;
    // A physical shot keeps to the enemy it picked, but only while the count it picked
    // from still holds; a magic shot always goes for the first enemy.
    if (physical && c == zonghaizishu && c > 0) tanke = aimPoint(l, tankehaizi);
    if (magic && c > 0) tanke = aimPoint(l, 0);
    bool target = static_cast<bool>(tanke);

    if (target && physical) {
        int32_t level = l.zhuizongdengji;
        if (level >= 1) {
            float lv = static_cast<float>(level);
            if (level <= 9) {
                setScales(lv + 6.0f, lv + 1.0f);
                forward();
            } else if (level <= 19) {
                setScales(16.0f, 11.0f);
                towardTarget();
                fenlie += deltaTime();
                if (fenlie >= 0.2f) {
                    fenlietime += deltaTime();
                    // Equal only the first time round: a knife splits once.
                    if (fenlietime == deltaTime()) Fenliezidan();
                    fenlie = 0;
                }
            } else if (level <= 39) {
                setScales(lv - 4.0f, lv - 9.0f);
                speed = 80.0f;
                forward();
            } else {
                setScales(36.0f, 31.0f);
            }
        }
        if (l.jiqiangdengji >= 1) forward();
    }
    if (target && magic) {
        if (l.huoyantandengji >= 10) {
            speed = 80.0f;
            towardTarget();
        } else {
            speed = 60.0f;
            forward();
        }
        if (l.bingzhuitandengji >= 1) {
            speed = 30.0f;
            forward();
        }
    }
    if (!target && physical) {
        int32_t level = l.zhuizongdengji;
        if (level >= 0 && level <= 29) {
            scene.destroy(&gameObject());
        } else if (level >= 30 && level <= 39) {
            // A long knife coasts on a moment before it goes.
            if (!lostTimerSet_) scene.destroy(&gameObject(), 0.2f);
            lostTimerSet_ = true;
        }
        if (l.jiqiangdengji >= 1) scene.destroy(&gameObject());
    }
    if (!target && magic) {
        if (l.huoyantandengji >= 1) scene.destroy(&gameObject());
        if (l.bingzhuitandengji >= 1) {
            speed = 30.0f;
            forward();
        }
    }
}

void PlayZidan::Fenliezidan() {
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    Scene& scene = gameObject().scene();
    Random& random = engine().random();
    for (int32_t i = 10; i < l->zhuizongdengji; ++i) {
        if (i % 3 != 0) continue;
        // Each split-off is turned by up to about 11 degrees either way.
        glm::quat q = transform().rotation();
        q.z += random.range(-0.1f, 0.1f);
        scene.instantiate(zhuizongfenliewuqi, transform().position(), glm::normalize(q));
    }
}

void PlayZidan::OnCollisionEnter(GameObject& other) {
    if (!other.compareTag("tanke")) return;
    LuoJi* l = LuoJi::Luoji11();
    if (!l) return;
    Scene& scene = gameObject().scene();
    if (l->wuqixuanze == 2) {
        if (l->huoyantandengji >= 1) {
            scene.instantiate(huoyantanbaozhawuti, transform().position(), transform().rotation());
            scene.destroy(&gameObject());
        }
        if (l->bingzhuitandengji >= 1) {
            // An ice spike goes through two enemies and stops in the third.
            ++bingzhuipengzhuangshu;
            if (bingzhuipengzhuangshu >= 3) scene.destroy(&gameObject());
        }
    }
    if (l->wuqixuanze == 1) {
        if (l->zhuizongdengji >= 1 && l->zhuizongdengji <= 19) scene.destroy(&gameObject());
        // Knives from level 20 pierce, unless a machine-gun level is stored too.
        if (l->jiqiangdengji >= 1) scene.destroy(&gameObject());
    }
}

}  // namespace qm
