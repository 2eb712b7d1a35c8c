/*
 * Gathers the named operations of the rule areas into one registry, which RewardMark, for one,
 * calls by name.
 */
#include "game/GameActions.h"

#include "ads/AdActions.h"
#include "companions/CompanionActions.h"
#include "core/Actions.h"
#include "economy/EconomyActions.h"
#include "enemies/EnemyActions.h"
#include "hero/HeroActions.h"
#include "scenery/SceneryActions.h"
#include "skills/SkillActions.h"

namespace qm {

ActionRegistry& gameActions() {
    // Filled on the first call only; later calls return the same object. A register function must
    // use the registry it is given, since calling gameActions() from inside one would re-enter
    // this unfinished initialisation.
    static ActionRegistry registry = [] {
        ActionRegistry r;
        registerCoreActions(r);
        registerEconomyActions(r);
        registerCompanionActions(r);
        registerSetupActions(r);
        registerEnemyActions(r);
        registerHeroActions(r);
        registerSkillActions(r);
        registerSceneryActions(r);
        registerAdActions(r);
        return r;
    }();
    return registry;
}

}  // namespace qm
