/*
 * Exercises the three timed skills: the shield, the magic absorption and agility. Each test seeds
 * the store, starts a run in a school, then casts by a real click or by calling the method
 * directly, and steps frames to watch timers, prices, covers and stored values. The direct call
 * matters, because it reaches the method even while a cover blocks the button. Several
 * expectations depend on the order of work within one frame, so the number of frames stepped is
 * part of the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkillFixture.h"

using namespace qm;
using qm::testing::SkillTest;

namespace {

class ActiveSkillsTest : public SkillTest {
  protected:
    // Collects the third child of each hero under the spawn point, in hero order. The cast test
    // relies on that order when it compares xuedunwuti with the last entry.
    std::vector<GameObject*> shields() {
        std::vector<GameObject*> out;
        for (GameObject* hero : luoji().playchushengdi->transform().children())
            out.push_back(hero->transform().child(2));
        return out;
    }
    void secondHero() { scene().instantiate(luoji().playwuti, luoji().playchushengdi.get()); }
};

// The shield's figure is worked out before the hit points are refreshed, so it trails them by one
// frame. At shield level 3 it is three tenths: 4500 gives 1350, and 6000 gives 1800 one frame
// after the hit points themselves have changed.
TEST_F(ActiveSkillsTest, TheShieldIsATenthOfLastFramesHitPointsPerLevel) {
    start(1, [](Store& s) {
        s.setInt("xueliangdengji", 2);  // 4500 hit points
        s.setInt("xuedundengji", 3);
    });
    LuoJi& l = luoji();
    EXPECT_EQ(l.xuedunshuoming, 1350);
    l.xueliangdengji = 3;  // 6000 from the derived block of this frame on
    frames(1);
    EXPECT_EQ(l.xueliang, 6000);
    EXPECT_EQ(l.xuedunshuoming, 1350);
    frames(1);
    EXPECT_EQ(l.xuedunshuoming, 1800);
}

// The first cast costs 1 coin, so 5 becomes 4 and the next price is 2. The shield's points equal
// the figure shown beforehand, three tenths of 4500.
TEST_F(ActiveSkillsTest, ACastShieldsEveryHeroAndLocksTheButtonForThreeSeconds) {
    start(1, [](Store& s) {
        s.setInt("xueliangdengji", 2);
        s.setInt("xuedundengji", 3);
        s.setInt("youxibi", 5);
    });
    LuoJi& l = luoji();
    secondHero();
    frames(1);
    ASSERT_EQ(heroes(), 2);
    ASSERT_TRUE(shown("xuedunanniuwuti"));
    auto* button = object("xuedunanniuwuti").getComponent<Button>();
    ASSERT_TRUE(ui::clickAt(scene(), button->screenRect().center()));
    EXPECT_EQ(l.xuedun, 1350);
    EXPECT_EQ(store.getInt("xuedun", -1), 1350);  // at once, not at the next save
    EXPECT_EQ(l.youxibi, 4);
    EXPECT_EQ(l.xuedunanniuhuafei, 2);
    for (GameObject* shield : shields()) EXPECT_TRUE(shield->activeSelf());
    EXPECT_EQ(l.xuedunwuti.get(), shields().back());

    // The cover appears on the frame after the cast, not within the click. The second click is
    // therefore made only now, and the unchanged coins show that it never reached the skill.
    frames(1);
    EXPECT_TRUE(shown("xuedunsuo"));
    EXPECT_FALSE(ui::clickAt(scene(), button->screenRect().center()));  // the cover takes it
    EXPECT_EQ(l.youxibi, 4);
    EXPECT_LT(store.getFloat("xueduntime", -1), 3.0f);
    EXPECT_GT(store.getFloat("xueduntime", -1), 2.9f);
    calmSeconds(3.1);
    EXPECT_FALSE(shown("xuedunsuo"));
    EXPECT_EQ(l.xueduntime, 0.0f);
    // The shield has no time limit; it lasts until its points are used up.
    for (GameObject* shield : shields()) EXPECT_TRUE(shield->activeSelf());
    // A hit may take more than is left. The next frame hides the shields and brings the negative
    // remainder back to 0, in the field and in the store alike.
    l.xuedun = -5;
    frames(1);
    for (GameObject* shield : shields()) EXPECT_FALSE(shield->activeSelf());
    EXPECT_EQ(l.xuedun, 0);
    EXPECT_EQ(store.getInt("xuedun", -1), 0);
}

// The cast itself switches the shield on without looking at its points. The following frame finds
// none left and hides it again.
TEST_F(ActiveSkillsTest, AShieldCastAtLevelZeroHasNoPointsAndVanishesNextFrame) {
    start(1, [](Store& s) { s.setInt("youxibi", 5); });
    call("XuedunJineng");
    EXPECT_EQ(luoji().xuedun, 0);
    EXPECT_TRUE(shields()[0]->activeSelf());
    frames(1);
    EXPECT_FALSE(shields()[0]->activeSelf());
}

// No frame passes between these casts, and the method does not test the running lock, so they can
// follow one another directly. The repeated 20 at the end of the list proves that the price stops
// climbing there.
TEST_F(ActiveSkillsTest, ShieldCastsCostOneCoinMoreEachTimeUpToTwenty) {
    start(1, [](Store& s) { s.setInt("youxibi", 1000); });
    LuoJi& l = luoji();
    int32_t coins = 1000;
    for (int32_t price :
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 20}) {
        EXPECT_EQ(l.xuedunanniuhuafei, price);
        call("XuedunJineng");
        coins -= price;
        EXPECT_EQ(l.youxibi, coins);
    }
    // One coin short of the price of 20. Clearing the timer first lets the last check prove that a
    // refused cast does not start the lock.
    l.youxibi = 19;
    l.xueduntime = 0;
    call("XuedunJineng");
    EXPECT_EQ(messages(), (std::vector<std::string>{"游戏币不够！"}));
    EXPECT_EQ(l.youxibi, 19);
    EXPECT_EQ(l.xueduntime, 0.0f);
}

TEST_F(ActiveSkillsTest, TheShieldIsWrittenEveryFrameAndOutlivesARelaunch) {
    start(1, [](Store& s) { s.setInt("xuedun", 500); });
    LuoJi& l = luoji();
    frames(1);
    EXPECT_EQ(l.xuedun, 500);
    EXPECT_EQ(store.getInt("xuedun", -1), 500);
    l.xuedun = 77;  // a hit drained it
    frames(1);
    EXPECT_EQ(store.getInt("xuedun", -1), 77);
    // Loading again without clearing the store stands for the relaunch: the 77 must come back from
    // the stored value, not from the old object.
    load();
    frames(1);
    EXPECT_EQ(luoji().xuedun, 77);
}

struct ButtonCase {
    int school;
    int32_t shieldLevel, absorbLevel;
    bool shieldShown, absorbShown;
};
class ActiveButtonTest : public ActiveSkillsTest,
                         public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ActiveButtonTest, AButtonShowsOnlyInItsSchoolOnceItsSkillIsLearned) {
    const ButtonCase& c = GetParam();
    start(c.school, [&](Store& s) {
        s.setInt("xuedundengji", c.shieldLevel);
        s.setInt("xiqumofadengji", c.absorbLevel);
    });
    EXPECT_EQ(shown("xuedunanniuwuti"), c.shieldShown);
    EXPECT_EQ(shown("xiqumofaanniuwuti"), c.absorbShown);
    // Outside school 1 the shield's value is not even written, so the key must be absent rather
    // than 0.
    if (c.school != 1) {
        EXPECT_EQ(store.entries().count("xuedun"), 0u);
    }
}

// The first and third cases give a school only the other school's skill, and the last gives both
// skills to school 0. None of these may show a button.
INSTANTIATE_TEST_SUITE_P(Schools, ActiveButtonTest,
                         ::testing::Values(ButtonCase{1, 0, 5, false, false},
                                           ButtonCase{1, 1, 0, true, false},
                                           ButtonCase{2, 3, 0, false, false},
                                           ButtonCase{2, 0, 1, false, true},
                                           ButtonCase{0, 1, 1, false, false}));

TEST_F(ActiveSkillsTest, AbsorbingRunsAMinuteOfBattleAndRestartsOnARecast) {
    start(2, [](Store& s) {
        s.setInt("xiqumofadengji", 1);
        s.setInt("youxibi", 10);
    });
    LuoJi& l = luoji();
    auto* button = object("xiqumofaanniuwuti").getComponent<Button>();
    ASSERT_TRUE(ui::clickAt(scene(), button->screenRect().center()));
    EXPECT_EQ(l.xiqumofatime, 60.0f);
    EXPECT_EQ(l.youxibi, 9);
    calmSeconds(0.5);
    EXPECT_TRUE(l.isxiqumofajineng);
    EXPECT_TRUE(shown("xiqumofasuo"));
    EXPECT_NEAR(l.xiqumofatime, 59.5f, 1e-3);
    EXPECT_EQ(store.getFloat("xiqumofatime", -1), l.xiqumofatime);

    // A panel holds the timer and the flag as they stand.
    call("ShengjiMianban");
    // The value is read after the panel opens and compared exactly a second later, so even one
    // frame of countdown would fail.
    float held = l.xiqumofatime;
    seconds(1);
    EXPECT_EQ(l.xiqumofatime, held);
    EXPECT_TRUE(l.isxiqumofajineng);
    call("FanhuiBT");

    l.xiqumofatime = 30;
    call("XiquMofaJineng");
    EXPECT_EQ(l.xiqumofatime, 60.0f);  // restarted, not 90
    // Half a second of battle overshoots the remaining 0.3, so the timer must stop at exactly 0
    // and not go negative.
    l.xiqumofatime = 0.3f;
    calmSeconds(0.5);
    EXPECT_FALSE(l.isxiqumofajineng);
    EXPECT_EQ(l.xiqumofatime, 0.0f);
    EXPECT_FALSE(shown("xiqumofasuo"));
}

TEST_F(ActiveSkillsTest, AbsorbCastsClimbByOneToThirtyThenByThirty) {
    start(2, [](Store& s) { s.setInt("youxibi", 100000); });
    LuoJi& l = luoji();
    std::vector<int32_t> prices;
    for (int i = 0; i < 33; ++i) {
        prices.push_back(l.xiqumofaanniuhuafei);
        call("XiquMofaJineng");
    }
    // The 33 prices are 1 to 30, then 60, 90 and 120. The next would be 150, so the 149 coins set
    // below are just one short.
    std::vector<int32_t> expected;
    for (int32_t p = 1; p <= 30; ++p) expected.push_back(p);
    for (int32_t p : {60, 90, 120}) expected.push_back(p);
    EXPECT_EQ(prices, expected);
    l.youxibi = 149;
    l.xiqumofatime = 0;
    call("XiquMofaJineng");
    EXPECT_EQ(messages(), (std::vector<std::string>{"游戏币不够!"}));
    EXPECT_EQ(l.youxibi, 149);
    EXPECT_EQ(l.xiqumofatime, 0.0f);
}

TEST_F(ActiveSkillsTest, AgilityRunsTenSecondsOfGameTimeForTenCoins) {
    start(1, [](Store& s) { s.setInt("youxibi", 25); });
    LuoJi& l = luoji();
    auto* button = object("MinjieBT").getComponent<Button>();
    ASSERT_TRUE(ui::clickAt(scene(), button->screenRect().center()));
    EXPECT_EQ(l.youxibi, 15);
    EXPECT_EQ(l.minjietime, 10.0f);
    frames(1);
    EXPECT_EQ(l.minjie, 0.5f);
    // One frame is a sixtieth of a second out of ten, so the bar loses 1/600.
    EXPECT_NEAR(l.minjietiao->fillAmount(), 1.0f - 1.0f / 600, 1e-5);

    // It counts on while a panel holds the battle.
    call("ShengjiMianban");
    seconds(6);
    // Ten seconds less the one frame above and the six seconds here leave 4 - 1/60, although the
    // panel is open.
    EXPECT_NEAR(l.minjietime, 4.0f - 1.0f / 60, 1e-3);
    EXPECT_NEAR(l.minjietiao->fillAmount(), 0.4f - 1.0f / 600, 1e-4);
    call("MinjieBT");
    EXPECT_EQ(l.minjietime, 10.0f);  // back to ten, not fourteen
    EXPECT_EQ(l.youxibi, 5);

    // The effect runs out and 5 coins remain, so the next call is refused for lack of the 10 it
    // costs.
    l.minjietime = 0.2f;
    seconds(0.3);
    EXPECT_EQ(l.minjie, 0.0f);
    EXPECT_EQ(l.minjietiao->fillAmount(), 0.0f);
    call("MinjieBT");
    EXPECT_EQ(messages(), (std::vector<std::string>{"需要10游戏币\n游戏币不够！"}));
    EXPECT_EQ(l.youxibi, 5);
}

}  // namespace
