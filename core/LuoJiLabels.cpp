#include "core/LuoJi.h"

namespace qm {

// The heads-up texts come with the labels work; until then each label keeps its text.
void LuoJi::WenbenXianshi() {}

}  // namespace qm
