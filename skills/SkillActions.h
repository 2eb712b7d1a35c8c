#pragma once

#include "platform/ActionRegistry.h"

namespace qm {

// The operations of the skill offer, the upgrades and levelling, under "Class.Method".
void registerSkillActions(ActionRegistry& registry);

}  // namespace qm
