/*
 * Exercises the offer of three skill cards from the draw to the purchase. Tests queue values in
 * the random source, and SuiJishu turns them into three numbers, lays out the matching cards,
 * raises their flags, opens the panel and pauses the fighting. From there a card click, a re-roll,
 * a paid or free select-all, or the close button carries on. The flags decide what a select-all
 * tries to buy, and a lock timer restarted by each layout holds clicks back for a second. Coins,
 * experience and levels are checked in the fields and, where saving matters, in the store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessUtil.h"
#include "SkillFixture.h"
#include "platform/Ui.h"

using namespace qm;
using qm::testing::allSkills;
using qm::testing::SkillInfo;
using qm::testing::SkillTest;

namespace {

class SkillOfferTest : public SkillTest {
  protected:
    // Lays out an offer of the given numbers and lets the lock's second pass.
    void offer(std::initializer_list<double> numbers) {
        queue(numbers);
        luoji().SuiJishu();
        // This has to follow SuiJishu, which sets the timer back to 0. Putting it at its end and
        // running one frame lifts the lock without playing through a whole second.
        luoji().shengjisuotime = 1.0f;
        frames(1);
    }
    // A card that is not on offer stands exactly on the parking spot, so equal positions are the
    // test.
    bool parked(const std::string& card) { return at(card) == at("jinengzuobiaokong"); }
    // The click goes to a point on the screen, the middle of the button, and not straight to the
    // action, so the lock can hold it back. The result tells whether a button took the click, not
    // whether anything was bought.
    bool click(const std::string& card) {
        auto* button = object(card).getComponent<Button>();
        return ui::clickAt(scene(), button->screenRect().center());
    }
};

struct DrawCase {
    const char* name;
    int school;
    std::array<int32_t, 4> weapons;  // machine gun, knife, fireball, ice spike
    // The values are used in order. Draws repeat until three distinct numbers stand; if one of
    // them is 7, one more value of 7 or 8 is drawn to settle which weapon is shown. So 2, 7, 4, 8
    // becomes 2, 8, 4: the last value replaces the 7 in its own place.
    std::vector<double> draws;
    std::array<int32_t, 3> numbers;
    std::vector<std::string> cards;
};

class DrawTest : public SkillOfferTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTest, ThreeDistinctSkillsOfTheSchoolAreLaidOutAndFlagged) {
    const DrawCase& c = GetParam();
    start(c.school);
    LuoJi& l = luoji();
    l.jiqiangdengji = c.weapons[0];
    l.zhuizongdengji = c.weapons[1];
    l.huoyantandengji = c.weapons[2];
    l.bingzhuitandengji = c.weapons[3];
    // With every flag up beforehand, the comparison below also proves that the draw lowers those
    // of skills it did not pick.
    for (const SkillInfo& s : allSkills()) l.*s.flag = true;  // a stale offer
    // A value other than 0 makes the reset visible at the end of the test.
    l.shengjisuotime = 5;
    for (double d : c.draws) session.random().queue(d);
    l.SuiJishu();

    // An empty queue proves that the draw took exactly the listed values, including the weapon
    // toss that is still made when a learned weapon overrules it.
    EXPECT_EQ(session.random().queued(), 0u);
    EXPECT_EQ((std::array<int32_t, 3>{l.jineng1, l.jineng2, l.jineng3}), c.numbers);
    EXPECT_EQ(slots(), c.cards);
    std::set<std::string> expected;
    for (const std::string& card : c.cards)
        for (const SkillInfo& s : allSkills())
            if (card == s.card) expected.insert(s.op);
    EXPECT_EQ(raisedFlags(), expected);
    for (const SkillInfo& s : allSkills())
        EXPECT_EQ(parked(s.card), !expected.count(s.op)) << s.card;
    EXPECT_TRUE(shown("guaiwushengjimianban"));
    EXPECT_FALSE(l.isgongji);
    EXPECT_TRUE(l.suijishu.empty());
    EXPECT_EQ(l.shengjisuotime, 0.0f);
}

// In both schools 7 and 8 are the two weapons: gun and knife for school 1, fireball and ice spike
// for school 2. A learned weapon beats the toss, so with the gun at level 3 the draws 1, 7, 5, 8
// keep the 7. With gun and knife both learned, 8 wins even against a toss of 7. Number 4 gives the
// same card, jinengwuti4, in either school, while the other numbers lead to separate cards.
INSTANTIATE_TEST_SUITE_P(
    Offers, DrawTest,
    ::testing::Values(DrawCase{"RepeatsAreDrawnAgain",
                               1,
                               {0, 0, 0, 0},
                               {3, 3, 5, 3, 5, 1},
                               {3, 5, 1},
                               {"jinengwuti3", "jinengwuti5", "jinengwuti1"}},
                      DrawCase{"UnlearnedWeaponTossGivesTheKnife",
                               1,
                               {0, 0, 0, 0},
                               {2, 7, 4, 8},
                               {2, 8, 4},
                               {"jinengwuti2", "jinengwuti8", "jinengwuti4"}},
                      DrawCase{"UnlearnedWeaponTossGivesTheGun",
                               1,
                               {0, 0, 0, 0},
                               {7, 2, 4, 7},
                               {7, 2, 4},
                               {"jinengwuti7", "jinengwuti2", "jinengwuti4"}},
                      DrawCase{"ALearnedGunAlwaysComesBack",
                               1,
                               {3, 0, 0, 0},
                               {1, 7, 5, 8},
                               {1, 7, 5},
                               {"jinengwuti1", "jinengwuti7", "jinengwuti5"}},
                      DrawCase{"ALearnedKnifeAlwaysComesBack",
                               1,
                               {0, 1, 0, 0},
                               {1, 7, 5, 7},
                               {1, 8, 5},
                               {"jinengwuti1", "jinengwuti8", "jinengwuti5"}},
                      DrawCase{"BothWeaponsLearnedShowTheKnife",
                               1,
                               {3, 2, 0, 0},
                               {6, 3, 7, 7},
                               {6, 3, 8},
                               {"jinengwuti6", "jinengwuti3", "jinengwuti8"}},
                      DrawCase{"MagicReflectIsTheSharedCard",
                               2,
                               {0, 0, 0, 0},
                               {4, 7, 1, 8},
                               {4, 8, 1},
                               {"jinengwuti4", "jinengwuti07", "jinengwuti01"}},
                      DrawCase{"ALearnedFireballAlwaysComesBack",
                               2,
                               {0, 0, 2, 0},
                               {6, 5, 7, 8},
                               {6, 5, 7},
                               {"jinengwuti05", "jinengwuti04", "jinengwuti06"}},
                      DrawCase{"ALearnedIceSpikeAlwaysComesBack",
                               2,
                               {0, 0, 0, 1},
                               {7, 3, 2, 7},
                               {8, 3, 2},
                               {"jinengwuti07", "jinengwuti03", "jinengwuti02"}},
                      DrawCase{"PhysicalWeaponsDoNotSteerAMagicOffer",
                               2,
                               {5, 5, 0, 0},
                               {7, 3, 2, 8},
                               {8, 3, 2},
                               {"jinengwuti07", "jinengwuti03", "jinengwuti02"}}),
    [](const ::testing::TestParamInfo<DrawCase>& tp) { return std::string(tp.param.name); });

// Nothing is queued here, so the source makes its own values and the test checks rules instead of
// exact offers: three distinct numbers from 1 to 8, and not both weapons at once.
TEST_F(SkillOfferTest, SeededDrawsAreDistinctAndOfferOneWeaponOfTheSchool) {
    start(1);
    LuoJi& l = luoji();
    std::set<int32_t> weapons;
    for (int i = 0; i < 300; ++i) {
        l.SuiJishu();
        std::set<int32_t> n{l.jineng1, l.jineng2, l.jineng3};
        ASSERT_EQ(n.size(), 3u);
        EXPECT_GE(*n.begin(), 1);
        EXPECT_LE(*n.rbegin(), 8);
        EXPECT_FALSE(n.count(7) && n.count(8));
        for (int32_t w : {7, 8})
            if (n.count(w)) weapons.insert(w);
    }
    EXPECT_EQ(weapons, (std::set<int32_t>{7, 8}));  // a coin toss until one is learned

    // One level in the gun is enough to keep the knife, number 8, out of later offers.
    l.jiqiangdengji = 1;
    for (int i = 0; i < 100; ++i) {
        l.SuiJishu();
        EXPECT_NE(l.jineng1, 8);
        EXPECT_NE(l.jineng2, 8);
        EXPECT_NE(l.jineng3, 8);
    }
}

struct PlaceCase {
    int school;
    int32_t number;
    const char* card;  // "" when nothing is placed
    const char* op;
};
class PlaceTest : public SkillOfferTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTest, OnlyANumberOfTheSchoolPlacesItsCard) {
    start(GetParam().school);
    LuoJi& l = luoji();
    // Calls the placing step on its own with the middle slot, so no draw takes part and slots()[1]
    // is the place to look.
    l.PailieJineng(GetParam().number, l.jinengzuobiao2);
    EXPECT_EQ(slots()[1], GetParam().card);
    std::set<std::string> flags;
    if (*GetParam().op) flags.insert(GetParam().op);
    EXPECT_EQ(raisedFlags(), flags);
}

// Numbers outside 1 to 8 place nothing and raise no flag. Without a school, number 1 has no card,
// but 4 is shared and still works. Number 5 shows the split: Xuedun for school 1, Xiqumofa for
// school 2.
INSTANTIATE_TEST_SUITE_P(Numbers, PlaceTest,
                         ::testing::Values(PlaceCase{1, 0, "", ""}, PlaceCase{1, 9, "", ""},
                                           PlaceCase{2, -1, "", ""}, PlaceCase{0, 1, "", ""},
                                           PlaceCase{0, 4, "jinengwuti4", "FanShang"},
                                           PlaceCase{1, 5, "jinengwuti5", "Xuedun"},
                                           PlaceCase{2, 5, "jinengwuti04", "Xiqumofa"}));

TEST_F(SkillOfferTest, AnOfferWithoutASchoolStillOpensAndCloses) {
    start(0);
    offer({4, 1, 2});
    EXPECT_EQ(slots(), (std::vector<std::string>{"jinengwuti4", "", ""}));
    // Closing matters even for this nearly empty offer, because the fighting stays paused for as
    // long as the panel is open.
    call("FanhuiBT");
    EXPECT_FALSE(shown("guaiwushengjimianban"));
    EXPECT_TRUE(luoji().isgongji);
}

TEST_F(SkillOfferTest, APickBuysTheSkillClosesTheOfferAndSaves) {
    start(1);
    LuoJi& l = luoji();
    l.xianyoujingyanzhi = -0.5f;  // a level taken on credit
    offer({1, 2, 3});
    ASSERT_TRUE(click("jinengwuti2"));
    EXPECT_EQ(l.huifudengji, 1);
    EXPECT_FALSE(shown("guaiwushengjimianban"));
    EXPECT_TRUE(l.isgongji);
    for (const SkillInfo& s : allSkills()) EXPECT_TRUE(parked(s.card)) << s.card;
    // The flags outlive a single pick; the next draw or a select-all lowers them.
    EXPECT_EQ(raisedFlags(), (std::set<std::string>{"Xueliang", "Huifuliang", "HuJia"}));
    // A purchase lifts negative experience to 0, and the saved value already has the correction.
    // Closing without a purchase, tested further down, leaves the -0.5 as it is.
    EXPECT_EQ(l.xianyoujingyanzhi, 0.0f);
    EXPECT_EQ(store.getInt("huifudengji", -1), 1);
    EXPECT_EQ(store.getFloat("xianyoujingyanzhi", -1), 0.0f);
    EXPECT_EQ(l.shengjisuotime, 0.0f);
}

TEST_F(SkillOfferTest, ARefusedPickLeavesTheOfferOpen) {
    start(1, [](Store& s) { s.setInt("hujiadengji", 3); });  // stage 1 caps armour at 3
    offer({3, 1, 2});
    // The click lands on the card and so returns true; it is the purchase behind it that is
    // refused.
    ASSERT_TRUE(click("jinengwuti3"));
    EXPECT_EQ(messages(), (std::vector<std::string>{"不能大于关卡x3！"}));
    EXPECT_EQ(luoji().hujiadengji, 3);
    EXPECT_TRUE(shown("guaiwushengjimianban"));
    EXPECT_FALSE(luoji().isgongji);
    EXPECT_EQ(slots()[0], "jinengwuti3");
}

TEST_F(SkillOfferTest, ClosingWithoutAPickKeepsTheLevelTakenAndSaves) {
    start(1);
    LuoJi& l = luoji();
    l.xianyoujingyanzhi = -0.5f;
    offer({1, 2, 3});
    ASSERT_TRUE(click("FanhuiBT"));
    EXPECT_FALSE(shown("guaiwushengjimianban"));
    EXPECT_TRUE(l.isgongji);
    for (const SkillInfo& s : allSkills()) EXPECT_TRUE(parked(s.card)) << s.card;
    EXPECT_EQ(l.xianyoujingyanzhi, -0.5f);  // no floor without a purchase
    EXPECT_EQ(store.getFloat("xianyoujingyanzhi", 0), -0.5f);
    // Levels start at 0 and do not go below it, so a sum of 0 means that none of the three offered
    // skills was bought.
    EXPECT_EQ(l.xueliangdengji + l.huifudengji + l.hujiadengji, 0);
}

TEST_F(SkillOfferTest, TheCardsIgnoreClicksForASecondAfterEveryLayout) {
    start(1);
    LuoJi& l = luoji();
    // offer() is avoided here because it would skip the very lock under test.
    queue({1, 2, 3});
    l.SuiJishu();
    frames(1);
    // The result is ignored on purpose; what counts is that the level is still 0 after both early
    // clicks.
    click("jinengwuti1");
    seconds(0.9);
    click("jinengwuti1");
    EXPECT_EQ(l.xueliangdengji, 0);
    EXPECT_TRUE(shown("shengjisuo"));
    // One frame and 0.9 seconds come to about 0.92, still inside the lock. Another 0.2 brings the
    // total to about 1.12 and past its end.
    seconds(0.2);
    EXPECT_FALSE(shown("shengjisuo"));
    // A re-roll lays the cards out again, and locks them again.
    l.youxibi = 5;
    // The values must be waiting before the click, since the re-roll draws them. Number 1 is among
    // them so that the same card is on offer again and can be clicked.
    queue({1, 5, 6});
    ASSERT_TRUE(click("ShuaxinJinengbt"));
    frames(1);
    click("jinengwuti1");
    EXPECT_EQ(l.xueliangdengji, 0);
    seconds(1.1);
    ASSERT_TRUE(click("jinengwuti1"));
    EXPECT_EQ(l.xueliangdengji, 1);
}

TEST_F(SkillOfferTest, ReRollsCostOneCoinMoreEachTimeUpToTen) {
    start(1, [](Store& s) { s.setInt("youxibi", 100); });
    LuoJi& l = luoji();
    offer({1, 2, 3});
    int32_t coins = l.youxibi;
    // The price starts at 0, goes up by one with each re-roll and stops at 10. The twelve re-rolls
    // cost 55 + 10 = 65 coins, which the 100 from the store cover.
    for (int32_t price : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}) {
        EXPECT_EQ(l.shuaxinxuyaoyouxibi, price);
        call("ShuaxinJinengbt");
        coins -= price;
        EXPECT_EQ(l.youxibi, coins);
        EXPECT_TRUE(shown("guaiwushengjimianban"));
    }
    EXPECT_EQ(l.shuaxinxuyaoyouxibi, 10);
    EXPECT_TRUE(messages().empty());

    // Short of the price: the message, and the offer stays as it is.
    l.youxibi = 9;
    std::vector<std::string> before = slots();
    // The numbers are kept as well as the cards, so a refused re-roll that redrew without moving
    // anything would still be noticed.
    std::array<int32_t, 3> numbers{l.jineng1, l.jineng2, l.jineng3};
    call("ShuaxinJinengbt");
    EXPECT_EQ(messages(), (std::vector<std::string>{"游戏币不够！"}));
    EXPECT_EQ(l.youxibi, 9);
    EXPECT_EQ(l.shuaxinxuyaoyouxibi, 10);
    EXPECT_EQ(slots(), before);
    EXPECT_EQ((std::array<int32_t, 3>{l.jineng1, l.jineng2, l.jineng3}), numbers);
}

TEST_F(SkillOfferTest, APaidSelectAllBuysEveryOfferedSkillInItsFixedOrder) {
    // Levels 20 cost 20 coins each: the coins last for two of the three.
    start(1, [](Store& s) {
        // Stage 10 allows armour up to 30, so level 20 is under the cap and running out of coins
        // is the one reason left for the refusal. The select-all itself costs 0 the first time,
        // which leaves the full 40 coins for the skills.
        s.setInt("guanka", 10);
        s.setInt("youxibi", 40);
        for (const char* k : {"hujiadengji", "fanshangdengji", "xueliangdengji"}) s.setInt(k, 20);
    });
    LuoJi& l = luoji();
    offer({3, 4, 1});  // armour, reflect, hit points on show
    call("QuanxuanYaoqian");
    // Hit points first and reflect before armour, whatever the slots.
    EXPECT_EQ(l.xueliangdengji, 21);
    EXPECT_EQ(l.fanshangdengji, 21);
    EXPECT_EQ(l.hujiadengji, 20);
    EXPECT_EQ(messages(), (std::vector<std::string>{"游戏币不够！"}));
    EXPECT_EQ(l.youxibi, 0);
    // The flags go down for the skill that could not be paid too, and two purchases out of three
    // are enough to close the panel.
    EXPECT_TRUE(raisedFlags().empty());
    EXPECT_FALSE(shown("guaiwushengjimianban"));
    EXPECT_TRUE(l.isgongji);
    EXPECT_EQ(l.quanxuanhuafei, 1);
    EXPECT_EQ(store.getInt("youxibi", -1), 0);
    EXPECT_EQ(store.getInt("fanshangdengji", -1), 21);
}

TEST_F(SkillOfferTest, SelectAllPricesClimbToThirtyAndARefusalChangesNothing) {
    start(1, [](Store& s) {
        s.setInt("youxibi", 100);
        s.setInt("quanxuanhuafei", 29);
    });
    LuoJi& l = luoji();
    // The charges add up to 89 of the 100 coins. The low skill levels bought here cost no coins of
    // their own, so the difference is exactly the price of the select-all.
    for (int32_t price : {29, 30, 30}) {
        offer({1, 2, 3});
        int32_t coins = l.youxibi;
        call("QuanxuanYaoqian");
        EXPECT_EQ(l.youxibi, coins - price);
    }
    EXPECT_EQ(l.quanxuanhuafei, 30);

    offer({5, 6, 2});
    // One coin short of the price of 30. It is set after the offer so that just the last call is
    // affected.
    l.youxibi = 29;
    call("QuanxuanYaoqian");
    // The log was not cleared, so a single message also shows that the three rounds before it
    // bought without a refusal. They take armour from 0 to 3, the most that stage 1 allows.
    EXPECT_EQ(messages(), (std::vector<std::string>{"游戏币不够了！"}));
    EXPECT_EQ(l.youxibi, 29);
    EXPECT_EQ(l.quanxuanhuafei, 30);
    // The price is checked before any skill is tried, so the offer survives complete and can still
    // be used.
    EXPECT_EQ(raisedFlags().size(), 3u);
    EXPECT_TRUE(shown("guaiwushengjimianban"));
}

TEST_F(SkillOfferTest, ASelectAllThatBuysNothingKeepsThePanelOpenAndAPaidOneStillCharges) {
    // Each of the three skills already stands at its limit: 500 for hit points, 100 for reflect,
    // and 3 for armour in stage 1. The coins cover the price of 3, so what stops the purchases is
    // the caps.
    start(1, [](Store& s) {
        s.setInt("youxibi", 10);
        s.setInt("quanxuanhuafei", 3);
        s.setInt("xueliangdengji", 500);
        s.setInt("fanshangdengji", 100);
        s.setInt("hujiadengji", 3);
    });
    LuoJi& l = luoji();
    offer({1, 4, 3});
    call("QuanxuanYaoqian");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"最高500级了！", "最高100级了！", "不能大于关卡x3！"}));
    EXPECT_EQ(l.youxibi, 7);
    EXPECT_TRUE(raisedFlags().empty());
    EXPECT_TRUE(shown("guaiwushengjimianban"));
    EXPECT_FALSE(l.isgongji);
    // The select-all saves even so, with the coins paid; the price rises after the save.
    EXPECT_EQ(store.getInt("youxibi", -1), 7);
    EXPECT_EQ(l.quanxuanhuafei, 4);

    log().clear();
    // The first call lowered the flags, so this one finds no skill to try and writes no message.
    // It still takes the price of 4, leaving 7 - 4 = 3 coins, and raises the price to 5.
    call("QuanxuanYaoqian");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(l.youxibi, 3);
    EXPECT_EQ(l.quanxuanhuafei, 5);
    EXPECT_TRUE(shown("guaiwushengjimianban"));
}

TEST_F(SkillOfferTest, FreeSelectAllsComeThreeAtATimeAndCostNothing) {
    start(2);
    LuoJi& l = luoji();
    offer({1, 2, 3});
    // keyiquanxuan is still 0 here, so the call returns without a message and leaves levels, flags
    // and panel alone.
    call("ShipinQuanxuanjinengBT");  // no free use: nothing at all
    EXPECT_EQ(l.molidengji + l.zhilidengji + l.zhihuidengji, 0);
    EXPECT_EQ(raisedFlags().size(), 3u);
    EXPECT_TRUE(shown("guaiwushengjimianban"));

    call("Quanxuan");
    call("Quanxuan");
    EXPECT_EQ(l.keyiquanxuan, 3);  // set, not added
    frames(1);
    EXPECT_TRUE(shown("mianfeiquanxuanwuti"));
    int32_t coins = l.youxibi;
    call("ShipinQuanxuanjinengBT");
    EXPECT_EQ(l.molidengji, 1);
    EXPECT_EQ(l.zhilidengji, 1);
    EXPECT_EQ(l.zhihuidengji, 1);
    EXPECT_EQ(l.keyiquanxuan, 2);
    EXPECT_EQ(l.youxibi, coins);
    // A free use lowers its own counter from 3 to 2 and leaves the price of the paid select-all
    // where it was.
    EXPECT_EQ(l.quanxuanhuafei, 0);
    EXPECT_TRUE(raisedFlags().empty());
    EXPECT_FALSE(shown("guaiwushengjimianban"));
}

TEST_F(SkillOfferTest, TheVideoButtonsMarkTheirReward) {
    start(1);
    // The field holds one pending reward, 2 for the free select-all and 1 for the other button,
    // and the later press replaces the earlier value.
    call("Shipinpanduan02");
    EXPECT_EQ(luoji().shipinpanduan, 2);
    EXPECT_TRUE(log().contains("免费全选"));
    call("Shipinpanduan01");
    EXPECT_EQ(luoji().shipinpanduan, 1);
    EXPECT_TRUE(log().contains("点击双倍视频"));
}

// The scenario script a player's first level follows: take it, see the offer, pick.
TEST(SkillOfferScript, AConfirmedRunTakesALevelAndPicksASkillByPressingIt) {
    // Runs the game as a program of its own with a store kept in memory, so nothing saved by an
    // earlier run can affect the numbers below.
    qm::testing::Ran r = qm::testing::runGame(std::string("--store :memory: --script '") +
                                              QM_TEST_SCRIPTS + "/take-a-level.qms'");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<nlohmann::json> dumps;
    std::istringstream lines(r.out);
    // Each line of output must be valid JSON; anything else makes the parser throw and fails the
    // test.
    for (std::string line; std::getline(lines, line);) dumps.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(dumps.size(), 2u);
    const nlohmann::json& offered = dumps[0];
    // Searches for the panel instead of comparing the whole list, since other objects such as the
    // lock may be shown along with it.
    EXPECT_NE(std::find(offered["shown"].begin(), offered["shown"].end(), "guaiwushengjimianban"),
              offered["shown"].end());
    EXPECT_EQ(offered["store"]["zhujidengji"], 1);  // the level taken is saved at once
    // 0.5 has an exact binary form, so comparing for plain equality is sound here.
    EXPECT_EQ(offered["fields"]["xianyoujingyanzhi"], 0.5);
    // An empty list means that the pick closed the panel and left no other screen open.
    const nlohmann::json& picked = dumps[1];
    EXPECT_TRUE(picked["shown"].empty());
    EXPECT_EQ(picked["store"]["liliangdengji"], 1);
    EXPECT_EQ(picked["labels"]["liliangtxt"], "力量\n等级1");
}

}  // namespace
