#include "core/SampleScene.h"

namespace qm {

// The heads-up labels come with the labels work.
void buildLabels(SceneBuild&) {}

}  // namespace qm
