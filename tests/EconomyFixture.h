#pragma once

#include <string>
#include <vector>

#include "GameFixture.h"
#include "core/TanchuXinXi.h"
#include "economy/CheZi.h"
#include "economy/CheZiKong.h"
#include "economy/CheziMan.h"
#include "platform/Ui.h"

namespace qm::testing {

// The game's scene with the economy in view: a running run whose stage flow is held, so
// that no stage reward mixes into the gold, and frames of one physics step each.
class EconomyTest : public GameTest {
  protected:
    // A confirmed run, loaded and one frame in (the launch rule has run).
    void runningGame() {
        confirmedRun();
        load();
        frames(1);
        holdStage();
    }
    // Two stand-in enemies keep stage 1 from clearing, so no reward is paid.
    void holdStage() {
        for (int i = 0; i < 2; ++i) scene().createObject("enemy", luoji().tankejidi.get());
    }
    // Frames of 0.02 s: exactly one physics step each.
    void steps(int n) { session.frames(n, 0.02); }

    template <class T>
    int count() {
        return static_cast<int>(scene().findComponents<T>().size());
    }
    int carts() { return count<CheZi>() + count<CheziMan>() + count<CheZiKong>(); }

    GameObject* place(const Prefab& cart, const std::string& stationTag) {
        glm::vec3 at = scene().findWithTag(stationTag)->transform().position();
        return scene().instantiate(cart, at, glm::quat(1, 0, 0, 0));
    }

    // Presses a button as a player would: refused when hidden or covered.
    std::string press(const std::string& name) {
        std::string why = "no button " + name;
        for (GameObject* o : scene().findAllIncludingHidden(name))
            if (auto* button = o->getComponent<Button>()) {
                why = ui::whyNotPressable(scene(), *button);
                if (why.empty()) {
                    button->click();
                    session.settle();
                    return "";
                }
            }
        return why;
    }

    std::vector<std::string> messages() { return log().messages(); }
    std::string label(const Ref<Label>& l) { return l ? l->text : "<no label>"; }
};

}  // namespace qm::testing
