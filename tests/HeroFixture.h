#pragma once

#include <map>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "hero/PlayFashe.h"
#include "hero/PlayZhuandong.h"
#include "hero/PlayZidan.h"
#include "hero/Player.h"
#include "platform/Collider.h"

namespace qm::testing {

// The game's scene with the hero side in view: the real hero units, their guns and shots,
// with the stage flow held (EnemyTest) so only the enemies a test makes are on the field.
class HeroTest : public EnemyTest {
  protected:
    Player& unit(int i = 0) {
        return must(must(luoji().playchushengdi->transform().child(i)).getComponent<Player>());
    }
    PlayFashe& gun(int i = 0) {
        return must(unit(i).gameObject().getComponentInChildren<PlayFashe>());
    }
    PlayZhuandong& turret(int i = 0) {
        return must(unit(i).gameObject().getComponentInChildren<PlayZhuandong>());
    }

    // One frame long enough to hold a physics step, with the stage flow held.
    void step() {
        luoji().jiancetankesiwangtime = -1.0e9f;
        session.frames(1, 0.021);
    }

    // An object with a tag and a solid body, like an enemy bullet or a marker.
    GameObject* solid(const std::string& tag, glm::vec3 at, float radius = 0.3f) {
        GameObject* o = scene().createObject(tag);
        o->setTag(tag);
        o->transform().setPosition(at);
        Collider::circle(*o, radius, false);
        return o;
    }

    // A shot of that tag lands on the unit in the next physics step and is gone after it.
    void shoot(const std::string& tag, int i = 0) {
        GameObject* bullet = solid(tag, unit(i).transform().position());
        step();
        scene().destroy(bullet);
        step();
    }

    // Every object made from now on, by name, with the game time at which it was first seen
    // between frames (shots are made during a frame's update or its due sequences).
    struct Made {
        std::string name;
        double time;
        glm::vec3 position;
        glm::quat rotation;
    };
    void watch() {
        seen_.clear();
        for (auto& o : scene().objects()) seen_[o->id().slot] = o->id().generation;
        made_.clear();
    }
    void record() {
        for (auto& o : scene().objects()) {
            auto it = seen_.find(o->id().slot);
            if (it != seen_.end() && it->second == o->id().generation) continue;
            seen_[o->id().slot] = o->id().generation;
            made_.push_back({o->name(), engine().clock().time(), o->transform().position(),
                             o->transform().rotation()});
        }
    }
    // Frames of 1/60 s with the stage flow held, recording what appears.
    void playWatching(double s) {
        for (long i = 0, n = std::lround(s * 60.0); i < n; ++i) {
            play(1.0 / 60.0);
            record();
        }
    }
    std::vector<Made> made(const std::string& name) const {
        std::vector<Made> out;
        for (const Made& m : made_)
            if (m.name == name) out.push_back(m);
        return out;
    }

  private:
    std::map<uint32_t, uint32_t> seen_;
    std::vector<Made> made_;
};

}  // namespace qm::testing
