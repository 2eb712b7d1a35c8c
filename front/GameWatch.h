#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

namespace qm {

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
        std::unordered_map<uint64_t, glm::vec3> shots;  // by object, for new ones
        struct Enemy {
            glm::vec3 at;
            int64_t hp;
            bool boss;
        };
        std::unordered_map<uint64_t, Enemy> enemies;
        std::vector<double> record;  // the watched fields, in table order
        // Where each shown control stood: a pick parks its card, so the answer goes where the
        // player saw it.
        std::unordered_map<const char*, glm::vec3> shownControls;  // by the watched entry's name
        bool dead = false, cleared = false;
    };
    Snapshot take(const Scene& scene, const LuoJi& luoji);

    uint64_t run_ = 0;  // the controller's object: a reload makes a new one
    Snapshot last_;
    std::vector<Happening> happened_;
    // Which watched control an object's name is (none: null), by the kept name's address.
    std::unordered_map<const std::string*, const char*> controlOf_;
};

}  // namespace qm
