#pragma once

#include <memory>

#include "platform/LocalAdNetwork.h"

namespace qm {

// The house adverts drawn in the game's own look, for the local ad network.
std::unique_ptr<ads::AdScreens> makeAdScreens();

}  // namespace qm
