#pragma once

#include "platform/ActionRegistry.h"

namespace qm {

// The two ad controllers' operations, under "Class.Method".
void registerAdActions(ActionRegistry& registry);

}  // namespace qm
