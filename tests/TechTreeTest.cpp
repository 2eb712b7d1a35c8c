/*
 * Exercises the tech page of the game: buying techs with points, the reset, the pause the page
 * causes, its texts, its weapon panel and the hero buying that one tech switches on. Each test
 * loads the game through the fixture, runs frames, acts by calling an action or pressing a
 * control, then compares live fields with the store, the messages and the log. Values put in the
 * store must be there before load(), while values written straight into fields come after it and
 * are lost on the next load unless an action saves them. Parameterised suites run one body over
 * several techs, weapons or conditions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EconomyFixture.h"
#include "game/GameActions.h"

using namespace qm;
using qm::testing::EconomyTest;

namespace {

class TechTreeTest : public EconomyTest {
  protected:
    // Writes the live fields only, not the store, so a test can tell what an action saved from
    // what it merely found in memory.
    void points(int32_t total, int32_t available) {
        keji().zongkejidian = total;
        keji().xianyoukejidian = available;
    }
    // Runs the action by name without opening the page first, so the purchase rules are tested
    // apart from the controls; ThePageTogglesThePauseAndSaysSo goes through press() instead.
    std::string call(const std::string& action) { return gameActions().call("KeJi." + action); }
};

// The pointer to member lets one test body read a different level field for each tech; key is the
// name the same level is stored under.
struct LevelledTech {
    const char* action;
    int32_t KeJi::*level;
    const char* key;
};
class LevelledTechTest : public TechTreeTest, public ::testing::WithParamInterface<LevelledTech> {};

TEST_P(LevelledTechTest, EachLevelCostsTheCurrentLevelInPointsAndIsStoredAtOnce) {
    load();
    frames(1);
    const LevelledTech& t = GetParam();
    ASSERT_EQ(keji().*t.level, 1);
    ASSERT_EQ(call(t.action), "");  // no points: nothing, and no word about it
    EXPECT_EQ(keji().*t.level, 1);
    // A refused purchase must not write the level, not even the unchanged 1.
    EXPECT_FALSE(store.hasKey(t.key));

    points(10, 10);
    // Two calls more than the points can pay for: the first four buy, the last two find 0 points
    // and must change nothing.
    for (int i = 0; i < 6; ++i) call(t.action);
    // 1 + 2 + 3 + 4 points bought levels 2 to 5; level 6 would cost 5 more.
    EXPECT_EQ(keji().*t.level, 5);
    EXPECT_EQ(keji().xianyoukejidian, 0);
    // Spending lowers only the available points. The total has to stay whole because the reset
    // hands it back.
    EXPECT_EQ(keji().zongkejidian, 10);
    // The fallback of -1 tells a missing key from a stored value, which matters most for the 0
    // points on the next line.
    EXPECT_EQ(store.getInt(t.key, -1), 5);
    EXPECT_EQ(store.getInt("xianyoukejidian", -1), 0);
    EXPECT_TRUE(messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Techs, LevelledTechTest,
    ::testing::Values(LevelledTech{"ShengjiKeji01", &KeJi::kejijinbidengji, "kejijinbidengji"},
                      LevelledTech{"ShengjiKeji02", &KeJi::kejizongxuedengji, "kejizongxuedengji"},
                      LevelledTech{"ShengjiKeji03", &KeJi::kejizongmodengji, "kejizongmodengji"},
                      LevelledTech{"ShengjiKeji04", &KeJi::kejihuixuedengji, "kejihuixuedengji"},
                      LevelledTech{"ShengjiKeji05", &KeJi::kejihuimodengji, "kejihuimodengji"},
                      LevelledTech{"ShengjiKeji06", &KeJi::kejiguoguanjinbidengji,
                                   "kejiguoguanjinbidengji"}));

// A tech without levels: owned goes from 0 to 1 once, at a fixed price. Unlike the levelled techs,
// a refusal here gives the player a message.
struct SwitchTech {
    const char* action;
    int32_t KeJi::*owned;
    int32_t price;
};
class SwitchTechTest : public TechTreeTest, public ::testing::WithParamInterface<SwitchTech> {};

TEST_P(SwitchTechTest, AOneOffTechNeedsItsPriceAndIsBoughtOnce) {
    load();
    frames(1);
    const SwitchTech& t = GetParam();
    // One point short of the price, to pin the boundary; the next purchase has exactly the price
    // and must succeed with 0 left.
    points(50, t.price - 1);
    call(t.action);
    EXPECT_EQ(messages(), std::vector<std::string>{"现有科技点不够!"});
    EXPECT_EQ(keji().*t.owned, 0);
    EXPECT_EQ(keji().xianyoukejidian, t.price - 1);

    // Messages pile up in the log, so without this the earlier refusal would still be there when
    // the purchase is checked for silence.
    log().clear();
    points(50, t.price);
    call(t.action);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(keji().*t.owned, 1);
    EXPECT_EQ(keji().xianyoukejidian, 0);

    // Plenty of points this time, so the refusal can only come from the tech being owned already,
    // and nothing may be charged.
    points(50, 100);
    call(t.action);
    EXPECT_EQ(messages(), std::vector<std::string>{"该功能已经生效了!"});
    EXPECT_EQ(keji().xianyoukejidian, 100);

    session.load();  // bought for good
    frames(1);
    EXPECT_EQ(keji().*t.owned, 1);
    // The 100 points were set on the field alone and the refused call did not save them, so the
    // load brings back the 0 left by the purchase.
    EXPECT_EQ(keji().xianyoukejidian, 0);
}

INSTANTIATE_TEST_SUITE_P(Techs, SwitchTechTest,
                         ::testing::Values(SwitchTech{"ShengjiKeji07", &KeJi::iszidongmaiguai, 10},
                                           SwitchTech{"ShengjiKeji08", &KeJi::isgoumaiwuqi, 20}));

TEST_F(TechTreeTest, TheResetGivesBackEveryPointEverEarned) {
    load();
    frames(1);
    points(40, 40);
    for (const char* action : {"ShengjiKeji01", "ShengjiKeji01", "ShengjiKeji04", "ShengjiKeji07"})
        call(action);
    // Raising only the total makes it differ from what was spent plus what is left. Available is
    // 26 and 14 were spent, so refunding the purchases would give 40; the reset must give 45,
    // which shows it copies the total.
    keji().zongkejidian = 45;  // five more came in unspent
    ASSERT_EQ(keji().xianyoukejidian, 40 - 1 - 2 - 1 - 10);
    ASSERT_EQ(call("Chongzhi"), "");
    for (int32_t KeJi::*level :
         {&KeJi::kejijinbidengji, &KeJi::kejizongxuedengji, &KeJi::kejizongmodengji,
          &KeJi::kejihuixuedengji, &KeJi::kejihuimodengji, &KeJi::kejiguoguanjinbidengji})
        EXPECT_EQ(keji().*level, 1);
    EXPECT_EQ(keji().iszidongmaiguai, 0);
    EXPECT_EQ(keji().isgoumaiwuqi, 0);
    EXPECT_EQ(keji().xianyoukejidian, 45);
    EXPECT_EQ(keji().zongkejidian, 45);
    // Loading again shows that the reset itself was saved and did not just change the fields.
    session.load();
    frames(1);
    EXPECT_EQ(keji().kejijinbidengji, 1);
    EXPECT_EQ(keji().xianyoukejidian, 45);
}

TEST_F(TechTreeTest, PurchasesSurviveTheRestart) {
    confirmedRun();
    load();
    frames(1);
    // Tech 06 takes 1 point for level 2 and tech 07 takes 10, which leaves the 1 point expected
    // after the restart.
    points(12, 12);
    call("ShengjiKeji06");
    call("ShengjiKeji07");
    ASSERT_EQ(gameActions().call("LuoJi.ChongxinKaishi"), "");
    session.settle();
    frames(1);
    EXPECT_EQ(keji().kejiguoguanjinbidengji, 2);
    // Derived from the level: level 2 gives 300, as 100 times level plus one. The page texts test
    // has level 5 giving 600 by the same sum.
    EXPECT_EQ(keji().kejiguoguanjinbi, 300);
    EXPECT_EQ(keji().iszidongmaiguai, 1);
    EXPECT_EQ(keji().xianyoukejidian, 1);
    EXPECT_EQ(luoji().guanka, 1);
}

TEST_F(TechTreeTest, ThePageTogglesThePauseAndSaysSo) {
    confirmedRun();
    load();
    frames(1);
    // The page toggles the pause, so the battle must be running here or both halves of the test
    // would mean nothing.
    ASSERT_TRUE(luoji().isgongji);
    ASSERT_EQ(press("KejiYemian"), "");
    EXPECT_FALSE(luoji().isgongji);
    EXPECT_TRUE(shown("kejiyemianwuti"));
    EXPECT_TRUE(log().contains("isgongji=False"));
    // No points were given, so this shows only that the controls can be pressed while the page is
    // open, not that they buy.
    for (const char* control : {"ShengjiKeji01", "ShengjiKeji07", "ShengjiKeji08", "Chongzhi"})
        EXPECT_EQ(press(control), "") << control;
    ASSERT_EQ(press("KejiYemian"), "");
    EXPECT_TRUE(luoji().isgongji);
    EXPECT_FALSE(shown("kejiyemianwuti"));
    EXPECT_TRUE(log().contains("isgongji=True"));
}

// Opened over the skill offer, the page keeps the battle paused behind both panels, and
// closing it leaves the offer's pause in place until the offer itself closes.
TEST_F(TechTreeTest, ThePageOverTheSkillOfferKeepsTheBattlePaused) {
    confirmedRun();
    store.setFloat("xianyoujingyanzhi", 1.5f);
    load();
    frames(1);
    holdStage();
    ASSERT_EQ(press("JingYan"), "");
    ASSERT_TRUE(shown("guaiwushengjimianban"));
    ASSERT_FALSE(luoji().isgongji);

    ASSERT_EQ(press("KejiYemian"), "");
    EXPECT_TRUE(shown("kejiyemianwuti"));
    // The battle was paused before the page opened, so simply flipping the flag would have started
    // it again here.
    EXPECT_FALSE(luoji().isgongji);
    EXPECT_TRUE(log().contains("isgongji=False"));
    float timer = luoji().tongjitime;
    int enemiesBefore = enemies();
    seconds(5);
    // Exact equality is intended: a paused timer must not move at all in five seconds.
    EXPECT_EQ(luoji().tongjitime, timer);
    EXPECT_EQ(enemies(), enemiesBefore);

    ASSERT_EQ(press("KejiYemian"), "");
    EXPECT_FALSE(shown("kejiyemianwuti"));
    EXPECT_FALSE(luoji().isgongji);
    seconds(1);
    EXPECT_EQ(luoji().tongjitime, timer);

    ASSERT_EQ(press("FanhuiBT"), "");
    EXPECT_TRUE(luoji().isgongji);
    seconds(1);
    EXPECT_GT(luoji().tongjitime, timer);
}

TEST_F(TechTreeTest, ThePageTextsFollowTheLevelsFromTheNextFrame) {
    store.setInt("zongkejidian", 30);
    store.setInt("xianyoukejidian", 12);
    store.setInt("kejijinbidengji", 2);
    store.setInt("kejizongxuedengji", 3);
    store.setInt("kejihuixuedengji", 4);
    store.setInt("kejiguoguanjinbidengji", 5);
    load();
    frames(1);  // the first frame writes the texts before the values exist
    // The price already follows the stored level 2, but the amount per second is still 0 until the
    // next frame.
    EXPECT_EQ(label(keji().keji01), "1.每秒增加0金币\n升级需要科技点2");
    frames(1);
    KeJi& k = keji();
    // Techs 03 and 05 have no stored level and start at 1. Each price equals the level, and each
    // amount equals a unit times level plus one: 50 x 3 = 150, 20 x 4 = 80, 0.5 x 5 = 2.5. The
    // fuji labels repeat the effect without the price.
    std::vector<std::pair<Ref<Label>, std::string>> expected = {
        {k.zongkejitxt, "共获得30科技点\n剩余12科技点"},
        {k.keji01, "1.每秒增加150金币\n升级需要科技点2"},
        {k.fuji01, "1.每秒增加150金币"},
        {k.keji02, "2.每秒增加80血量上限\n升级需要科技点3"},
        {k.fuji02, "2.每秒增加80血量上限"},
        {k.keji03, "3.每秒增加40魔法上限\n升级需要科技点1"},
        {k.fuji03, "3.每秒增加40魔法上限"},
        {k.keji04, "4.每秒恢复2.5%血量\n升级需要科技点4"},
        {k.fuji04, "4.每秒恢复2.5%血量"},
        {k.keji05, "5.每秒恢复1.0%魔法\n升级需要科技点1"},
        {k.fuji05, "5.每秒恢复1.0%魔法"},
        {k.keji06, "6.过关增加600乘以关卡的金币,升级需要科技点5"},
    };
    for (auto& [l, text] : expected) EXPECT_EQ(label(l), text);
}

struct WeaponPanelCase {
    int32_t owned;
    std::vector<int32_t> levels;  // machine gun, knife, fireball, ice spike
    bool shown;
    std::string text;
};
class WeaponPanelTest : public TechTreeTest,
                        public ::testing::WithParamInterface<WeaponPanelCase> {};

// The tech must be exactly 1, as 2 behaves like 0. Of the levelled weapons the last in order is
// named, not the highest: with levels 3, 51, 7 and 2 the text is the ice spike at level 2.
TEST_P(WeaponPanelTest, TheWeaponPanelShowsWithTheTechAndALevelledWeapon) {
    const WeaponPanelCase& c = GetParam();
    load();
    frames(1);
    keji().isgoumaiwuqi = c.owned;
    // A marker: if it is still there after the frame, the label was not written at all.
    keji().keji08txt->text = "before";
    LuoJi& l = luoji();
    l.jiqiangdengji = c.levels[0];
    l.zhuizongdengji = c.levels[1];
    l.huoyantandengji = c.levels[2];
    l.bingzhuitandengji = c.levels[3];
    frames(1);
    EXPECT_EQ(shown("keyigoumaiwuqiwuti"), false);  // the page itself is closed
    // activeSelf() is the panel's own switch, which can be on while the closed page hides it from
    // shown().
    EXPECT_EQ(keji().keyigoumaiwuqiwuti->activeSelf(), c.shown);
    EXPECT_EQ(label(keji().keji08txt), c.text);
}

INSTANTIATE_TEST_SUITE_P(States, WeaponPanelTest,
                         ::testing::Values(WeaponPanelCase{0, {60, 0, 0, 0}, false, "before"},
                                           WeaponPanelCase{
                                               1, {0, 0, 0, 0}, false, "武器50级\n才能用"},
                                           WeaponPanelCase{1, {3, 0, 0, 0}, true, "机枪\n等级3"},
                                           WeaponPanelCase{1, {3, 0, 7, 0}, true, "火焰弹\n等级7"},
                                           WeaponPanelCase{1, {3, 51, 7, 2}, true, "冰锥弹\n等级2"},
                                           WeaponPanelCase{2, {3, 0, 0, 0}, false, "before"}));

TEST_F(TechTreeTest, AnOpenPageShowsTheWeaponPanelWithItsButton) {
    confirmedRun();
    load();
    frames(1);
    keji().isgoumaiwuqi = 1;
    luoji().jiqiangdengji = 50;
    keji().KejiYemian();
    // The panel and its text are brought up to date by a frame, not by opening the page.
    frames(1);
    EXPECT_TRUE(shown("keyigoumaiwuqiwuti"));
    EXPECT_TRUE(shown("keji08txt"));
    GameObject* buy = scene().findIncludingHidden("Goumaiwuqi");
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(ui::whyNotPressable(scene(), *buy->getComponent<Button>()), "");
}

struct HeroBuyingCase {
    const char* name;
    std::function<void(Store&)> change;
    bool buys;
};
class HeroBuyingTest : public TechTreeTest, public ::testing::WithParamInterface<HeroBuyingCase> {};

TEST_P(HeroBuyingTest, AutomaticHeroBuyingWaitsForAllItsConditions) {
    confirmedRun();
    store.setInt("iszidongmaiguai", 1);
    store.setInt("youxibi", 5);
    store.setInt("maiguaihuafei", 5);
    // Applied after the settings that allow a purchase, so each case spoils just one condition.
    GetParam().change(store);
    load();
    seconds(2.4);
    EXPECT_EQ(heroes(), 1);  // never in the first 2.5 s
    // Brings the time to 2.6 s, just past the 2.5 s mark.
    seconds(0.2);
    EXPECT_EQ(heroes(), GetParam().buys ? 2 : 1);
    // The hero costs the 5 coins held, leaving 0; otherwise the coins stay as stored, 4 in the
    // short case.
    EXPECT_EQ(luoji().youxibi, GetParam().buys ? 0 : store.getInt("youxibi", 0));
    EXPECT_EQ(keji().heroPurchaseDue(), false);  // nothing more to buy either way
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, HeroBuyingTest,
    ::testing::Values(
        HeroBuyingCase{"AllMet", [](Store&) {}, true},
        HeroBuyingCase{"NotOwned", [](Store& s) { s.setInt("iszidongmaiguai", 0); }, false},
        HeroBuyingCase{"Paused", [](Store& s) { s.setInt("quedingkaishi", 0); }, false},
        HeroBuyingCase{"ShortOfCoins", [](Store& s) { s.setInt("youxibi", 4); }, false}),
    [](const ::testing::TestParamInfo<HeroBuyingCase>& tp) { return std::string(tp.param.name); });

TEST_F(TechTreeTest, AutomaticHeroBuyingStopsAtTwoHeroes) {
    confirmedRun();
    store.setInt("iszidongmaiguai", 1);
    store.setInt("youxibi", 100);
    store.setInt("guaiwushuliang", 2);  // the launch adds the second hero at 2 s
    load();
    seconds(5);
    EXPECT_EQ(heroes(), 2);
    // Untouched coins prove that the second hero came from the launch and not from a purchase.
    EXPECT_EQ(luoji().youxibi, 100);
}

TEST_F(TechTreeTest, TheTimerSinceCreationRunsPausedAndWrapsAtTenThousand) {
    load();  // paused on the setup screen
    seconds(1.0);
    EXPECT_NEAR(keji().tishitime, 1.0f, 0.02f);
    keji().tishitime = 9999.99f;
    frames(1);
    // The wrap sets the timer to 100, not to 0, and the value is assigned, hence the exact
    // comparison.
    EXPECT_EQ(keji().tishitime, 100.0f);
}

}  // namespace
