#include "core/SampleScene.h"

namespace qm {

// The mine, castle, carts and their panels come with the gold economy.
void buildEconomy(SceneBuild&) {}

}  // namespace qm
