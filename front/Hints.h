#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Ref.h"
#include "platform/Store.h"

namespace qm {

class GameObject;
class LuoJi;
class Scene;

// First steps for a new save: short hints over the battle that point at the first things to
// do, one at a time (upgrade the mine, open the tech page, speed the game up). Each goes away
// once it is done or tapped and never comes back. The window's front end shows them; they
// are kept in the save under keys of their own, which only hints() names and only this class
// writes: 0 while a hint waits, 1 once it is done. A save that has none of them yet gets them
// waiting when it is new and done when it is not (a player who already plays needs none).
class Hints {
  public:
    struct Hint {
        const char* key;     // stored
        const char* object;  // the control that shows it
        const char* text;
    };
    static const std::vector<Hint>& hints();
    // A frame round the control the shown hint points at: its four edges, which the screen's
    // layout puts round that control.
    static constexpr const char* kRing = "tishiKuang";
    static const std::vector<const char*>& ringEdges();

    // Battle seconds before the first hint, and between one hint and the next.
    static constexpr float kFirstWait = 3.0f;
    static constexpr float kNextWait = 2.0f;

    explicit Hints(Store& store) : store_(store) {}

    // Puts the (hidden) hints on the scene's canvas when they are not there yet; before a
    // scene's first frame, where a restart's erased save gets its hints back.
    void attach(Scene& scene);
    // After a frame of that many real seconds: what was done is done; the next hint shows
    // when the battle runs.
    void update(Scene& scene, float seconds);

    bool done(size_t hint) const { return hint < done_.size() && done_[hint]; }
    // The hint shown now, by its object's name ("" when none).
    std::string shown() const;

  private:
    void decide();
    void markDone(size_t hint);
    void save(size_t hint);

    Store& store_;
    std::vector<bool> done_;
    bool decided_ = false;
    std::vector<Ref<GameObject>> controls_;
    Ref<GameObject> ring_;
    // The game's screens and panels that lie over the battle, and the menu: a hint waits
    // while one is up.
    std::vector<Ref<GameObject>> over_;
    int showing_ = -1;
    float wait_ = kFirstWait;
    uint64_t run_ = 0;
    // The mine as the run stood when it was first seen: any change is an upgrade.
    struct Mine {
        int32_t total = 0, refill = 0;
        float period = 0;
        bool operator==(const Mine& o) const {
            return total == o.total && refill == o.refill && period == o.period;
        }
    } mine_;
};

}  // namespace qm
