/*
 * Presses the upgrade operations of LuoJi by name, as the game's controls would, and checks what
 * each press does to the level, the coins, the messages, the panel and the store. The tests share
 * one pattern: start() seeds the store before the run begins, call() makes the press, and the
 * fields of luoji() are compared with worked-out numbers. Prices are recomputed by a frame, so a
 * test that sets a level directly has to run frames(1) before the press. Tables drive the level
 * caps, the armour limit and the weapon booster, while single tests cover the coin count, the
 * purchase loop and the pause.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "SkillFixture.h"
#include "game/GameActions.h"

using namespace qm;
using qm::testing::allSkills;
using qm::testing::SkillInfo;
using qm::testing::SkillTest;

namespace {

class SkillUpgradeTest : public SkillTest {
  protected:
    // The skill panel open, as a pick finds it.
    void openPanel() {
        // The frame after the call lets the prices catch up with the levels, so a test can read a
        // price as soon as the panel is open.
        luoji().ShengjiMianban();
        frames(1);
    }
};

// One skill by the name of its operation, the highest level it may be pressed to, and the exact
// text of the refusal at that level.
struct CapCase {
    const char* op;
    int32_t cap;
    const char* message;
};
class CapTest : public SkillUpgradeTest, public ::testing::WithParamInterface<CapCase> {};

// One level short of the cap a press buys, at the cap it is refused with the skill's own
// message and changes nothing.
TEST_P(CapTest, EverySkillStopsAtItsCapWithItsMessage) {
    const CapCase& c = GetParam();
    const SkillInfo& s = qm::testing::skill(c.op);
    start(1, [&](Store& st) { st.setInt("youxibi", 1000); });
    LuoJi& l = luoji();
    l.guanka = 200;  // armour's stage cap out of the way (past what a run reaches)
    // The level is written straight into the field, past the store, so the next frame has to run
    // before the price matches it.
    l.*s.level = c.cap - 1;
    frames(1);
    // The price is the level itself, held at 100. A cap of 100 starts at level 99 and leaves 1000
    // - 99 = 901 coins, while a cap of 500 starts at 499 and leaves 1000 - 100 = 900.
    int32_t coins = 1000 - std::min(c.cap - 1, 100);
    openPanel();
    // With "true" the press also closes the panel, which sets isgongji again and writes the store.
    // The press without it further down leaves the panel open.
    ASSERT_EQ(call(c.op, "true"), "");
    EXPECT_EQ(l.*s.level, c.cap);
    EXPECT_EQ(l.youxibi, coins);
    EXPECT_FALSE(shown("guaiwushengjimianban"));
    EXPECT_TRUE(l.isgongji);
    EXPECT_EQ(store.getInt(s.key, -1), c.cap);  // the close saves
    EXPECT_TRUE(messages().empty());

    frames(1);
    openPanel();
    ASSERT_EQ(call(c.op), "");  // the argument may be left out
    EXPECT_EQ(messages(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(l.*s.level, c.cap);
    EXPECT_EQ(l.youxibi, coins);
    EXPECT_TRUE(shown("guaiwushengjimianban"));
    EXPECT_FALSE(l.isgongji);
}

INSTANTIATE_TEST_SUITE_P(
    Skills, CapTest,
    ::testing::Values(
        CapCase{"Xueliang", 500, "最高500级了！"}, CapCase{"Huifuliang", 500, "最高500级了！"},
        CapCase{"HuJia", 500, "最高500级了！"}, CapCase{"FanShang", 100, "最高100级了！"},
        CapCase{"ZhuiZong", 500, "最高500级了！"}, CapCase{"Liliang", 200, "最高200级了！"},
        CapCase{"Jiqiang", 500, "最高500级了！"}, CapCase{"Xuedun", 200, "最高200级了！"},
        CapCase{"Moli", 500, "最高500级了！"}, CapCase{"Zhili", 500, "最高500级了！"},
        CapCase{"Zhihui", 200, "最高200级了！"}, CapCase{"Xiqumofa", 200, "最高200级了！"},
        CapCase{"ShihuaPifu", 500, "最高500级了！"}, CapCase{"Huoyantan", 500, "最高500级了！"},
        CapCase{"Bingzhuitan", 500, "最高500级了！"}),
    [](const ::testing::TestParamInfo<CapCase>& tp) { return std::string(tp.param.op); });

// A starting stage and armour level, with the message the press should give.
struct ArmourCase {
    int32_t stage, level;
    const char* message;  // "" when the press buys
};
class ArmourTest : public SkillUpgradeTest, public ::testing::WithParamInterface<ArmourCase> {};

// The limit is three times the stage: at stage 4 a press at level 11 reaches 12, and a press at 12
// is refused. Level 500 at stage 4 breaks both limits and must show the general cap's message, so
// that check has to come first.
TEST_P(ArmourTest, ArmourStaysWithinThreeLevelsAStage) {
    const ArmourCase& c = GetParam();
    start(1, [&](Store& s) {
        s.setInt("guanka", c.stage);
        s.setInt("hujiadengji", c.level);
        s.setInt("youxibi", 1000);
    });
    call("HuJia");
    // An empty message in the table stands for a purchase, which then expects one more level and
    // no message at all.
    bool bought = *c.message == '\0';
    EXPECT_EQ(luoji().hujiadengji, bought ? c.level + 1 : c.level);
    EXPECT_EQ(messages(),
              bought ? std::vector<std::string>{} : std::vector<std::string>{c.message});
}

INSTANTIATE_TEST_SUITE_P(Stages, ArmourTest,
                         ::testing::Values(ArmourCase{4, 11, ""},
                                           ArmourCase{4, 12, "不能大于关卡x3！"},
                                           ArmourCase{4, 500, "最高500级了！"},
                                           ArmourCase{100, 299, ""},
                                           ArmourCase{100, 300, "不能大于关卡x3！"}));

// Level 57 costs 57 and there are 56 coins, so the press is a single coin short. Nothing is bought
// and nothing is taken.
TEST_F(SkillUpgradeTest, APressShortOfTheCoinsIsRefusedAndLeavesThePanelOpen) {
    start(1, [](Store& s) {
        s.setInt("liliangdengji", 57);
        s.setInt("youxibi", 56);
    });
    openPanel();
    EXPECT_EQ(luoji().lilianghuafei, 57);
    call("Liliang");
    EXPECT_EQ(messages(), (std::vector<std::string>{"游戏币不够！"}));
    EXPECT_EQ(luoji().liliangdengji, 57);
    EXPECT_EQ(luoji().youxibi, 56);
    EXPECT_TRUE(shown("guaiwushengjimianban"));
}

TEST_F(SkillUpgradeTest, ARunOutOfCoinsKeepsTheLevelsPaidForAndStillCloses) {
    start(1, [](Store& s) {
        s.setInt("zhuizongdengji", 10);
        s.setInt("youxibi", 35);
    });
    LuoJi& l = luoji();
    // One press of the count moves it to 10 levels a purchase.
    call("ShengjiCishu");
    ASSERT_EQ(l.shengjicishu, 10);
    openPanel();
    EXPECT_EQ(l.zhuizonghuafei, 10);
    call("ZhuiZong", "true");
    // Each level costs 10, so 35 coins pay for three: 10 becomes 13 and 5 coins stay. The fourth
    // level fails, yet the panel still closes and the close saves the partial result.
    EXPECT_EQ(l.zhuizongdengji, 13);
    EXPECT_EQ(l.youxibi, 5);
    EXPECT_EQ(messages(), (std::vector<std::string>{"金币不够了！"}));
    EXPECT_FALSE(shown("guaiwushengjimianban"));
    EXPECT_EQ(store.getInt("zhuizongdengji", -1), 13);
    EXPECT_EQ(store.getInt("youxibi", -1), 5);
}

TEST_F(SkillUpgradeTest, CheapLevelsBuyTheWholeCountAndACapCanBeOvershot) {
    start(1, [](Store& s) {
        s.setInt("molidengji", 5);
        s.setInt("xueliangdengji", 499);
        s.setInt("youxibi", 1000);
    });
    LuoJi& l = luoji();
    // Three presses bring the count to 1000, and two more further down bring it to 10, so the
    // count goes round instead of stopping at its highest value.
    for (int i = 0; i < 3; ++i) call("ShengjiCishu");
    ASSERT_EQ(l.shengjicishu, 1000);
    call("Moli");
    EXPECT_EQ(l.molidengji, 1005);  // levels 0 to 9 are free, and the price holds for the press
    EXPECT_EQ(l.youxibi, 1000);

    call("ShengjiCishu");
    call("ShengjiCishu");
    ASSERT_EQ(l.shengjicishu, 10);
    call("Xueliang");
    // The cap is compared with the level before the purchase only. At 499 the press is allowed and
    // buys all ten levels at 100 each, which takes exactly 1000 coins and ends at 509.
    EXPECT_EQ(l.xueliangdengji, 509);
    EXPECT_EQ(l.youxibi, 0);
    frames(1);
    // New coins make sure that the next press is refused because of the cap and not for want of
    // money.
    l.youxibi = 1000;
    call("Xueliang");
    EXPECT_EQ(l.xueliangdengji, 509);
    EXPECT_EQ(messages(), (std::vector<std::string>{"最高500级了！"}));
}

TEST_F(SkillUpgradeTest, ThePurchaseLoopPaysOneFixedPricePerLevel) {
    start(1, [](Store& s) { s.setInt("youxibi", 35); });
    LuoJi& l = luoji();
    // Arguments are level, count and price. From level 4, 35 coins at 10 each buy three of the ten
    // levels, so the result is 7 and 5 coins stay.
    EXPECT_EQ(l.TafangShengji(4, 10, 10), 7);
    EXPECT_EQ(l.youxibi, 5);
    EXPECT_EQ(messages(), (std::vector<std::string>{"金币不够了！"}));
    // A count of zero gives the level back unchanged, and a price of zero gives the whole count.
    // Neither takes coins or adds a message.
    EXPECT_EQ(l.TafangShengji(0, 0, 1), 0);
    EXPECT_EQ(l.TafangShengji(0, 3, 0), 3);
    EXPECT_EQ(l.youxibi, 5);
    EXPECT_EQ(messages().size(), 1u);
    // Five levels at 1 coin use up exactly the 5 coins left, so 2 becomes 7. The operation reports
    // its result through the log, since call() returns only an error text.
    ASSERT_EQ(call("TafangShengji", "2 5 1"), "");
    EXPECT_TRUE(log().contains("TafangShengji: 7"));
    EXPECT_EQ(call("TafangShengji", "2 5"), "expects a level, a count and a price");
}

// The levels sit on the edges of the price rule: free up to 9, the level itself from 10 to 100,
// and 100 from there on.
TEST_F(SkillUpgradeTest, EverySkillsPriceFollowsItsLevel) {
    start(1);
    LuoJi& l = luoji();
    for (auto [level, price] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 0}, {9, 0}, {10, 10}, {57, 57}, {99, 99}, {100, 100}, {480, 100}}) {
        for (const SkillInfo& s : allSkills()) l.*s.level = level;
        frames(1);
        for (const SkillInfo& s : allSkills()) EXPECT_EQ(l.*s.price, price) << s.op << " " << level;
    }
}

// The four levels before and after one press of the booster, in the same order in both arrays,
// with the coins and messages expected.
struct BoosterCase {
    const char* name;
    std::array<int32_t, 4> before;  // machine gun, knife, fireball, ice spike
    std::array<int32_t, 4> after;
    int32_t coins, coinsAfter;
    std::vector<std::string> messages;
};
class BoosterTest : public SkillUpgradeTest, public ::testing::WithParamInterface<BoosterCase> {};

// Every weapon at level 50 or more pays its own price. In AllFour that is 50 + 60 + 100 + 99 =
// 309, so 500 coins become 191. In CoinsForOneOnly the gun takes 100 of 150 coins and the ice
// spike, also at 100, is refused, so the gun has to be served first.
TEST_P(BoosterTest, TheBoosterUpgradesEveryWeaponAtFiftyOrMore) {
    const BoosterCase& c = GetParam();
    start(1, [&](Store& s) {
        s.setInt("jiqiangdengji", c.before[0]);
        s.setInt("zhuizongdengji", c.before[1]);
        s.setInt("huoyantandengji", c.before[2]);
        s.setInt("bingzhuitandengji", c.before[3]);
        s.setInt("youxibi", c.coins);
    });
    LuoJi& l = luoji();
    call("Goumaiwuqi");
    EXPECT_EQ((std::array<int32_t, 4>{l.jiqiangdengji, l.zhuizongdengji, l.huoyantandengji,
                                      l.bingzhuitandengji}),
              c.after);
    EXPECT_EQ(l.youxibi, c.coinsAfter);
    EXPECT_EQ(messages(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Weapons, BoosterTest,
    ::testing::Values(
        BoosterCase{"NoneAtFifty", {49, 0, 0, 0}, {49, 0, 0, 0}, 500, 500, {"攻击武器50级开放"}},
        BoosterCase{"TheGunAtFifty", {50, 3, 0, 0}, {51, 3, 0, 0}, 500, 450, {}},
        BoosterCase{"AllFour", {50, 60, 120, 99}, {51, 61, 121, 100}, 500, 191, {}},
        BoosterCase{
            "CoinsForOneOnly", {120, 0, 0, 120}, {121, 0, 0, 120}, 150, 50, {"游戏币不够！"}}),
    [](const ::testing::TestParamInfo<BoosterCase>& tp) { return std::string(tp.param.name); });

// The booster sits on the tech page, which holds the battle paused: buying from it must
// leave the pause to the page, so closing the page sets the battle running again.
TEST_F(SkillUpgradeTest, TheBoosterLeavesTheTechPageInChargeOfThePause) {
    start(1, [](Store& s) {
        s.setInt("jiqiangdengji", 50);
        s.setInt("youxibi", 500);
        s.setInt("isgoumaiwuqi", 1);
    });
    // The same operation opens the page here and closes it at the end of the test.
    ASSERT_EQ(gameActions().call("KeJi.KejiYemian"), "");
    frames(1);
    ASSERT_FALSE(luoji().isgongji);
    ASSERT_TRUE(shown("Goumaiwuqi"));
    auto* button = object("Goumaiwuqi").getComponent<Button>();
    // The click goes through the scene at the button's centre, so the test covers the button's
    // wiring as well as the purchase.
    ASSERT_TRUE(ui::clickAt(scene(), button->screenRect().center()));
    EXPECT_EQ(luoji().jiqiangdengji, 51);
    EXPECT_EQ(store.getInt("jiqiangdengji", -1), 51);
    // A frame has to pass before isgongji is looked at, so that a pause lifted by the purchase or
    // by the update after it would show.
    frames(1);
    EXPECT_FALSE(luoji().isgongji);
    ASSERT_EQ(gameActions().call("KeJi.KejiYemian"), "");
    frames(1);
    EXPECT_TRUE(luoji().isgongji);
    EXPECT_FALSE(shown("kejiyemianwuti"));
}

}  // namespace
