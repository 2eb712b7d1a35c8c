#pragma once

#include <cstdint>

#include "front/BossBar.h"
#include "front/Hints.h"
#include "front/Records.h"
#include "front/RecordsPage.h"

namespace qm {

class Menu;
class Scene;
class Store;

// What the window's front end adds to the battle, watching it between frames as the sound
// and the feedback do: the boss's bar and banner, the first steps' hints, the records and
// their page, and the units' looks the scene builder cannot know. None of it is in a headless
// run or a script's, so no rule and no recorded dump sees any of it.
class Overlay {
  public:
    explicit Overlay(Store& store) : records_(store), hints_(store) {}

    // Puts its things on the scene when they are not there yet (after the menu's, whose page
    // the records are): at start and after every reload, before the scene's first frame.
    void attach(Scene& scene, Menu& menu);
    // After a frame of that many real seconds.
    void afterFrame(Scene* scene, float seconds);
    // Before a picture of the scene as it stands, frames or none.
    void prepare(Scene& scene);

    // The menu's records control.
    void openRecords() { page_.open(records_.values()); }

    Records& records() { return records_; }
    Hints& hints() { return hints_; }
    RecordsPage& recordsPage() { return page_; }

  private:
    Records records_;
    Hints hints_;
    BossBar boss_;
    RecordsPage page_;
    uint64_t run_ = 0;
};

}  // namespace qm
