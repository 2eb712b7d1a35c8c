#pragma once

#include "platform/ActionRegistry.h"

namespace qm {

// The enemies' operations, under "Class.Method".
void registerEnemyActions(ActionRegistry& registry);

}  // namespace qm
