#include <gtest/gtest.h>

#include <set>
#include <string>

#include "GameFixture.h"
#include "core/Actions.h"
#include "game/SampleScene.h"
#include "platform/Ui.h"

using namespace qm;
using qm::testing::GameTest;

namespace {

class ControlsTest : public GameTest {};

// The skill cards are parked out of reach until an offer lays them out; the table below
// checks them where they are meant to be pressed.
bool isSkillCard(const GameObject& o) {
    const std::string& n = o.name();
    return n.rfind("jinengwuti", 0) == 0;
}

// Every button can be clicked, by mouse or by script, once the screen or panel that holds
// it is the one open: nothing else lies over it.
TEST_F(ControlsTest, EveryButtonIsUncoveredWhenItsPanelIsOpen) {
    confirmedRun();
    load();
    frames(1);
    std::set<std::string> panels(sampleScenePanels().begin(), sampleScenePanels().end());
    int checked = 0;
    for (Button* button : scene().findComponents<Button>(true)) {
        if (isSkillCard(button->gameObject())) continue;
        for (const std::string& name : sampleScenePanels())
            for (GameObject* p : scene().findAllIncludingHidden(name)) p->setActive(false);
        for (GameObject* o = &button->gameObject(); o; o = o->transform().parent())
            o->setActive(true);
        EXPECT_EQ(ui::whyNotPressable(scene(), *button), "") << button->gameObject().name();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// A full-screen page or screen covers every control of the battle under it, so nothing can
// be pressed behind it (taking a level under the tech page would open an offer there).
TEST_F(ControlsTest, FullScreenPagesCoverTheBattlesControls) {
    confirmedRun();
    store.setFloat("xianyoujingyanzhi", 1.5f);
    load();
    frames(2);
    for (const char* page : {"kejiyemianwuti", "wuqixuanzejiemian", "fujixuanzejiemian"}) {
        scene().findIncludingHidden(page)->setActive(true);
        for (const char* control :
             {"JingYan", "GoumaiDengji", "Jiasu", "GoumaiYouxiBi", "JinkuangShengjibt"}) {
            Button* button = scene().findIncludingHidden(control)->getComponent<Button>();
            EXPECT_EQ(ui::whyNotPressable(scene(), *button),
                      std::string("it is covered by \"") + page + "\"")
                << control << " under " << page;
        }
        scene().findIncludingHidden(page)->setActive(false);
    }
}

struct CardCase {
    int school;
    int number;
    const char* card;
};

class SkillCardControlsTest : public ControlsTest,
                              public ::testing::WithParamInterface<CardCase> {};

// A card can be pressed in every slot once the lock's second is over; parked, or under the
// lock, it cannot.
TEST_P(SkillCardControlsTest, ACardIsPressableInItsSlotOnlyAfterTheLock) {
    const CardCase& c = GetParam();
    confirmedRun(c.school);
    load();
    frames(1);
    LuoJi& l = luoji();
    auto* button = scene().findIncludingHidden(c.card)->getComponent<Button>();
    ASSERT_NE(button, nullptr);
    l.ShengjiMianban();
    l.JinengFanhuiKongZuobiao();
    frames(1);
    EXPECT_EQ(ui::whyNotPressable(scene(), *button), "it is covered by \"jinengzuobiaokong\"");
    for (const Ref<GameObject>& slot : {l.jinengzuobiao1, l.jinengzuobiao2, l.jinengzuobiao3}) {
        l.JinengFanhuiKongZuobiao();
        l.PailieJineng(c.number, slot);
        frames(1);
        EXPECT_EQ(ui::whyNotPressable(scene(), *button), "it is covered by \"shengjisuo\"");
        l.shengjisuotime = 1.0f;
        frames(1);
        EXPECT_EQ(ui::whyNotPressable(scene(), *button), "") << slot->name();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, SkillCardControlsTest,
    ::testing::Values(CardCase{1, 1, "jinengwuti1"}, CardCase{1, 2, "jinengwuti2"},
                      CardCase{1, 3, "jinengwuti3"}, CardCase{1, 4, "jinengwuti4"},
                      CardCase{1, 5, "jinengwuti5"}, CardCase{1, 6, "jinengwuti6"},
                      CardCase{1, 7, "jinengwuti7"}, CardCase{1, 8, "jinengwuti8"},
                      CardCase{2, 1, "jinengwuti01"}, CardCase{2, 2, "jinengwuti02"},
                      CardCase{2, 3, "jinengwuti03"}, CardCase{2, 4, "jinengwuti4"},
                      CardCase{2, 5, "jinengwuti04"}, CardCase{2, 6, "jinengwuti05"},
                      CardCase{2, 7, "jinengwuti06"}, CardCase{2, 8, "jinengwuti07"}));

}  // namespace
