#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Ref.h"

namespace qm {

class GameObject;
class Scene;
class LuoJi;

// What the front end tells the player about: seen by comparing the scene and the run's
// record with how they stood after the previous frame. The rules know nothing of it.
struct Happening {
    enum class Kind {
        KnifeShot,
        GunShot,
        FireballShot,
        SpikeShot,
        TankShot,
        BossShot,
        Hit,
        Explosion,
        Gold,         // the gold grew
        Coins,        // the game coins grew
        LevelUp,      // the hero level grew
        SkillPick,    // a skill gained a level
        BossArrival,  // a boss came onto the field
        StageClear,   // the stage number grew
        RunCleared,   // the run-cleared panel came up
        Death,        // the death panel came up
        Upgrade,      // an economy upgrade or a tech was bought from its control
        BoughtLevel,  // a level was bought with coins
        CoinBought,   // a game coin was bought with gold from its control
    };
    Kind kind;
    glm::vec3 where{0.0f};  // world position: of the effect, or of the top of the control
    std::string control;    // the control that did it, for a confirmation beside it
    std::string what;       // for a skill pick: the skill's name as its card shows it
};

class GameWatch {
  public:
    // Compares with the previous call and returns what happened in between. The first call
    // on a scene (at start, after a restart) only takes note of how things stand.
    const std::vector<Happening>& observe(const Scene* scene);

  private:
    struct Snapshot {
        struct Shot {
            uint64_t id;
            Happening::Kind kind;
            glm::vec3 at;
        };
        std::vector<Shot> shots;               // in the order the scene lists them
        std::unordered_set<uint64_t> shotIds;  // the same, to tell new ones
        struct Enemy {
            glm::vec3 at;
            int64_t hp;
            bool boss;
        };
        std::unordered_map<uint64_t, Enemy> enemies;
        std::vector<double> record;  // the watched fields, in table order
        // Where each watched field's control stood, when shown: a pick parks its card, so the
        // answer goes where the player saw it.
        std::vector<std::optional<glm::vec3>> shownControls;
        bool dead = false, cleared = false;
    };
    // Takes how things stand now into `into`, whose storage is reused frame after frame.
    void take(const Scene& scene, const LuoJi& luoji, Snapshot& into);
    // The objects that bear each watched control's name, looked up once for each scene: the
    // scene builds its controls with the scene.
    void findControls(const Scene& scene);

    uint64_t run_ = 0;  // the controller's object: a reload makes a new one
    Snapshot last_, now_;
    std::vector<std::vector<Ref<GameObject>>> controls_;  // by watched field
    std::vector<Happening> happened_;
};

}  // namespace qm
