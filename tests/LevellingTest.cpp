/*
 * Checks how experience is gained, spent and saved. Experience is counted in levels, so 1.0 pays
 * for one level, and it comes from a pulse each second of battle or from coins. JingYan turns it
 * into a level, but judges by the bar as last drawn, so a test that sets the field has to run a
 * frame before calling it. Tests seed the store in the function given to start, then drive the
 * game by method name and read LuoJi, the store and the messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkillFixture.h"

using namespace qm;
using qm::testing::SkillTest;

namespace {

class LevellingTest : public SkillTest {
  protected:
    float experience() { return luoji().xianyoujingyanzhi; }
    // The drawn fill, which stops at 1.0 however much experience is banked and lags behind the
    // field until a frame runs.
    float bar() { return luoji().jingyantiao->fillAmount(); }
};

// Experience held before and gained in one second, both in levels, at a given stage and main
// level.
struct PassivePulseCase {
    int32_t stage, level;
    float before, gain;
};
class PassivePulseTest : public LevellingTest,
                         public ::testing::WithParamInterface<PassivePulseCase> {};

TEST_P(PassivePulseTest, OneSecondOfBattleAddsTheStagesShareOfALevel) {
    const PassivePulseCase& c = GetParam();
    start(1, [&](Store& s) {
        s.setInt("guanka", c.stage);
        s.setInt("zhujidengji", c.level);
        s.setFloat("xianyoujingyanzhi", c.before);
    });
    calmSeconds(1.0);
    EXPECT_NEAR(experience(), c.before + c.gain, 1e-6);
}

// At first a pulse is a tenth of the stage divided by the level plus one: stage 2 at level 14
// gives 0.2 / 15. From level 15 that stage gives 0.02 over the level squared plus one, 15 * 15 + 1
// = 226, and at level 20 nothing.
INSTANTIATE_TEST_SUITE_P(
    Pulses, PassivePulseTest,
    ::testing::Values(PassivePulseCase{3, 0, 0.0f, 0.3f}, PassivePulseCase{1, 9, 0.0f, 0.01f},
                      PassivePulseCase{2, 14, 0.0f, 0.2f / 15},    // 75 s a level
                      PassivePulseCase{2, 15, 0.0f, 0.02f / 226},  // all but dried up
                      PassivePulseCase{1, 10, 0.0f, 0.0f},         // ten levels a stage at most
                      PassivePulseCase{2, 19, 0.0f, 0.02f / 362},
                      PassivePulseCase{2, 20, 0.0f, 0.0f},
                      PassivePulseCase{1, 0, 1.95f, 0.1f},  // under two banked, it still comes
                      PassivePulseCase{1, 0, 2.0f, 0.0f}));

TEST_F(LevellingTest, AtStageThreeTheBarFillsInFourSecondsAndStopsTwoLevelsAhead) {
    start(1, [](Store& s) { s.setInt("guanka", 3); });
    // Three pulses of 0.3 make 0.9, just short of full; the fourth, within the next 0.2 seconds,
    // makes 1.2.
    calmSeconds(3.9);
    EXPECT_LT(bar(), 1.0f);
    EXPECT_FALSE(shown("shengjianniushanshuo"));
    calmSeconds(0.2);
    EXPECT_EQ(bar(), 1.0f);
    EXPECT_TRUE(shown("shengjianniushanshuo"));
    // The limit is tested before a pulse, not after: six pulses make 1.8, still under two, so a
    // seventh brings 2.1 and the rest are withheld.
    calmSeconds(8);
    EXPECT_NEAR(experience(), 2.1f, 1e-5);  // seven pulses, then no more
    EXPECT_EQ(bar(), 1.0f);
    // Bought experience still comes past two.
    luoji().youxibi = 1;
    call("GoumaiDengji");
    EXPECT_NEAR(experience(), 3.1f, 1e-5);
}

TEST_F(LevellingTest, NoExperienceTricklesWhileThePanelHoldsTheBattle) {
    start(1, [](Store& s) { s.setInt("guanka", 3); });
    call("ShengjiMianban");
    seconds(3);
    EXPECT_EQ(experience(), 0.0f);
    call("FanhuiBT");
    // Long enough for one pulse. The three seconds behind the panel are not made up afterwards, or
    // this would be more than 0.3.
    calmSeconds(1.05);
    EXPECT_NEAR(experience(), 0.3f, 1e-6);
}

TEST_F(LevellingTest, TakingALevelSavesItAndOpensTheOffer) {
    start(1, [](Store& s) { s.setFloat("xianyoujingyanzhi", 1.25f); });
    LuoJi& l = luoji();
    // JingYan reads the bar, so a bar that is not full here would make the rest of the test
    // meaningless.
    ASSERT_EQ(bar(), 1.0f);
    call("JingYan");
    EXPECT_EQ(l.zhujidengji, 1);
    EXPECT_FLOAT_EQ(experience(), 0.25f);
    // The default of -1 tells a missing entry apart from any level that was really saved.
    EXPECT_EQ(store.getInt("zhujidengji", -1), 1);
    EXPECT_FLOAT_EQ(store.getFloat("xianyoujingyanzhi", -1), 0.25f);
    EXPECT_TRUE(shown("guaiwushengjimianban"));
    EXPECT_FALSE(l.isgongji);
    EXPECT_EQ(slots().size(), 3u);
    for (const std::string& card : slots()) EXPECT_NE(card, "");
    EXPECT_TRUE(messages().empty());
}

TEST_F(LevellingTest, ALevelNeedsTheBarAsItWasDrawnLastFrame) {
    start(1, [](Store& s) { s.setFloat("xianyoujingyanzhi", 0.99f); });
    LuoJi& l = luoji();
    call("JingYan");
    EXPECT_EQ(messages(), (std::vector<std::string>{"经验不够。"}));
    EXPECT_EQ(l.zhujidengji, 0);
    EXPECT_FALSE(shown("guaiwushengjimianban"));
    // Full now, but the bar still shows 0.99 until the next frame draws it.
    l.xianyoujingyanzhi = 1.0f;
    call("JingYan");
    EXPECT_EQ(l.zhujidengji, 0);
    // A second refusal: the field is full, but the bar has not been redrawn.
    EXPECT_EQ(messages().size(), 2u);
    frames(1);
    call("JingYan");
    EXPECT_EQ(l.zhujidengji, 1);
    EXPECT_EQ(messages().size(), 2u);
}

// The sixteen purchases cost 1 + 2 + ... + 15 + 15 = 135 of the 200 coins.
TEST_F(LevellingTest, BoughtLevelsCostOneCoinMoreEachTimeUpToFifteen) {
    start(1, [](Store& s) { s.setInt("youxibi", 200); });
    LuoJi& l = luoji();
    int32_t coins = 200;
    float bought = 0;
    for (int32_t price : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}) {
        EXPECT_EQ(l.goumaidengjihuafei, price);
        l.xianyoujingyanzhi = bought;
        call("GoumaiDengji");
        coins -= price;
        bought += 1;
        EXPECT_EQ(l.youxibi, coins);
        EXPECT_EQ(experience(), bought);
    }
    // Not saved by itself: the store keeps what the last save moment wrote.
    EXPECT_EQ(store.entries().count("xianyoujingyanzhi"), 0u);
    // One coin short of the highest price, so nothing may be taken. The message list must hold
    // this one refusal alone, which also shows that the purchases above raised none.
    l.youxibi = 14;
    call("GoumaiDengji");
    EXPECT_EQ(messages(), (std::vector<std::string>{"游戏币不够！"}));
    EXPECT_EQ(l.youxibi, 14);
    EXPECT_EQ(l.goumaidengjihuafei, 15);
}

TEST_F(LevellingTest, ALevelGivenOutrightMayLeaveTheExperienceOwing) {
    start(1);
    LuoJi& l = luoji();
    call("DengjiJiajian");
    EXPECT_EQ(l.zhujidengji, 1);
    // The level takes its full 1.0 even from an empty account, 0 - 1 = -1, where JingYan would
    // have refused.
    EXPECT_EQ(experience(), -1.0f);
    EXPECT_EQ(store.getInt("zhujidengji", -1), 1);
    EXPECT_FALSE(shown("guaiwushengjimianban"));
    // A purchase from the next offer clears the debt.
    queue({1, 2, 3});
    l.SuiJishu();
    call("Xueliang");
    EXPECT_EQ(experience(), 0.0f);
}

TEST_F(LevellingTest, ThePurchaseCountCyclesThroughItsFourSteps) {
    start(1);
    LuoJi& l = luoji();
    // Starts from 1 and goes one press beyond the full circle, to show that 1000 leads back to 1
    // and on to 10.
    for (int32_t next : {10, 100, 1000, 1, 10}) {
        call("ShengjiCishu");
        EXPECT_EQ(l.shengjicishu, next);
    }
    // A count outside the four steps has no successor and stays as it is.
    l.shengjicishu = 7;
    call("ShengjiCishu");
    EXPECT_EQ(l.shengjicishu, 7);
}

}  // namespace
