/*
 * Makes one click on a reward button run two named actions in turn and logs the error text of
 * either.
 */
#include "game/RewardMark.h"

#include "game/GameActions.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Ui.h"

namespace qm {

void RewardMark::Awake() {
    auto* button = gameObject().getComponent<Button>();
    if (!button) return;
    // Clears earlier bindings, so play cannot run twice or ahead of the mark.
    button->onClick.removeAllListeners();
    // The names are copied here; changing the fields after Awake has no effect.
    for (const std::string& action : {markAction, playAction})
        button->onClick.addListener([action] {
            std::string error = gameActions().call(action);
            if (!error.empty()) Engine::current().log().error(action + ": " + error);
        });
}

}  // namespace qm
