/*
 * Registers tree planting as an operation callable by name, with Beijing::Beijing11 supplying the
 * instance.
 */
#include "scenery/SceneryActions.h"

#include "core/Actions.h"
#include "scenery/Beijing.h"

namespace qm {

void registerSceneryActions(ActionRegistry& r) {
    using namespace actions;
    r.add("Beijing.ShumuShengcheng",
          none<Beijing>("Beijing", &Beijing::Beijing11, &Beijing::ShumuShengcheng));
}

}  // namespace qm
