/*
 * Follows gold from the mine through the carts to the castle: the mine refills on a timer, a cart
 * waits there and leaves loaded or empty, and the castle pays for a loaded one and stores the
 * gold. The tests fill the store, load the game from it and then advance it by steps of 0.02 s or
 * by whole frames. A cart changes state by being replaced with an object of another kind, so
 * progress is read from the counts of CheZi, CheziMan and CheZiKong. Carts at the mine share one
 * wait counter, so several together are handled sooner than one alone.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "EconomyFixture.h"
#include "economy/ChengBao.h"
#include "economy/JinKuang.h"
#include "run/ScriptDriver.h"

using namespace qm;
using qm::testing::EconomyTest;

namespace {

class MineTest : public EconomyTest {};

// The bonus time left picks the rate: with none a refill brings 10, with 100 it is doubled to 20,
// with 3500 tripled to 30. The load and pay cases further down rest on the same three rates.
struct RefillCase {
    float multipliedGoldTime;
    int32_t perRefill;
};
class MineRefillTest : public EconomyTest, public ::testing::WithParamInterface<RefillCase> {};

TEST_P(MineRefillTest, TheMineRefillsOncePerPeriodTimesTheMultiplier) {
    confirmedRun();
    store.setFloat("jinkuanghuifuZongtime", 1.0f);
    store.setFloat("shuangbeijinbitime", GetParam().multipliedGoldTime);
    store.setInt("jinkuangjinbi", 0);
    load();
    holdStage();
    steps(25);  // 0.5 s
    EXPECT_EQ(luoji().jinkuangjinbi, 0);
    EXPECT_NEAR(luoji().jinkuanghuifuIMAGE->fillAmount(), 0.5f, 0.001f);
    // The checks sit 0.1 s and 0.2 s past the ends of the first and second period, so rounding in
    // the summed time cannot push a refill across them.
    steps(30);  // 1.1 s
    EXPECT_EQ(luoji().jinkuangjinbi, GetParam().perRefill);
    steps(55);  // 2.2 s
    EXPECT_EQ(luoji().jinkuangjinbi, 2 * GetParam().perRefill);
}

INSTANTIATE_TEST_SUITE_P(Multipliers, MineRefillTest,
                         ::testing::Values(RefillCase{0.0f, 10}, RefillCase{100.0f, 20},
                                           RefillCase{3500.0f, 30}));

TEST_F(MineTest, AFrameLongerThanThePeriodStillRefillsOnce) {
    confirmedRun();
    store.setFloat("jinkuanghuifuZongtime", 0.5f);  // the shortest period the upgrades reach
    load();
    holdStage();
    steps(1);  // the launch rule sets the speed to 1
    engine().clock().setTimeScale(2.0f);
    session.frames(1, 0.3);  // 0.6 s of game time
    // The stock starts at 10, and 0.6 s against a period of 0.5 s adds a single refill of 10. The
    // timer then stands at the full 0.5 s again: the overrun is dropped, not taken off the next
    // period.
    EXPECT_EQ(luoji().jinkuangjinbi, 20);
    EXPECT_FLOAT_EQ(luoji().jinkuanghuifuXianYoutime, 0.5f);
}

TEST_F(MineTest, TheStockIsCutToTheMineCapacityInTheSameFrame) {
    confirmedRun();
    store.setInt("jinkuangjinbi", 995);
    store.setFloat("jinkuanghuifuZongtime", 0.5f);
    load();
    holdStage();
    // The frame of the refill already shows the stock cut to the capacity.
    for (int i = 0; i < 40 && luoji().jinkuangjinbi == 995; ++i) steps(1);
    // 995 and a refill of 10 make 1005. The loop stops at the first value other than 995, so an
    // uncut 1005 would be caught here, and so would a refill that never came in the 40 steps (0.8
    // s against a period of 0.5 s).
    EXPECT_EQ(luoji().jinkuangjinbi, 1000);
}

class CartTest : public EconomyTest {
  protected:
    // No refills and no dispatch of their own, so only the carts a test places move gold.
    void quietStations() {
        // The load happens in here, so a test that needs other store values must set them before
        // this call, and change the controller's fields after it. With 1000 s on both timers
        // neither runs out during a test.
        confirmedRun();
        store.setFloat("jinkuanghuifuZongtime", 1000.0f);
        store.setFloat("chengbaofacheCD", 1000.0f);
        load();
        frames(1);
        holdStage();
    }
};

TEST_F(CartTest, ALoneCartWaitsTenPhysicsStepsAtTheMine) {
    quietStations();
    place(luoji().chezikongwuti, "jinkuang");
    steps(9);
    EXPECT_EQ(count<CheZi>(), 1);
    // One cart adds one to the counter in each physics step; the tenth converts the cart and puts
    // the counter back to 0.
    EXPECT_EQ(JinKuang::_jinkuang->shanchuchezi, 9);
    EXPECT_EQ(luoji().jinkuangjinbi, 10);
    steps(1);
    EXPECT_EQ(count<CheZi>(), 0);
    EXPECT_EQ(count<CheziMan>(), 1);
    EXPECT_EQ(JinKuang::_jinkuang->shanchuchezi, 0);
    EXPECT_EQ(luoji().jinkuangjinbi, 0);  // the stock was exactly one load
}

TEST_F(CartTest, TwoCartsAtTheMineShareTheCountAndAreHandledInTurn) {
    quietStations();
    luoji().jinkuangjinbi = 100;
    place(luoji().chezikongwuti, "jinkuang");
    place(luoji().chezikongwuti, "jinkuang");
    steps(4);
    EXPECT_EQ(count<CheZi>(), 2);
    // Two carts give 8 after four steps. In the fifth, one makes it 9 and the other 10, which
    // converts a single cart and clears the counter, so the cart left over inherits none of the
    // shared wait.
    EXPECT_EQ(JinKuang::_jinkuang->shanchuchezi, 8);
    steps(1);  // the counter grew by two a step: the first conversion after five
    EXPECT_EQ(count<CheZi>(), 1);
    EXPECT_EQ(count<CheziMan>(), 1);
    EXPECT_EQ(luoji().jinkuangjinbi, 90);
    steps(9);
    EXPECT_EQ(count<CheZi>(), 1);
    steps(1);  // alone now, the second one waits ten steps of its own
    EXPECT_EQ(count<CheZi>(), 0);
    EXPECT_EQ(count<CheziMan>(), 2);
    EXPECT_EQ(luoji().jinkuangjinbi, 80);
}

TEST_F(CartTest, AReplacedCartCountsNoMoreInTheRestOfItsFrame) {
    quietStations();
    luoji().jinkuangjinbi = 1000;
    // Ten carts: every step brings the shared counter to ten on the newest cart, which is
    // replaced. With two steps in one frame that cart is still in the overlaps for the second.
    engine().clock().setTimeScale(2.0f);
    for (int i = 0; i < 10; ++i) place(luoji().chezikongwuti, "jinkuang");
    steps(1);
    EXPECT_EQ(count<CheziMan>(), 1);
    EXPECT_EQ(count<CheZi>(), 9);
    EXPECT_EQ(luoji().jinkuangjinbi, 990);
    // The first step counts ten carts, replaces one and clears the counter; the second counts the
    // nine left. Had the replaced cart still counted, the second step would have reached ten too,
    // loading another cart and leaving 980.
    EXPECT_EQ(JinKuang::_jinkuang->shanchuchezi, 9);
}

struct LoadCase {
    int32_t stock, cartLoad;
    float multipliedGoldTime;
    bool loaded;
    int32_t stockAfter;
};
class MineLoadTest : public CartTest, public ::testing::WithParamInterface<LoadCase> {};

// The mine must hold the whole multiplied load, or the cart leaves empty and the stock stays as it
// was. At the double rate a load of 10 needs 20: a stock of 30 keeps 10, while 15 is refused and
// stays 15. At the triple rate a load of 25 takes 75 of 100.
TEST_P(MineLoadTest, ACartLoadsWhenTheMineHoldsItsLoadTimesTheMultiplier) {
    const LoadCase& c = GetParam();
    store.setFloat("shuangbeijinbitime", c.multipliedGoldTime);
    quietStations();
    luoji().jinkuangjinbi = c.stock;
    luoji().chezaijinbi = c.cartLoad;
    place(luoji().chezikongwuti, "jinkuang");
    steps(10);
    EXPECT_EQ(count<CheziMan>(), c.loaded ? 1 : 0);
    EXPECT_EQ(count<CheZiKong>(), c.loaded ? 0 : 1);
    EXPECT_EQ(luoji().jinkuangjinbi, c.stockAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Stocks, MineLoadTest,
    ::testing::Values(LoadCase{10, 10, 0.0f, true, 0}, LoadCase{9, 10, 0.0f, false, 9},
                      LoadCase{0, 10, 0.0f, false, 0}, LoadCase{30, 10, 100.0f, true, 10},
                      LoadCase{15, 10, 100.0f, false, 15}, LoadCase{100, 25, 3500.0f, true, 25}));

struct PayCase {
    float multipliedGoldTime;
    int32_t loadAtArrival;
    int32_t paid;
};
// The amount is worked out when the castle handles the cart, as the load at that moment times the
// rate: 12 at the triple rate pays 36.
class CastlePayTest : public CartTest, public ::testing::WithParamInterface<PayCase> {};

TEST_P(CastlePayTest, ALoadedCartPaysAtArrivalRatesAndTheGoldIsStoredAtOnce) {
    store.setFloat("shuangbeijinbitime", GetParam().multipliedGoldTime);
    quietStations();
    place(luoji().chezimanwuti, "chengbao");
    // Changed after the cart is already placed, so a payment fixed when the cart was made would
    // fail the case with 17.
    luoji().chezaijinbi = GetParam().loadAtArrival;  // an upgrade bought on the way
    steps(9);
    EXPECT_EQ(luoji().jinbi, 100);
    EXPECT_EQ(count<CheziMan>(), 1);
    steps(1);
    EXPECT_EQ(luoji().jinbi, 100 + GetParam().paid);
    EXPECT_EQ(store.getInt("jinbi", -1), 100 + GetParam().paid);
    EXPECT_EQ(count<CheziMan>(), 0);
    EXPECT_EQ(ChengBao::_chengbao->shanchuchezi, 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, CastlePayTest,
                         ::testing::Values(PayCase{0.0f, 10, 10}, PayCase{0.0f, 17, 17},
                                           PayCase{100.0f, 10, 20}, PayCase{3500.0f, 12, 36}));

TEST_F(CartTest, AnEmptyCartVanishesAtTheCastleWithoutGold) {
    quietStations();
    place(luoji().chezimeizhuangwuti, "chengbao");
    steps(10);
    EXPECT_EQ(count<CheZiKong>(), 0);
    EXPECT_EQ(luoji().jinbi, 100);
    // The key is missing until gold is first delivered, so its absence shows that the empty cart
    // caused no write at all, not even of the unchanged 100.
    EXPECT_FALSE(store.hasKey("jinbi"));
}

TEST_F(CartTest, ADeliveryAboveTheCapacityIsStoredAsPaidAndCutNextFrame) {
    quietStations();
    luoji().jinbi = 9995;
    place(luoji().chezimanwuti, "chengbao");
    steps(10);
    // 9995 and a load of 10 make 10005. The store receives the sum before the cap trims the field,
    // so the two differ here.
    EXPECT_EQ(store.getInt("jinbi", -1), 10005);
    EXPECT_EQ(luoji().jinbi, 10000);  // cut by this frame's caps, after the payment
}

TEST_F(CartTest, CartsDriveTheRoadAtTheControllerSpeedAndStopWhenPaused) {
    quietStations();
    GameObject* cart = place(luoji().chezikongwuti, "chengbao");
    glm::vec3 mine = scene().findWithTag("jinkuang")->transform().position();
    glm::vec3 start = cart->transform().position();
    steps(50);  // one second at 5 units a second
    // A step covers 0.1 units at this speed, so the tolerance allows for one step more or less.
    EXPECT_NEAR(glm::distance(cart->transform().position(), start), 5.0f, 0.11f);
    EXPECT_NEAR(cart->transform().position().y, mine.y, 1e-4f);
    luoji().isgongji = false;
    steps(1);  // this frame's rules stop the carts for the next one
    glm::vec3 held = cart->transform().position();
    steps(100);
    EXPECT_EQ(cart->transform().position(), held);
}

class IdleLoopTest : public EconomyTest {};

TEST_F(IdleLoopTest, LeftAloneTheLoopTurnsAndGoldReachesTheStoreAtEachDelivery) {
    runningGame();
    int dispatched = 0, deliveries = 0, storeWrites = 0;
    // Until the first delivery the key is missing, and the default of 100, the starting gold,
    // stands in for it.
    int32_t lastStored = store.getInt("jinbi", 100);
    bool sawLoaded = false;
    int cartsBefore = count<CheZi>();
    for (int frame = 0; frame < 60 * 40; ++frame) {
        int32_t before = luoji().jinbi;
        frames(1);
        // A dispatch is seen as a rise in the number of CheZi from one frame to the next.
        if (count<CheZi>() > cartsBefore) ++dispatched;
        cartsBefore = count<CheZi>();
        sawLoaded = sawLoaded || count<CheziMan>() > 0;
        if (luoji().jinbi > before) {
            ++deliveries;
            EXPECT_EQ(luoji().jinbi - before, 10);
            EXPECT_EQ(store.getInt("jinbi", -1), luoji().jinbi);
        }
        if (store.getInt("jinbi", 100) != lastStored) ++storeWrites;
        lastStored = store.getInt("jinbi", 100);
    }
    EXPECT_GE(dispatched, 19);  // one every 2 s for 40 s
    EXPECT_LE(dispatched, 20);
    EXPECT_TRUE(sawLoaded);
    EXPECT_GE(deliveries, 10);
    // Equal counts mean that the stored gold changes with deliveries and at no other time.
    EXPECT_EQ(storeWrites, deliveries);

    // Paused (the tech page is open), all of it stops: refill, dispatch, carts and gold.
    keji().KejiYemian();
    ASSERT_FALSE(luoji().isgongji);
    // The carts stop only after the rules of one more frame have run, so the snapshot below has to
    // wait for it.
    frames(1);
    int32_t gold = luoji().jinbi, stock = luoji().jinkuangjinbi;
    float fill = luoji().jinkuanghuifuIMAGE->fillAmount();
    std::vector<glm::vec3> where;
    for (CheZi* c : scene().findComponents<CheZi>()) where.push_back(c->transform().position());
    int onRoad = carts();
    seconds(10);
    EXPECT_EQ(luoji().jinbi, gold);
    EXPECT_EQ(luoji().jinkuangjinbi, stock);
    EXPECT_EQ(luoji().jinkuanghuifuIMAGE->fillAmount(), fill);
    EXPECT_EQ(carts(), onRoad);
    std::vector<glm::vec3> now;
    for (CheZi* c : scene().findComponents<CheZi>()) now.push_back(c->transform().position());
    EXPECT_EQ(now, where);
}

TEST_F(IdleLoopTest, AnEmptyMineSendsEveryCartHomeEmpty) {
    confirmedRun();
    store.setInt("jinkuangjinbi", 0);
    // With a refill amount of 0 the timer may run out as often as it likes and the stock stays at
    // 0.
    store.setInt("jinkuanghuifuliang", 0);
    load();
    holdStage();
    int sawEmpty = 0;
    for (int frame = 0; frame < 60 * 20; ++frame) {
        frames(1);
        // Empty carts vanish at the castle, so the highest count over the run is kept; the count
        // at the end alone could miss them.
        sawEmpty = std::max(sawEmpty, count<CheZiKong>());
    }
    EXPECT_GT(sawEmpty, 0);
    EXPECT_EQ(count<CheziMan>(), 0);
    EXPECT_EQ(luoji().jinbi, 100);
}

TEST_F(IdleLoopTest, AScriptLeftRunningEarnsGoldIntoTheStore) {
    std::ostringstream out;
    ScriptDriver driver(session, out);
    std::istringstream script(
        "store-int quedingkaishi 1\n"
        "store-int wuqixuanze 1\n"
        "store-int nandu 1\n"
        "store-int jinbi 0\n"
        "store-int chengbaorongliang 1000000\n"
        "load\n"
        "run 40\n"
        "dump\n");
    ASSERT_EQ(driver.run(script, "idle.qms"), "");
    nlohmann::json dump = nlohmann::json::parse(out.str());
    // Stage rewards add gold too, but only deliveries write it.
    EXPECT_GT(dump["store"]["jinbi"].get<int>(), 0);
    EXPECT_EQ(dump["store"]["jinbi"].get<int>() % 10, 0);
}

}  // namespace
