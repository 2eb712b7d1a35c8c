/*
 * Plays the enemy side of the game frame by frame: how tanks are released in waves, how a stage
 * clears, when bosses arrive or return, how heroes are bought, and how enemies can be listed and
 * acted on by name. A typical test writes a run into the store, calls load(), steps frames and
 * compares the fields of luoji() with the store and the log. The store has to be filled before
 * load(), because the run starts from it. Enemies are found as children of tankejidi, and their
 * order there is part of what is checked.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "game/GameActions.h"
#include "game/SceneKit.h"
#include "platform/Ui.h"

using namespace qm;
using qm::testing::EnemyTest;
using qm::testing::must;

namespace {

class WavesTest : public EnemyTest {
  protected:
    // Keeps the child order, so back() is the newest tank. Children marked for destruction are
    // left out, so a dying tank does not count as live. The pointers are good only while their
    // tanks exist.
    std::vector<Tangke*> tanks() {
        std::vector<Tangke*> out;
        for (GameObject* e : luoji().tankejidi->transform().children())
            if (auto* t = e->getComponent<Tangke>(); t && !e->destroying()) out.push_back(t);
        return out;
    }
    // Gives names instead of pointers, so a test can compare the whole list, order included, in
    // one expectation.
    std::vector<std::string> bosses() {
        std::vector<std::string> out;
        for (GameObject* e : luoji().tankejidi->transform().children())
            if (e->getComponent<Boss>() && !e->destroying()) out.push_back(e->name());
        return out;
    }
    // Frames until the wave has started.
    void untilWaveStart() {
        // The limit of 600 frames turns a wave that does not start into a failure instead of an
        // endless loop. The ASSERT below leaves this helper only; the calling test goes on.
        for (int i = 0; i < 600 && !luoji().iskaishi; ++i) frames(1);
        ASSERT_TRUE(luoji().iskaishi);
    }
};

struct WaveCase {
    int stage, size;
};
class WaveSizeTest : public WavesTest, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(WaveSizeTest, AWaveReleasesItsSizeOneTankEveryNineFrames) {
    confirmedRun();
    store.setInt("guanka", GetParam().stage);
    store.setInt("xueliangdengji", 1000000);  // the hero outlasts a whole wave's fire
    // Nine kills and ten as the next number keep bosses out of the count: the launch rule has none
    // to bring back and the schedule ends at boss 9.
    store.setInt("jianchaboss", 9);
    store.setInt("isbossShengcheng", 10);
    load();
    untilWaveStart();
    EXPECT_EQ(luoji().tankeshuaxinshuliang, GetParam().size);
    std::vector<long> spawnFrames;
    glm::vec3 base = luoji().tankejidi->transform().position();
    // Nine frames a tank, and 30 to spare so that a tank too many would still show: a wave of 2 is
    // watched for 48 frames.
    for (int i = 0; i < GetParam().size * 9 + 30; ++i) {
        size_t before = tanks().size();
        frames(1);
        if (tanks().size() == before) continue;
        ASSERT_EQ(tanks().size(), before + 1) << "one tank a frame at most";
        spawnFrames.push_back(engine().clock().frameCount());
        // Seen in the frame it was made, before it first moves.
        Transform& t = tanks().back()->transform();
        EXPECT_LE(std::abs(t.position().x - base.x), 21.0f);
        EXPECT_LE(std::abs(t.position().y - base.y), 3.0f);
        EXPECT_EQ(t.position().z, 0.0f);
        EXPECT_EQ(t.rotation(), glm::quat(1, 0, 0, 0));
    }
    EXPECT_EQ(static_cast<int>(spawnFrames.size()), GetParam().size);
    // Differences between neighbours are checked, so the delay before the first tank does not
    // matter.
    for (size_t i = 1; i < spawnFrames.size(); ++i)
        EXPECT_EQ(spawnFrames[i] - spawnFrames[i - 1], 9) << i;
    EXPECT_FALSE(luoji().isTankesiwang);
    EXPECT_EQ(luoji().tankeshuaxinjishu, GetParam().size);
}

// The size is twice the stage up to 9 (9 gives 18) and three times from 10 on (39 gives 117).
// Stage 40 reaches 120, and stage 75 still has 120, not 225.
INSTANTIATE_TEST_SUITE_P(Stages, WaveSizeTest,
                         ::testing::Values(WaveCase{1, 2}, WaveCase{9, 18}, WaveCase{10, 30},
                                           WaveCase{39, 117}, WaveCase{40, 120},
                                           WaveCase{75, 120}));

TEST_F(WavesTest, APauseStopsTheSpawningAndRestartsItsTimer) {
    confirmedRun();
    store.setInt("guanka", 5);
    load();
    untilWaveStart();
    while (tanks().size() < 3) frames(1);
    // Five of the nine frames between two tanks, so the pause falls in the middle of a wait.
    frames(5);
    EXPECT_GT(luoji().tankeshengchengtime, 0.0f);
    luoji().isgongji = false;
    frames(1);
    EXPECT_EQ(luoji().tankeshengchengtime, 0.0f);
    frames(120);
    EXPECT_EQ(tanks().size(), 3u);
    luoji().isgongji = true;
    // The wait starts over from zero after the pause. Had the timer kept its five frames, the
    // fourth tank would come after four more, not nine.
    frames(8);
    EXPECT_EQ(tanks().size(), 3u);
    frames(1);
    EXPECT_EQ(tanks().size(), 4u);
}

TEST_F(WavesTest, AStageRunsFromItsFirstTankToItsClear) {
    confirmedRun(1, 1);
    load();
    untilWaveStart();
    while (tanks().size() < 2) frames(1);
    // Holds the tanks in the order they came. wave[1] is used to the end of the test, which works
    // because the survivor outlives the stage.
    std::vector<Tangke*> wave = tanks();
    frames(1);
    for (Tangke* t : wave) {
        EXPECT_EQ(t->tankexueliang, 350);  // stage 1 x 50 x difficulty 1 + 300
        EXPECT_EQ(t->tankexianyouxueliang, 350);
    }

    // A kill pays 200 gold at difficulty 1 and half the bar (a wave of 2), stored at once.
    int32_t gold = luoji().jinbi;
    float experience = luoji().xianyoujingyanzhi;
    luoji().jingyantime = 0;  // no passive pulse in the kill's frame
    // Tests kill an enemy by emptying its hit points and playing a frame; the game notices the
    // death and pays for it in that frame.
    wave[0]->tankexianyouxueliang = 0;
    frames(1);
    EXPECT_EQ(luoji().jinbi, gold + 200);
    EXPECT_FLOAT_EQ(luoji().xianyoujingyanzhi, experience + 0.5f);
    EXPECT_EQ(luoji().tankesiwangjishu, 1);
    // The fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(store.getInt("tankesiwangjishu", -1), 1);
    EXPECT_EQ(enemies(), 1);

    // The survivor regains its stage number of hit points a second.
    wave[1]->tankexianyouxueliang = 340;
    // Restarting the timer makes the waits exact: 0.95 s falls short of the one-second pulse, and
    // 0.1 s more passes it. At 340 of 350 there is room for the gain.
    wave[1]->huixuetime = 0;
    seconds(0.95);
    EXPECT_EQ(wave[1]->tankexianyouxueliang, 340);
    seconds(0.1);
    EXPECT_EQ(wave[1]->tankexianyouxueliang, 341);

    // One tank is within stage 1's threshold: the clear comes 2 s after the kill.
    seconds(1.0);
    EXPECT_EQ(luoji().guanka, 2);
    // The first 200 is for the kill, the second for clearing the stage.
    EXPECT_EQ(luoji().jinbi, gold + 200 + 200);
    ASSERT_FALSE(log().messages().empty());
    EXPECT_EQ(log().messages().back(), "过关奖励\n200金币！");
    EXPECT_EQ(store.getInt("tankesiwangjishu", -1), 0);
    EXPECT_EQ(luoji().tankeshuaxinjishu, 0);
    // Two tanks for each stage number, as in stage 1: 2 x 2.
    EXPECT_EQ(luoji().tankeshuaxinshuliang, 4);
    EXPECT_EQ(enemies(), 1);  // the survivor stays
    seconds(1.0);
    EXPECT_EQ(enemies(), 5);  // and stage 2's four have come
}

// Stage 10k is reached by clearing stage 10k - 1 whose wave is all killed.
class ScheduleTest : public WavesTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScheduleTest, ReachingStageTenKBringsBossKOnce) {
    int k = GetParam();
    confirmedRun();
    store.setInt("guanka", 10 * k - 1);
    // As many kills as the largest wave in the size cases, so the stage clears without a shot
    // being needed.
    store.setInt("tankesiwangjishu", 120);
    store.setInt("isbossShengcheng", k);
    // With all nine counted as killed the launch rule adds none, so a boss seen later comes from
    // the schedule.
    store.setInt("jianchaboss", 9);
    load();
    untilWaveStart();
    EXPECT_TRUE(bosses().empty());
    EXPECT_EQ(store.getInt("isbossShengcheng", -1), k);  // stored at every wave start
    while (luoji().guanka == 10 * k - 1) frames(1);
    std::string name = "boss0" + std::to_string(k) + "wuti";
    ASSERT_EQ(bosses(), std::vector<std::string>{name});
    glm::vec3 at = scene().find(name)->transform().position();
    // A scheduled boss may appear up to 13 units off centre, while one brought back at launch
    // stays within 3.
    EXPECT_LE(std::abs(at.x), 13.0f);
    EXPECT_LE(std::abs(at.y - 28.0f), 5.0f);
    // The number moves on in memory and in the store together, so a relaunch does not schedule the
    // same boss again.
    EXPECT_EQ(luoji().isbossShengcheng, k + 1);
    EXPECT_EQ(store.getInt("isbossShengcheng", -1), k + 1);
    // The first boss is counted in words and the others in digits: for k = 2 the line is
    // 第2个boss的isbossshengcheng=3.
    std::string line = (k == 1 ? std::string("第一个") : "第" + std::to_string(k) + "个") +
                       "boss的isbossshengcheng=" + std::to_string(k + 1);
    EXPECT_TRUE(log().contains(line)) << line;
}

// The end of Range is exclusive, so this runs bosses 1 to 9.
INSTANTIATE_TEST_SUITE_P(Bosses, ScheduleTest, ::testing::Range(1, 10));

TEST_F(WavesTest, TheScheduleSpawnsNothingOffItsStagesOrOutOfTurn) {
    start(10);
    // Stage 11 is no multiple of ten; stage 20 belongs to boss 2, so neither 3 nor 1 may come
    // there; and stage 100 would need a tenth boss.
    for (auto [stage, next] : {std::pair{11, 2}, {20, 3}, {20, 1}, {100, 10}}) {
        luoji().guanka = stage;
        luoji().isbossShengcheng = next;
        luoji().ShengchengBoss();
        EXPECT_TRUE(bosses().empty()) << stage << " " << next;
        // The number is stored even when no boss comes, and it stays unchanged.
        EXPECT_EQ(store.getInt("isbossShengcheng", -1), next);
    }
}

// killed goes into jianchaboss; back lists the expected bosses in the order they are made.
struct RespawnCase {
    int stage, killed;
    std::vector<std::string> back;
};
class RespawnTest : public WavesTest, public ::testing::WithParamInterface<RespawnCase> {};

TEST_P(RespawnTest, ALaunchBringsBackTheBossesTheKillCountHasNotPassed) {
    confirmedRun();
    store.setInt("guanka", GetParam().stage);
    store.setInt("jianchaboss", GetParam().killed);
    // Puts the schedule past its last boss, so that whatever appears was brought back by the
    // launch rule.
    store.setInt("isbossShengcheng", 10);
    load();
    EXPECT_TRUE(bosses().empty());
    frames(1);  // the launch rule runs before the first frame
    EXPECT_EQ(bosses(), GetParam().back);
    for (GameObject* e : luoji().tankejidi->transform().children()) {
        glm::vec3 at = e->transform().position();
        EXPECT_LE(std::abs(at.x), 3.0f);
        EXPECT_LE(std::abs(at.y - 28.0f), 5.0f);
    }
}

// Boss b returns when the stage is at least 10 x b and b is above the kill count. At stage 95 with
// 4 killed these are 5 to 9; at stage 25 with 1 killed, just boss 2.
INSTANTIATE_TEST_SUITE_P(
    Launches, RespawnTest,
    ::testing::Values(
        RespawnCase{9, 0, {}}, RespawnCase{10, 0, {"boss01wuti"}}, RespawnCase{10, 1, {}},
        RespawnCase{25, 0, {"boss01wuti", "boss02wuti"}}, RespawnCase{25, 1, {"boss02wuti"}},
        RespawnCase{95, 4, {"boss05wuti", "boss06wuti", "boss07wuti", "boss08wuti", "boss09wuti"}},
        RespawnCase{95, 9, {}}));

TEST_F(WavesTest, ABossComesBackWholeAtRelaunchUntilItIsKilled) {
    confirmedRun();
    store.setInt("guanka", 9);
    // The whole wave of stage 9 (2 x 9) already counts as killed, so the stage clears by itself
    // and boss 1 comes with stage 10.
    store.setInt("tankesiwangjishu", 18);
    load();
    untilWaveStart();
    while (luoji().guanka == 9) frames(1);
    ASSERT_EQ(bosses(), std::vector<std::string>{"boss01wuti"});
    // Nearly dead, so that full hit points after the relaunch can't be the old ones.
    Boss::_boss->bossxianyouxueliang = 5;

    // Hit points are not stored: the relaunch brings it back whole, near the anchor, and the
    // wave start of stage 10 does not bring a second.
    session.load();
    // The launch rule needs this frame. From here Boss::_boss is the new boss, so it is read
    // afresh and not kept across the load.
    frames(1);
    ASSERT_EQ(bosses(), std::vector<std::string>{"boss01wuti"});
    EXPECT_LE(std::abs(Boss::_boss->transform().position().x), 3.0f);
    EXPECT_EQ(Boss::_boss->bossxianyouxueliang, 15000);
    untilWaveStart();
    EXPECT_EQ(bosses(), std::vector<std::string>{"boss01wuti"});
    EXPECT_EQ(store.getInt("isbossShengcheng", -1), 2);

    Boss::_boss->bossxianyouxueliang = 0;
    frames(1);
    EXPECT_EQ(store.getInt("jianchaboss", -1), 1);
    // The stored kill count of 1 now covers boss 1, so neither the launch rule nor the wave start
    // may bring it.
    session.load();
    frames(1);
    untilWaveStart();
    EXPECT_TRUE(bosses().empty());
}

// The first four fields are set before the purchase, the other four expected after it. heroes
// counts those standing in the scene and owned is the game's own counter; the two may differ.
struct BuyCase {
    int heroes, owned, coins, price;
    int coinsAfter, priceAfter, heroesAfter, ownedAfter;
    std::string message;
};
class BuyHeroTest : public WavesTest, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(BuyHeroTest, BuyingAHeroPaysAndAddsOneUpToTwo) {
    const BuyCase& c = GetParam();
    confirmedRun();
    load();
    frames(1);
    GameObject* spawn = &*luoji().playchushengdi;
    while (spawn->transform().childCount() < c.heroes) luoji().KaishiShuaguai();
    // Set after the loop that adds heroes, so anything it changed is overwritten.
    luoji().guaiwushuliang = c.owned;
    luoji().youxibi = c.coins;
    luoji().maiguaihuafei = c.price;
    log().clear();
    // An empty result means the action ran. A refused purchase is no call error; it shows as a
    // message to the player.
    ASSERT_EQ(gameActions().call("LuoJi.GoumaiGuaiwu"), "");
    EXPECT_EQ(luoji().youxibi, c.coinsAfter);
    EXPECT_EQ(luoji().maiguaihuafei, c.priceAfter);
    EXPECT_EQ(heroes(), c.heroesAfter);
    EXPECT_EQ(luoji().guaiwushuliang, c.ownedAfter);
    if (c.message.empty())
        EXPECT_TRUE(log().messages().empty());
    else
        EXPECT_EQ(log().messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(log().contains("guaiwushuliang=" + std::to_string(c.ownedAfter)));
    for (GameObject* h : spawn->transform().children()) EXPECT_TRUE(h->compareTag("Player"));
}

// Having exactly the price is enough, and the price then rises by one (5 to 6) but not beyond 30.
// A refusal leaves coins, price and heroes alone.
INSTANTIATE_TEST_SUITE_P(Purchases, BuyHeroTest,
                         ::testing::Values(BuyCase{1, 1, 5, 5, 0, 6, 2, 2, ""},
                                           BuyCase{1, 1, 4, 5, 4, 5, 1, 1, "游戏币不够！"},
                                           BuyCase{1, 1, 40, 30, 10, 30, 2, 2, ""},
                                           BuyCase{2, 2, 10, 5, 10, 5, 2, 2, "最多2个！"},
                                           // The launch rule has not yet added the second it owns.
                                           BuyCase{1, 2, 10, 5, 10, 5, 1, 2, "最多1个！"}));

TEST_F(WavesTest, TheBuyButtonInTheHeadsUpBandBuysAHeroAndCarriesThePriceLabel) {
    confirmedRun();
    // Three coins with two left afterwards means a price of 1, so the second click is refused for
    // the number of heroes, not for lack of coins.
    store.setInt("youxibi", 3);
    load();
    frames(1);
    auto* buy = scene().find("GoumaiGuaiwu")->getComponent<Button>();
    ASSERT_NE(buy, nullptr);
    // Compares pointers: the button's caption must be the very label the game holds as maiguaitxt.
    EXPECT_EQ(kit::caption(*buy), luoji().maiguaitxt.get());
    EXPECT_EQ(ui::whyNotPressable(scene(), *buy), "");
    buy->click();
    EXPECT_EQ(heroes(), 2);
    EXPECT_EQ(luoji().youxibi, 2);
    buy->click();
    EXPECT_EQ(log().messages().back(), "最多2个！");
}

TEST_F(WavesTest, TheDumpListsEveryLiveTankAndBoss) {
    start(10);
    Tangke* a = tank({-5, 1});
    Tangke* b = tank({6, -2});
    // Paused, so that the enemies keep their places during the frame below.
    luoji().isgongji = false;
    ASSERT_EQ(gameActions().call("LuoJi.Updateboss", std::string("2")), "");
    play(1.0 / 60.0);
    // Lowered after the frame and just before the dump, so that hp and maxHp differ in the first
    // entry.
    a->tankexianyouxueliang -= 40;
    nlohmann::json list = session.dump()["enemies"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["kind"], "tank");
    EXPECT_FLOAT_EQ(list[0]["x"].get<float>(), a->transform().position().x);
    EXPECT_FLOAT_EQ(list[0]["y"].get<float>(), a->transform().position().y);
    EXPECT_EQ(list[0]["hp"], a->tankexueliang - 40);
    // Stage 10 x 50 + 300, the same sum that gives 350 at stage 1.
    EXPECT_EQ(list[0]["maxHp"], 800);
    EXPECT_FLOAT_EQ(list[1]["x"].get<float>(), b->transform().position().x);
    EXPECT_EQ(list[2]["kind"], "boss");
    EXPECT_EQ(list[2]["hp"], 15000);
    EXPECT_EQ(list[2]["maxHp"], 15000);
}

struct CallCase {
    std::string name, arg, error;
};
class EnemyActionTest : public WavesTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(EnemyActionTest, TheEnemyOperationsRunByNameAndRefuseBadArguments) {
    start(10);
    tank();
    // A tank and a boss must both be there, and have had a frame, before the actions that work on
    // them are called.
    luoji().Updateboss(luoji().boss01wuti);
    play(1.0 / 60.0);
    std::optional<std::string> arg;
    // An empty string in the case stands for no argument at all, not for an empty one.
    if (!GetParam().arg.empty()) arg = GetParam().arg;
    EXPECT_EQ(gameActions().call(GetParam().name, arg), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, EnemyActionTest,
    ::testing::Values(CallCase{"LuoJi.Shengchengtanke", "", ""},
                      CallCase{"LuoJi.ShengchengBoss", "", ""},
                      CallCase{"LuoJi.KaishiShengchengboss", "", ""},
                      CallCase{"LuoJi.Kaishiboss", "9", ""},
                      CallCase{"LuoJi.Updateboss", "0", "expects a boss number from 1 to 9"},
                      CallCase{"LuoJi.Updateboss", "", "expects a boss number from 1 to 9"},
                      CallCase{"Tangke.Playjingyan", "2.5", ""},
                      CallCase{"Tangke.Playjingyan", "lots", "expects a number"},
                      CallCase{"Tangke.TankeSiwang", "", ""}, CallCase{"Boss.ZengjiaKeji", "", ""},
                      CallCase{"TankeFasheqi.TankeGongji", "", ""},
                      CallCase{"BossFasheeqi.FasheBosszidan", "", ""},
                      CallCase{"KouxueXianshi.KouxueTanchuang", "", "expects a whole number"}));

// The argument 3 is a valid whole number, so the last error can only be about the absent object.
TEST_F(WavesTest, EnemyOperationsSayWhenThereIsNothingToActOn) {
    start(1);
    EXPECT_EQ(gameActions().call("Tangke.TankeHuixue"), "there is no Tangke in the scene");
    EXPECT_EQ(gameActions().call("Boss.BossSiwang"), "there is no Boss in the scene");
    EXPECT_EQ(gameActions().call("KouxueXianshi.KouxueTanchuang", std::string("3")),
              "there is no KouxueXianshi in the scene");
}

}  // namespace
