#include <gtest/gtest.h>

#include <set>
#include <string>

#include "GameFixture.h"
#include "core/Actions.h"
#include "core/SampleScene.h"
#include "platform/Ui.h"

using namespace qm;
using qm::testing::GameTest;

namespace {

class ControlsTest : public GameTest {};

// Every button can be clicked, by mouse or by script, once the screen or panel that holds
// it is the one open: nothing else lies over it.
TEST_F(ControlsTest, EveryButtonIsUncoveredWhenItsPanelIsOpen) {
    confirmedRun();
    load();
    frames(1);
    std::set<std::string> panels(sampleScenePanels().begin(), sampleScenePanels().end());
    int checked = 0;
    for (Button* button : scene().findComponents<Button>(true)) {
        for (const std::string& name : sampleScenePanels())
            for (GameObject* p : scene().findAllIncludingHidden(name)) p->setActive(false);
        for (GameObject* o = &button->gameObject(); o; o = o->transform().parent())
            o->setActive(true);
        EXPECT_EQ(ui::whyNotPressable(scene(), *button), "") << button->gameObject().name();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
