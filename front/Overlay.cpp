/*
 * Passes the window's attach, frame and picture moments on to the records, hints, boss bar,
 * records page and unit looks.
 */
#include "front/Overlay.h"

#include "core/LuoJi.h"
#include "front/Menu.h"
#include "front/UnitLooks.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace qm {

void Overlay::attach(Scene& scene, Menu& menu) {
    if (const LuoJi* l = LuoJi::_luoji.get()) {
        // Slot above, generation below: slot 3, generation 2 gives 0x300000002.
        uint64_t run = (static_cast<uint64_t>(l->gameObject().id().slot) << 32) |
                       l->gameObject().id().generation;
        // Records first: the hints ask whether a save keeps any before they decide.
        if (run != run_) records_.attach();
        run_ = run;
    }
    hints_.attach(scene);
    boss_.attach(scene);
    page_.attach(scene, menu);
}

void Overlay::afterFrame(Scene* scene, float seconds) {
    // Called before the null check, since a missing scene makes the records forget the run they
    // watched.
    records_.observe(scene);
    if (!scene) return;
    hints_.update(*scene, seconds);
    boss_.update(*scene, seconds);
    UnitLooks::dress(*scene);
}

void Overlay::prepare(Scene& scene) {
    // Zero seconds, as no frame has passed.
    boss_.update(scene, 0.0f);
    UnitLooks::dress(scene);
}

}  // namespace qm
