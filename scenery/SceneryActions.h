#pragma once

#include "platform/ActionRegistry.h"

namespace qm {

// The scenery's operations, under "Class.Method".
void registerSceneryActions(ActionRegistry& registry);

}  // namespace qm
