#pragma once

#include "platform/ActionRegistry.h"

namespace qm {

// The hero's operations, under "Class.Method".
void registerHeroActions(ActionRegistry& registry);

}  // namespace qm
