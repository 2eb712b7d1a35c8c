#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Store.h"

namespace qm {

class LuoJi;
class Scene;

// The player's records over every run: the best stage, the fastest run to stage 100, the
// enemies destroyed, the gold earned and the runs played. The window's front end keeps them
// by watching the run between frames (no rule knows of them), in the save under keys of
// their own that only keys() names and only this class writes. A restart erases the run's
// keys; the records go back into the save in the same write, so they outlive it.
class Records {
  public:
    struct Key {
        const char* name;
        Store::Kind kind;
        // Kept over a restart; the others belong to the run and go with it.
        bool lasting;
        Store::Value (*read)(const Records&);
        void (*write)(Records&, const Store::Value&);
    };
    static const std::vector<Key>& keys();

    struct Values {
        int32_t bestStage = 0;
        float fastest = 0;  // seconds of play to clear stage 100; 0 before any clear
        int64_t destroyed = 0;
        int64_t gold = 0;
        int32_t runs = 0;  // runs that came to an end, lost or cleared
    };
    // What this run set, for its end panel.
    struct ThisRun {
        bool bestStage = false;
        bool fastest = false;
        bool endCounted = false;
    };

    explicit Records(Store& store) : store_(store) {}

    // Before a scene's first frame: reads the records from the save the first time, and after
    // a restart puts them back into the save it erased (in the same write as the erasing).
    void attach();
    // After a frame: counts what the run did since the last one. The first look at a run (at
    // start, after a reload or a restart) only takes note of where it stands.
    void observe(const Scene* scene);

    const Values& values() const { return values_; }
    const ThisRun& thisRun() const { return run_; }

    // The records page's lines, in its order.
    static std::vector<std::string> lines(const Values& v);

  private:
    void begin(const LuoJi& l);
    void takeEnemies(const LuoJi& l, std::vector<uint64_t>& out) const;
    void count(const LuoJi& l);
    // Writes one record to its key; the name must be in keys().
    void save(const char* name);

    Store& store_;
    Values values_;
    ThisRun run_;
    bool loaded_ = false;
    uint64_t watching_ = 0;  // the controller's object: a reload makes a new one
    // The gold, and the enemies on the field (sorted), after the last frame: an enemy leaves
    // the field only when it is destroyed.
    int32_t gold_ = 0;
    std::vector<uint64_t> enemies_, now_;
};

}  // namespace qm
