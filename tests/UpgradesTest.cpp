/*
 * Checks the gold economy held in LuoJi: six upgrades, coin buying, the two automatic switches,
 * the capacity ceilings and the timed automatic pass. Each upgrade is described once as an
 * `Upgrade` record, so the parameterized tests can put all six through the same steps. Most tests
 * sit on the paused setup screen, set LuoJi's fields directly, run an operation by name or by
 * call, and compare gold, price, value and messages. The button tests need a running game, and the
 * ceiling test fills the store before it loads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EconomyFixture.h"
#include "game/GameActions.h"

using namespace qm;
using qm::testing::EconomyTest;

namespace {

// One economy upgrade as the tests see it: its operation, its price field and its value.
struct Upgrade {
    const char* action;
    // A pointer to member, so `l.*price` reads the live price, which changes with each purchase.
    int32_t LuoJi::*price;
    // Widened to double so that float periods and int32_t amounts up to a billion are both held
    // exactly and can be compared with ==.
    std::function<double(const LuoJi&)> value;
    std::function<void(LuoJi&)> maxOut;  // puts the value at its maximum
    double maxedValue;                   // what a maxed call leaves
    // Compared to the last character: the endings differ between upgrades, with a full-width mark,
    // an ASCII mark or none.
    const char* maxedMessage;
};

// 0.52 lies less than one 0.05 step above the floor of 0.5. The upgrade must treat it as maxed,
// charge nothing and pull it to exactly 0.5.
const Upgrade kMinePeriod{"ShengjiJinkuangCD",
                          &LuoJi::jinkuangCDHuafei,
                          [](const LuoJi& l) { return l.jinkuanghuifuZongtime; },
                          [](LuoJi& l) { l.jinkuanghuifuZongtime = 0.52f; },
                          0.5,
                          "满级了！"};
const Upgrade kMineAmount{"ShengjiJinkuangHuifuliang",
                          &LuoJi::jinkuanghuifulianghuafei,
                          [](const LuoJi& l) { return l.jinkuanghuifuliang; },
                          [](LuoJi& l) { l.jinkuanghuifuliang = 1000; },
                          1000,
                          "满级了！"};
// Unlike the periods, this value is not pulled back to a round limit: 1000001 is maxed and stays
// 1000001.
const Upgrade kMineCapacity{"ShengjiJinkuangZongliang",
                            &LuoJi::jinkuangZongjinbishengjihuafei,
                            [](const LuoJi& l) { return l.jinkuangjinbiZong; },
                            [](LuoJi& l) { l.jinkuangjinbiZong = 1000001; },
                            1000001,
                            "满级了！"};
const Upgrade kInterval{"ShengjichengbaoFache",
                        &LuoJi::chengbaofacheCDhuafei,
                        [](const LuoJi& l) { return l.chengbaofacheCD; },
                        [](LuoJi& l) { l.chengbaofacheCD = 0.53f; },
                        0.5,
                        "满级了!"};
const Upgrade kCartLoad{"Shengjicherongliang",
                        &LuoJi::chezaihuafei,
                        [](const LuoJi& l) { return l.chezaijinbi; },
                        [](LuoJi& l) { l.chezaijinbi = 1000; },
                        1000,
                        "满级了!"};
const Upgrade kCastleCapacity{"ShengjiChengbaorongliang",
                              &LuoJi::chengbaoronglianghuafei,
                              [](const LuoJi& l) { return l.chengbaorongliang; },
                              [](LuoJi& l) { l.chengbaorongliang = 1000000000; },
                              1000000000,
                              "满级了"};

class UpgradesTest : public EconomyTest {
  protected:
    // Paused on the setup screen, so no income and no stage reward moves the gold.
    void SetUp() override {
        load();
        frames(1);
        // Tests count messages exactly, so whatever was logged while loading must be dropped
        // first.
        log().clear();
    }
    // Returns an error text, empty when the operation ran. A refusal for lack of gold or at the
    // maximum still counts as having run, so the refusal has to be read from the gold or the
    // messages.
    std::string call(const std::string& action) { return gameActions().call("LuoJi." + action); }
};

struct MaxOutCase {
    Upgrade upgrade;
    int purchases;
    // Needs 64 bits: the castle capacity costs over 99 billion in all.
    int64_t totalGold;
    std::vector<int32_t> firstPrices;
    int32_t lastPrice;  // of the final purchase
    int32_t nextPrice;  // shown once maxed
    double finalValue;  // after the maxed call's clamp
};
class MaxOutTest : public UpgradesTest, public ::testing::WithParamInterface<MaxOutCase> {};

TEST_P(MaxOutTest, BuyingToTheMaximumFollowsThePriceRuleAndClamps) {
    const MaxOutCase& c = GetParam();
    LuoJi& l = luoji();
    std::vector<int32_t> prices;
    int64_t total = 0;
    // The bound just stops an endless loop if an upgrade never reaches its maximum; the longest
    // case needs 99,999 purchases.
    for (int guard = 0; guard < 200000; ++guard) {
        int32_t price = l.*c.upgrade.price;
        l.jinbi = price;  // exactly the price: a purchase leaves nothing
        ASSERT_EQ(call(c.upgrade.action), "");
        // Gold was set to the price, so a purchase leaves 0 and a maxed call leaves the price
        // untouched. That last call is not recorded in `prices`, but it does the clamp and gives
        // the one message expected below.
        if (l.jinbi != 0) break;
        prices.push_back(price);
        total += price;
    }
    // Must stop the test on a mismatch: the range of first prices and prices.back() below rely on
    // enough purchases having been recorded.
    ASSERT_EQ(static_cast<int>(prices.size()), c.purchases);
    EXPECT_EQ(total, c.totalGold);
    EXPECT_EQ(std::vector<int32_t>(prices.begin(), prices.begin() + c.firstPrices.size()),
              c.firstPrices);
    EXPECT_EQ(prices.back(), c.lastPrice);
    EXPECT_EQ(l.*c.upgrade.price, c.nextPrice);
    EXPECT_EQ(c.upgrade.value(l), c.finalValue);
    ASSERT_EQ(messages().size(), 1u);  // the maxed call only
    EXPECT_EQ(messages()[0], c.upgrade.maxedMessage);
}

// The 1.3 rule cuts fractions off at each step: 12 gives 15.6, kept as 15, then 19.5, kept as 19.
// The castle total is 1000 prices from 12 to 999012 (499,512,000), one of 1,000,012 and 98,998 of
// 1,000,000, together 99,498,512,012.
INSTANTIATE_TEST_SUITE_P(
    Upgrades, MaxOutTest,
    ::testing::Values(
        // 2 s down to 0.5 s in steps of 0.05, the price times 1.3 each time.
        MaxOutCase{kMinePeriod,
                   30,
                   91180,
                   {12, 15, 19, 24, 31, 40, 52, 67, 87, 113, 146, 189},
                   21041,
                   27353,
                   0.5},
        MaxOutCase{kInterval,
                   30,
                   91180,
                   {12, 15, 19, 24, 31, 40, 52, 67, 87, 113, 146, 189},
                   21041,
                   27353,
                   0.5},
        // 10 up to 1000 in ones, the price up by 2 each time.
        MaxOutCase{kMineAmount, 990, 990990, {12, 14, 16}, 1990, 1992, 1000},
        MaxOutCase{kCartLoad, 990, 990990, {12, 14, 16}, 1990, 1992, 1000},
        // 1000 up to 1,001,000 in 5000s, the price up by 1000 each time.
        MaxOutCase{kMineCapacity, 200, 19902400, {12, 1012, 2012}, 199012, 200012, 1001000},
        // 10,000 up to 1,000,000,000 in 10,000s; the price stops at 1,000,000.
        MaxOutCase{kCastleCapacity,
                   99999,
                   99498512012LL,
                   {12, 1012, 2012},
                   1000000,
                   1000000,
                   1000000000}));

TEST_F(UpgradesTest, TheCastlePriceStepsPastAMillionOnceThenStaysThere) {
    LuoJi& l = luoji();
    // The price limit is applied to the old price, not the new one: 999012 is still below a
    // million and gains 1000, giving 1000012. The next purchase finds it above and sets 1000000.
    l.chengbaoronglianghuafei = 999012;
    std::vector<int32_t> prices;
    for (int i = 0; i < 3; ++i) {
        l.jinbi = 2000000;
        l.ShengjiChengbaorongliang();
        prices.push_back(l.chengbaoronglianghuafei);
    }
    EXPECT_EQ(prices, (std::vector<int32_t>{1000012, 1000000, 1000000}));
    // The interval and the cart load stop the same way.
    l.chengbaofacheCDhuafei = 1000001;
    l.chezaihuafei = 1000001;
    // Covers both purchases below, which cost 1000001 each.
    l.jinbi = 3000000;
    l.ShengjichengbaoFache();
    l.Shengjicherongliang();
    EXPECT_EQ(l.chengbaofacheCDhuafei, 1000000);
    EXPECT_EQ(l.chezaihuafei, 1000000);
}

class EachUpgradeTest : public UpgradesTest, public ::testing::WithParamInterface<Upgrade> {};

TEST_P(EachUpgradeTest, ShortOfGoldItSaysSoInEveryModeAndChangesNothing) {
    LuoJi& l = luoji();
    const Upgrade& u = GetParam();
    for (int automatic : {0, 1}) {
        l.iszidongshengji = automatic;
        // One gold short, the closest miss: an upgrade that compared with the wrong bound would go
        // through here.
        l.jinbi = l.*u.price - 1;
        double value = u.value(l);
        int32_t price = l.*u.price;
        log().clear();
        call(u.action);
        EXPECT_EQ(u.value(l), value);
        EXPECT_EQ(l.*u.price, price);
        EXPECT_EQ(l.jinbi, price - 1);
        ASSERT_FALSE(messages().empty());
        EXPECT_EQ(messages().back(), "金币不够了！");
    }
}

TEST_P(EachUpgradeTest, MaxedItClampsAndSpeaksOnlyWithAutomaticUpgradingOff) {
    LuoJi& l = luoji();
    const Upgrade& u = GetParam();
    // Just the value 1 silences the message; 7 stands for any other stored number and must behave
    // like 0.
    for (int automatic : {1, 0, 7}) {
        l.iszidongshengji = automatic;
        // Repeated in each round, since the call before has already clamped the value: a period of
        // 0.52 is 0.5 by then.
        u.maxOut(l);
        // Far above the price of every upgrade here, so the maximum is the sole reason to refuse.
        l.jinbi = 5000000;
        int32_t price = l.*u.price;
        log().clear();
        call(u.action);
        EXPECT_EQ(l.jinbi, 5000000);
        EXPECT_EQ(l.*u.price, price);
        EXPECT_EQ(u.value(l), u.maxedValue) << u.action;
        if (automatic == 1)
            EXPECT_TRUE(messages().empty()) << u.action;
        else
            EXPECT_EQ(messages(), std::vector<std::string>{u.maxedMessage}) << u.action;
    }
}

INSTANTIATE_TEST_SUITE_P(Upgrades, EachUpgradeTest,
                         ::testing::Values(kMinePeriod, kMineAmount, kMineCapacity, kInterval,
                                           kCartLoad, kCastleCapacity));

TEST_F(UpgradesTest, AnUnaffordableMinePeriodAlsoLogsIt) {
    // One below the starting price of 12.
    luoji().jinbi = 11;
    luoji().ShengjiJinkuangCD();
    EXPECT_TRUE(log().contains("钱不够了"));
    EXPECT_EQ(luoji().jinkuanghuifuZongtime, 2.0f);
}

TEST_F(UpgradesTest, ACoinCostsAThousandGoldAndRefusesQuietlyOnlyWhenAutomatic) {
    LuoJi& l = luoji();
    l.jinbi = 1000;
    l.GoumaiYouxiBi();
    EXPECT_EQ(l.jinbi, 0);
    // The game starts with one coin, so the first purchase makes two.
    EXPECT_EQ(l.youxibi, 2);
    l.jinbi = 999;
    l.GoumaiYouxiBi();
    // This text ends in an ASCII mark, unlike the upgrades' shortage message with its full-width
    // one.
    EXPECT_EQ(messages(), std::vector<std::string>{"金币不够了!"});
    l.iszidongmaibi = 1;
    l.GoumaiYouxiBi();
    // Still the single message from the manual attempt: the automatic one added none.
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(l.jinbi, 999);
    EXPECT_EQ(l.youxibi, 2);
}

TEST_F(UpgradesTest, AutomaticCoinBuyingTurnsGoldIntoACoinEveryFrame) {
    LuoJi& l = luoji();
    l.jinbi = 5000;
    ASSERT_EQ(call("ZidongMaibi"), "");
    // 5000 gold pays for five coins, one a frame, on top of the starting one. The three frames
    // after that find no gold and must neither buy nor complain.
    frames(5);
    EXPECT_EQ(l.youxibi, 6);
    EXPECT_EQ(l.jinbi, 0);
    frames(3);
    EXPECT_EQ(l.youxibi, 6);
    EXPECT_TRUE(messages().empty());
}

TEST_F(UpgradesTest, TheSwitchesToggleAndAnyOtherValueTurnsThemOn) {
    LuoJi& l = luoji();
    // The switches are not a plain negation: 1 becomes 0, and 0, 2 and -1 all become 1.
    for (auto [before, after] :
         std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 0}, {2, 1}, {-1, 1}}) {
        l.iszidongshengji = before;
        l.iszidongmaibi = before;
        l.IsZidongShengji();
        l.ZidongMaibi();
        EXPECT_EQ(l.iszidongshengji, after) << before;
        EXPECT_EQ(l.iszidongmaibi, after) << before;
    }
}

TEST_F(UpgradesTest, ASilentChargeTakesGoldOnlyWhenThereIsEnough) {
    LuoJi& l = luoji();
    l.jinbi = 50;
    // Through the action table the amount arrives as text. Gold equal to the amount is enough, so
    // 50 goes to 0.
    EXPECT_EQ(gameActions().call("LuoJi.Huafei", std::string("50")), "");
    EXPECT_EQ(l.jinbi, 0);
    l.jinbi = 49;
    l.Huafei(50);
    EXPECT_EQ(l.jinbi, 49);
    EXPECT_TRUE(messages().empty());
    EXPECT_NE(gameActions().call("LuoJi.Huafei"), "");  // it needs the amount
}

TEST_F(UpgradesTest, NoUpgradeReachesTheStoreBeforeTheNextSaveMoment) {
    LuoJi& l = luoji();
    l.jinbi = 100;
    l.ShengjiJinkuangHuifuliang();
    frames(1);
    EXPECT_FALSE(store.hasKey("jinkuanghuifuliang"));
    // Loading again shows the loss: the amount was 11 in memory, the store has no key for it, so
    // it returns to its starting 10. It is read through luoji() afresh because `l` was taken
    // before the load.
    session.load();
    EXPECT_EQ(luoji().jinkuanghuifuliang, 10);
}

class UpgradeButtonsTest : public EconomyTest {};

// Starts from a running game because the setup screen would cover these buttons. Every upgrade is
// bought once at its first price of 12, and gold is read anew before each purchase so that earlier
// spending does not matter.
TEST_F(UpgradeButtonsTest, EachPanelOpensBuysAndClosesFromItsButtons) {
    runningGame();
    luoji().jinbi = 5000;
    for (auto [open, panel, buys, close] :
         std::vector<std::tuple<std::string, std::string, std::vector<std::string>, std::string>>{
             {"JinkuangShengjibt",
              "jinkuangshengjimianban",
              {"ShengjiJinkuangZongliang", "ShengjiJinkuangCD", "ShengjiJinkuangHuifuliang"},
              "JinkuangFanhui"},
             {"ChengbaoShengjibt",
              "chengbaoshengjimianban",
              {"ShengjiChengbaorongliang", "ShengjichengbaoFache", "Shengjicherongliang"},
              "ChengbaoFanhui"}}) {
        // A button inside a closed panel must give a reason for refusing; only after the opener is
        // pressed may the same button work.
        EXPECT_NE(press(buys[0]), "") << "hidden until opened";
        ASSERT_EQ(press(open), "");
        EXPECT_TRUE(shown(panel));
        for (const std::string& buy : buys) {
            int32_t gold = luoji().jinbi;
            ASSERT_EQ(press(buy), "") << buy;
            EXPECT_EQ(luoji().jinbi, gold - 12) << buy;
        }
        ASSERT_EQ(press(close), "");
        EXPECT_FALSE(shown(panel));
    }
    int32_t gold = luoji().jinbi;
    for (const char* control : {"GoumaiYouxiBi", "IsZidongShengji", "ZidongMaibi"})
        ASSERT_EQ(press(control), "") << control;
    // The whole drop is the one coin bought by hand. Flipping the switches is free; what they buy
    // is bought later, as frames run.
    EXPECT_EQ(luoji().jinbi, gold - 1000);
    EXPECT_EQ(luoji().iszidongshengji, 1);
    EXPECT_EQ(luoji().iszidongmaibi, 1);
}

TEST_F(UpgradesTest, TheSetupScreenCoversTheEconomyControls) {
    EXPECT_EQ(press("GoumaiYouxiBi"), "it is covered by \"wuqixuanzejiemian\"");
    EXPECT_EQ(press("JinkuangShengjibt"), "it is covered by \"wuqixuanzejiemian\"");
}

// Built on EconomyTest directly, because the store has to be filled before the load and
// UpgradesTest loads in its SetUp.
class CapsTest : public EconomyTest {};

// Saved a moment after the last capacity upgrade, the capacity stands above the ceiling.
TEST_F(CapsTest, ACapacityLoadedAboveTheCeilingCapsTheGoldFirstThenDrops) {
    store.setInt("chengbaorongliang", 1000010000);
    store.setInt("jinbi", 1200000000);
    store.setInt("jinkuangjinbi", 5000);
    load();  // the load runs the frame rules once
    // Gold is capped against the capacity as loaded, before that capacity drops to a billion. It
    // therefore stays 10,000 above the ceiling for one frame, and the next frame's rules bring it
    // down.
    EXPECT_EQ(luoji().jinbi, 1000010000);
    EXPECT_EQ(luoji().chengbaorongliang, 1000000000);
    // No mine capacity was stored, so the starting one of 1000 limits the mine's gold.
    EXPECT_EQ(luoji().jinkuangjinbi, 1000);
    frames(1);
    EXPECT_EQ(luoji().jinbi, 1000000000);
}

// The automatic pass: which upgrades one pass buys from a given state.
struct PassCase {
    // Becomes part of the test's name, so it must be unique in the list and made of letters and
    // digits.
    const char* name;
    std::function<void(LuoJi&)> setUp;
    // Listed in the order boughtBetween() reports them; the vectors are compared element by
    // element, so another order fails.
    std::vector<std::string> bought;
};
class AutomaticPassTest : public UpgradesTest, public ::testing::WithParamInterface<PassCase> {};

// A copy of the six upgraded values. LuoJi is changed in place, so a reference kept from before
// the pass would show the state after it.
struct Snapshot {
    float minePeriod, interval;
    int32_t mineAmount, cartLoad, mineCapacity, castleCapacity;
    explicit Snapshot(const LuoJi& l)
        : minePeriod(l.jinkuanghuifuZongtime),
          interval(l.chengbaofacheCD),
          mineAmount(l.jinkuanghuifuliang),
          cartLoad(l.chezaijinbi),
          mineCapacity(l.jinkuangjinbiZong),
          castleCapacity(l.chengbaorongliang) {}
};

// Tells purchases from the values alone. The two periods improve by falling and the four amounts
// by rising, and the strict comparisons leave an unchanged value out.
std::vector<std::string> boughtBetween(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> out;
    if (after.minePeriod < before.minePeriod) out.push_back("minePeriod");
    if (after.interval < before.interval) out.push_back("interval");
    if (after.mineAmount > before.mineAmount) out.push_back("mineAmount");
    if (after.cartLoad > before.cartLoad) out.push_back("cartLoad");
    if (after.mineCapacity > before.mineCapacity) out.push_back("mineCapacity");
    if (after.castleCapacity > before.castleCapacity) out.push_back("castleCapacity");
    return out;
}

TEST_P(AutomaticPassTest, EachPairBuysTheCheaperSideWhenTheGoldCoversIt) {
    LuoJi& l = luoji();
    l.iszidongshengji = 1;
    GetParam().setUp(l);
    // Taken after setUp, so the values a case sets by hand are not mistaken for purchases.
    Snapshot before(l);
    l.zidongtime = 0.2f;  // due this frame
    frames(1);
    EXPECT_EQ(boughtBetween(before, Snapshot(l)), GetParam().bought);
    // The timer restarts from zero after a pass, even one that bought nothing.
    EXPECT_EQ(l.zidongtime, 0.0f);
    EXPECT_TRUE(messages().empty());  // automatic passes are silent
}

// The pairs are mine period with interval, mine amount with cart load, and mine capacity with
// castle capacity. At the starting price of 12 each, 36 gold pays for one purchase in all three,
// while 24 runs out before the third.
INSTANTIATE_TEST_SUITE_P(Pairs, AutomaticPassTest,
                         ::testing::Values(
                             // Ties go to the mine period, then the castle side.
                             PassCase{"TiesWithGoldForAll",
                                      [](LuoJi& l) { l.jinbi = 36; },
                                      {"minePeriod", "cartLoad", "castleCapacity"}},
                             PassCase{"GoldIsReadAfreshByEachPair",
                                      [](LuoJi& l) { l.jinbi = 24; },
                                      {"minePeriod", "cartLoad"}},
                             PassCase{"TheCheaperSideOfEachPair",
                                      [](LuoJi& l) {
                                          l.jinbi = 1000;
                                          // At 11 against 12 the other side of each pair is now
                                          // the cheaper one, and 1000 gold covers all three
                                          // purchases.
                                          l.chengbaofacheCDhuafei = 11;
                                          l.jinkuanghuifulianghuafei = 11;
                                          l.jinkuangZongjinbishengjihuafei = 11;
                                      },
                                      {"interval", "mineAmount", "mineCapacity"}},
                             PassCase{"TheFirstPairTestsTheGoldAgainstTheMinePeriodPrice",
                                      [](LuoJi& l) {
                                          l.jinbi = 40;
                                          // The gold of 40 would pay for the interval at 10, but
                                          // the first pair is tested against this 50 and so buys
                                          // nothing.
                                          l.jinkuangCDHuafei = 50;
                                          l.chengbaofacheCDhuafei = 10;
                                          // Shuts the second pair: the mine amount still costs 12,
                                          // yet with the cart load at 100 and 40 gold nothing is
                                          // bought. The castle price of 100 does the same for the
                                          // third pair.
                                          l.chezaihuafei = 100;
                                          l.chengbaoronglianghuafei = 100;
                                      },
                                      {}},
                             PassCase{"ACheaperIntervalAtItsMinimumBlocksThePair",
                                      [](LuoJi& l) {
                                          l.jinbi = 12;
                                          l.chengbaofacheCDhuafei = 5;
                                          // Gold matches the mine period price of 12, so the pair
                                          // is entered and picks the interval at 5. Being at its
                                          // minimum it cannot be bought, and the pass does not
                                          // fall back on the mine period.
                                          l.chengbaofacheCD = 0.5f;
                                          l.chezaihuafei = 100;
                                          l.chengbaoronglianghuafei = 100;
                                      },
                                      {}},
                             PassCase{"AMinePeriodAtItsMinimumIsNotTried",
                                      [](LuoJi& l) {
                                          l.jinbi = 12;
                                          // The tie at 12 picks the mine period, which is at its
                                          // minimum. The interval has the same price but is not
                                          // bought in its place.
                                          l.jinkuanghuifuZongtime = 0.5f;
                                          l.chezaihuafei = 100;
                                          l.chengbaoronglianghuafei = 100;
                                      },
                                      {}},
                             PassCase{"AMaxedCheaperSideBuysNothingAndTheOtherIsNotTried",
                                      [](LuoJi& l) {
                                          l.jinbi = 1000;
                                          // Above the gold of 1000, which closes the first pair
                                          // and leaves the other two to be tested.
                                          l.jinkuangCDHuafei = 5000;
                                          l.jinkuanghuifulianghuafei = 11;
                                          l.jinkuanghuifuliang = 1000;
                                          l.jinkuangZongjinbishengjihuafei = 11;
                                          // The value that buying to the maximum really ends on,
                                          // 1000 plus 200 steps of 5000.
                                          l.jinkuangjinbiZong = 1001000;
                                      },
                                      {}},
                             PassCase{"AMaxedCastleSideOnATie",
                                      [](LuoJi& l) {
                                          l.jinbi = 1000;
                                          l.jinkuangCDHuafei = 5000;
                                          // Prices are still equal at 12, so the castle side is
                                          // picked in both pairs. With both castle sides maxed,
                                          // the mine sides are passed over although they could be
                                          // bought.
                                          l.chezaijinbi = 1000;
                                          l.chengbaorongliang = 1000000000;
                                      },
                                      {}}),
                         [](const ::testing::TestParamInfo<PassCase>& tp) {
                             return std::string(tp.param.name);
                         });

TEST_F(UpgradesTest, TheAutomaticPassComesEveryFifthOfASecondPausedOrNot) {
    LuoJi& l = luoji();
    ASSERT_FALSE(l.isgongji);
    l.iszidongshengji = 1;
    l.zidongtime = 0;
    l.jinbi = 5000;
    // Above the gold of 5000, so the first pair never buys.
    l.jinkuangCDHuafei = 100000;  // keep it to the other two pairs
    // No pass may come within 11 frames and exactly one within 13, which leaves a frame of slack
    // for rounding in the summed frame times.
    frames(11);
    EXPECT_EQ(l.chezaijinbi, 10);
    frames(2);
    EXPECT_EQ(l.chezaijinbi, 11);
    EXPECT_EQ(l.chengbaorongliang, 20000);
    ASSERT_EQ(call("IsZidongShengji"), "");  // off again
    // Long enough for two more passes if the switch were still on; the unchanged cart load shows
    // that none ran.
    frames(30);
    EXPECT_EQ(l.chezaijinbi, 11);
}

}  // namespace
