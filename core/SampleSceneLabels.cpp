#include <set>
#include <string>
#include <vector>

#include "core/SampleScene.h"
#include "platform/GameObject.h"

namespace qm {

namespace {

// The screens, panels and the pop-up were made before the heads-up band and the economy
// controls; moving them back to the end of the canvas keeps them drawn over those, and
// covering them for clicks, as a screen should.
void raiseScreens(SceneBuild& b) {
    std::set<std::string> over(sampleScenePanels().begin(), sampleScenePanels().end());
    over.insert("TanchuXinXi");
    std::vector<GameObject*> children = b.canvas.transform().children();
    for (GameObject* child : children) {
        if (!over.count(child->name())) continue;
        child->transform().setParent(nullptr, true);
        child->transform().setParent(&b.canvas, true);
    }
}

}  // namespace

// The heads-up labels come with the labels work.
void buildLabels(SceneBuild& b) {
    raiseScreens(b);
}

}  // namespace qm
