#pragma once

#include "platform/ActionRegistry.h"

namespace qm {

// The gold economy's operations, under "Class.Method".
void registerEconomyActions(ActionRegistry& registry);

}  // namespace qm
