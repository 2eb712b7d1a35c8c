#pragma once

#include "platform/ActionRegistry.h"

namespace qm {

// The one registry of the game's operations, filled once from every rule area: what buttons,
// scripts and the autoplayer run.
ActionRegistry& gameActions();

}  // namespace qm
