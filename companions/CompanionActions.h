#pragma once

#include "platform/ActionRegistry.h"

namespace qm {

// The companions' operations, under "Class.Method".
void registerCompanionActions(ActionRegistry& registry);

}  // namespace qm
