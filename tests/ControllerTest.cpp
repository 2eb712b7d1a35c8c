/*
 * Drives the run controller LuoJi and the tech tree KeJi through loaded scenes: loading and
 * saving, the stage flow, the two ends of a run, the game speed, multiplied gold and the tech
 * values. A test seeds the store, loads, steps frames or seconds, and compares fields, panels and
 * stored values. Seeding has to come before load(), which reads the keys, and a value derived from
 * a live field follows only once a frame has run. Waits stop just short of a limit and then step
 * just past it, so both sides of the limit are checked. store.endFrame() closes a batch of writes,
 * and lastBatch() then shows what was handed over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "game/GameActions.h"
#include "platform/Collider.h"

using namespace qm;
using qm::testing::GameTest;

namespace {

class LoadTest : public GameTest {};

// The store is empty here, so the fields show the defaults. The sixty frames at the end prove that
// nothing starts by itself while the setup screen is up.
TEST_F(LoadTest, AFirstLaunchStartsFromTheDefaultsOnTheSetupScreen) {
    load();
    LuoJi& l = luoji();
    EXPECT_EQ(l.guanka, 1);
    EXPECT_EQ(l.jinbi, 100);
    EXPECT_EQ(l.youxibi, 1);
    EXPECT_EQ(l.chengbaorongliang, 10000);
    EXPECT_EQ(l.jinkuangjinbi, 10);
    EXPECT_EQ(l.jinkuangjinbiZong, 1000);
    EXPECT_EQ(l.jinkuanghuifuZongtime, 2.0f);
    EXPECT_EQ(l.jinkuanghuifuXianYoutime, 2.0f);
    EXPECT_EQ(l.jinkuanghuifuliang, 10);
    EXPECT_EQ(l.chezaijinbi, 10);
    EXPECT_EQ(l.chengbaofacheCD, 2.0f);
    // The six upgrade prices share the same opening value.
    for (int32_t price :
         {l.jinkuangCDHuafei, l.jinkuanghuifulianghuafei, l.jinkuangZongjinbishengjihuafei,
          l.chengbaofacheCDhuafei, l.chezaihuafei, l.chengbaoronglianghuafei})
        EXPECT_EQ(price, 12);
    EXPECT_EQ(l.zhujidengji, 0);
    EXPECT_EQ(l.guaiwushuliang, 1);
    EXPECT_EQ(l.wuqixuanze, 0);
    EXPECT_EQ(l.nandu, 0);
    EXPECT_EQ(l.fujixuanze, 0);
    EXPECT_FALSE(l.isgongji);
    EXPECT_TRUE(shown("wuqixuanzejiemian"));
    EXPECT_EQ(heroes(), 1);
    // Fixed values of the load and what the first Gengxin derived.
    EXPECT_EQ(l.shuangbeijinbi, 1);
    EXPECT_EQ(l.speed, 0.0f);  // the game is paused, so Gengxin already stopped the carts
    EXPECT_EQ(l.shengjicishu, 1);
    EXPECT_EQ(l.xueliang, 1500);
    EXPECT_EQ(l.tankeshuaxinshuliang, 2);
    frames(60);
    EXPECT_FALSE(l.isgongji);
    EXPECT_EQ(l.guanka, 1);
    EXPECT_FALSE(l.iskaishi);
}

TEST_F(LoadTest, AConfirmedRunRunsAtOnceWithoutTheSetupOrCompanionScreen) {
    store.setInt("quedingkaishi", 1);
    load();
    EXPECT_TRUE(luoji().isgongji);
    EXPECT_FALSE(shown("wuqixuanzejiemian"));
    EXPECT_FALSE(shown("fujixuanzejiemian"));
    // The cart speed is derived by the frame's rules pass, not by the load, so it is read after a
    // frame.
    frames(1);
    EXPECT_EQ(luoji().speed, 5.0f);
}

// Seeds the store from LuoJi's own key table and compares field by field after the load, so a key
// added to the table is covered without a change here. A key read into the wrong field shows up as
// a value that belongs to another key.
TEST_F(LoadTest, EveryKeyIsReadIntoItsField) {
    // A distinct value per key, of the key's kind.
    int n = 0;
    std::map<std::string, Store::Value> written;
    // A value of its own for each key, within what the game reaches (beyond it the load
    // would bring it back).
    for (const LuoJi::Key& k : LuoJi::keys()) {
        ++n;
        if (k.kind == Store::Kind::Int) {
            // Widened to 64 bits before the subtraction, because a range such as 0 to the largest
            // int has a size that no longer fits in 32 bits.
            const int64_t span = int64_t{k.intMost} - k.intLeast + 1;
            // Wide ranges get 1000 + n above zero or above their lower limit. Narrow ones wrap
            // within their limits: a range of 0 to 5 with n = 8 has a span of 6 and gets 8 % 6 =
            // 2. Values in narrow ranges can therefore repeat between keys.
            store.setInt(k.name, span > 2000 ? std::max(k.intLeast, 0) + 1000 + n
                                             : static_cast<int32_t>(k.intLeast + n % span));
        } else {
            const float span = k.floatMost - k.floatLeast;
            // Wide ranges get n + 0.5 above zero or above their lower limit. Narrow ones get
            // between one and seven eighths of the range, so never a limit itself: 0 to 4 with n =
            // 9 gives 4 * 3 / 8 = 1.5.
            store.setFloat(k.name, span > 100.0f
                                       ? std::max(k.floatLeast, 0.0f) + 0.5f + static_cast<float>(n)
                                       : k.floatLeast + span * static_cast<float>(n % 7 + 1) / 8);
        }
        // Reading the entry back keeps its kind with its value, so the comparison below covers
        // both.
        written[k.name] = store.entries().at(k.name);
    }
    store.setInt("quedingkaishi", 0);  // stay on the setup screen so nothing moves
    // Capacities above every amount they cap, so the first rules pass keeps the amounts.
    store.setInt("chengbaorongliang", 100000);
    store.setInt("jinkuangjinbiZong", 100000);
    // These three keys were overwritten after the loop, so the expected values have to be taken
    // again.
    for (const char* name : {"quedingkaishi", "chengbaorongliang", "jinkuangjinbiZong"})
        written[name] = store.entries().at(name);
    load();
    // Since the seeded values lie within the limits, the load has no reason to log an error.
    for (const Log::Line& line : log().lines())
        EXPECT_NE(line.level, Log::Level::Error) << line.text;
    for (const LuoJi::Key& k : LuoJi::keys()) {
        // Keys the launch rule reads wait for the first frame.
        if (k.read == LuoJi::KeyRead::FirstFrame) continue;
        EXPECT_EQ(luoji().keyValue(k), written[k.name]) << k.name;
    }
    // The recovery countdown starts from the full stored interval.
    EXPECT_EQ(luoji().jinkuanghuifuXianYoutime, luoji().jinkuanghuifuZongtime);
    frames(1);
    // Checked after a frame, when the launch rule has run.
    EXPECT_EQ(luoji().keyValue(*LuoJi::key("xuedun")), written["xuedun"]);
}

TEST_F(LoadTest, FieldsThatAreNeverStoredStartAfresh) {
    confirmedRun();
    store.setFloat("shuangbeijinbitime", 100.0f);
    load();
    // The fields get values that differ from their starting ones after the load, so the reload has
    // something to reset. The save in between proves that Baocun does not carry them over.
    luoji().keyiquanxuan = 3;
    luoji().minjietime = 5;
    luoji().iszidongshengji = 1;
    luoji().iszidongmaibi = 1;
    luoji().shengjicishu = 100;
    luoji().Baocun();
    session.load();
    EXPECT_EQ(luoji().keyiquanxuan, 0);
    EXPECT_EQ(luoji().minjietime, 0.0f);
    EXPECT_EQ(luoji().iszidongmaibi, 0);
    EXPECT_EQ(luoji().shengjicishu, 1);
    // The automatic upgrade flag is checked only after a frame, unlike the fields above, which are
    // already reset by the load.
    frames(1);
    EXPECT_EQ(luoji().iszidongshengji, 0);
    // Multiplied gold comes back at the value of the last save moment.
    EXPECT_NEAR(luoji().shuangbeijinbitime, 100.0f, 0.1f);
    // Around 100 seconds are left, enough for double gold but far below the 3000 needed for
    // triple.
    EXPECT_EQ(luoji().shuangbeijinbi, 2);
}

TEST_F(LoadTest, TheSaveRoutineWritesItsKeysAndMarksASaveMoment) {
    load();
    // Closes the batch that holds the writes of the load, so the one read below belongs to Baocun
    // alone.
    store.endFrame();
    luoji().guanka = 12;
    luoji().jinbi = 777;
    // No step runs between this assignment and the save, so the play time is stored as exactly
    // 3.5.
    luoji().zonggongtime = 3.5f;
    luoji().Baocun();
    store.endFrame();
    const Store::Batch& batch = store.lastBatch();
    EXPECT_TRUE(batch.saveMoment);
    // Exactly the table's saved keys, written in this order.
    const std::vector<std::string> order = {"zonggongtime",
                                            "jinkuanghuifuZongtime",
                                            "jinkuangjinbi",
                                            "jinkuangCDHuafei",
                                            "jinkuangjinbiZong",
                                            "jinkuangZongjinbishengjihuafei",
                                            "jinkuanghuifuliang",
                                            "jinkuanghuifulianghuafei",
                                            "chengbaoronglianghuafei",
                                            "chengbaorongliang",
                                            "chengbaofacheCD",
                                            "chengbaofacheCDhuafei",
                                            "chezaihuafei",
                                            "chezaijinbi",
                                            "youxibi",
                                            "maiguaihuafei",
                                            "guaiwushuliang",
                                            "guanka",
                                            "zhujidengji",
                                            "xianyoujingyanzhi",
                                            "xueliangdengji",
                                            "huifudengji",
                                            "hujiadengji",
                                            "fanshangdengji",
                                            "zhuizongdengji",
                                            "liliangdengji",
                                            "jiqiangdengji",
                                            "xuedundengji",
                                            "xuedunanniuhuafei",
                                            "molidengji",
                                            "zhilidengji",
                                            "zhihuidengji",
                                            "xiqumofadengji",
                                            "xiqumofaanniuhuafei",
                                            "shihuapifudengji",
                                            "huoyantandengji",
                                            "bingzhuitandengji",
                                            "shuangbeijinbitime",
                                            "quanxuanhuafei",
                                            "shuaxinxuyaoyouxibi",
                                            "goumaidengjihuafei",
                                            "fujixueliang",
                                            "fujimofa",
                                            "istongguan",
                                            "issiwang",
                                            "jinbi"};
    // The table order is compared first, as a list. The batch iterates by key name, so the names
    // are sorted before the second comparison. All keys appear in the batch because a first launch
    // had stored none of these values; a write that changes nothing would not be queued.
    std::vector<std::string> saved;
    for (const LuoJi::Key* k : LuoJi::savedKeys()) saved.push_back(k->name);
    EXPECT_EQ(saved, order);
    std::vector<std::string> inBatch;
    for (auto& [key, value] : batch.sets) inBatch.push_back(key);
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(inBatch, saved);
    EXPECT_EQ(batch.sets.at("jinbi").i, 777);  // the gold goes with its stage
    // The save leaves the setup confirmation out, so saving cannot confirm a run by itself.
    EXPECT_EQ(batch.sets.count("quedingkaishi"), 0u);
    EXPECT_EQ(batch.sets.at("guanka").i, 12);
    EXPECT_EQ(batch.sets.at("zonggongtime").kind, Store::Kind::Float);
    EXPECT_EQ(batch.sets.at("zonggongtime").f, 3.5f);
    // The kind is checked apart from the value, because a float key holding a whole number could
    // otherwise be stored as an int unnoticed.
    for (const char* floatKey :
         {"jinkuanghuifuZongtime", "chengbaofacheCD", "xianyoujingyanzhi", "shuangbeijinbitime"})
        EXPECT_EQ(batch.sets.at(floatKey).kind, Store::Kind::Float) << floatKey;
}

class StageFlowTest : public GameTest {
  protected:
    // A stand-in enemy under the enemy base.
    GameObject* enemy() { return scene().createObject("enemy", luoji().tankejidi.get()); }
};

// The start of the first wave uses the same two-second wait as a clear but must not count as one:
// the stage stays 1, the gold stays 100 and no message appears.
TEST_F(StageFlowTest, TheFirstWaveStartsAfterTwoSecondsOfPlayWithoutAReward) {
    confirmedRun();
    load();
    seconds(1.9);
    EXPECT_FALSE(luoji().iskaishi);
    seconds(0.2);
    EXPECT_TRUE(luoji().iskaishi);
    EXPECT_TRUE(luoji().isTankesiwang);
    EXPECT_EQ(luoji().guanka, 1);
    EXPECT_EQ(luoji().jinbi, 100);
    EXPECT_EQ(store.getInt("guanka", -1), 1);  // the wave start saved
    EXPECT_TRUE(log().messages().empty());
}

TEST_F(StageFlowTest, ClearingAStagePaysItsRewardAndMovesOn) {
    confirmedRun();
    // With one kill stored, the wave's spawn count resumes at 1 instead of 0.
    store.setInt("tankesiwangjishu", 1);
    load();
    seconds(2.1);  // first wave start
    ASSERT_TRUE(luoji().iskaishi);
    EXPECT_EQ(luoji().tankeshuaxinjishu, 1);  // resumes the stored kills
    // The clear has its own two-second wait after the wave start, so it falls at about four
    // seconds of play.
    seconds(2.0);
    EXPECT_EQ(luoji().guanka, 2);
    // The opening 100 gold plus 200 for clearing stage 1.
    EXPECT_EQ(luoji().jinbi, 100 + 1 * 200);
    EXPECT_EQ(luoji().tankesiwangjishu, 0);
    EXPECT_EQ(luoji().tankeshuaxinjishu, 0);
    // The zeroed kills are stored along with the new stage. Otherwise a relaunch would resume
    // stage 2 with the kills of stage 1.
    EXPECT_EQ(store.getInt("tankesiwangjishu", -1), 0);
    EXPECT_EQ(store.getInt("guanka", -1), 2);
    ASSERT_EQ(log().messages().size(), 1u);
    EXPECT_EQ(log().messages()[0], "过关奖励\n200金币！");
    EXPECT_LT(luoji().tongjitime, 0.1f);  // restarted at the clear, six frames ago
}

// Stage 1 tolerates one enemy, so two hold the clear timer at zero. With one destroyed it runs for
// 1.0 second, stands still through a 3-second pause and runs for another 1.1, which takes it past
// the two seconds of a clear.
TEST_F(StageFlowTest, TooManyEnemiesHoldTheClearAndAPauseFreezesItsTimer) {
    confirmedRun();
    store.setInt("tankesiwangjishu",
                 2);  // the wave is all killed: only the stand-ins are on the field
    load();
    seconds(2.1);
    GameObject* a = enemy();
    GameObject* b = enemy();
    seconds(5);
    EXPECT_EQ(luoji().guanka, 1);
    EXPECT_EQ(luoji().jiancetankesiwangtime, 0.0f);
    scene().destroy(a);
    seconds(1.0);
    luoji().isgongji = false;
    float held = luoji().jiancetankesiwangtime;
    EXPECT_GT(held, 0.9f);
    seconds(3);
    // Compared exactly, since a paused timer must not gain even a single frame.
    EXPECT_EQ(luoji().jiancetankesiwangtime, held);
    EXPECT_EQ(luoji().guanka, 1);
    luoji().isgongji = true;
    seconds(1.1);
    EXPECT_EQ(luoji().guanka, 2);  // one survivor is within stage 1's threshold
    // The clear leaves the survivor where it is, still under the enemy base.
    EXPECT_TRUE(b->transform().parent() == luoji().tankejidi.get());
}

// A stage and the number of enemies that may remain on the field while it still counts as cleared.
struct ThresholdCase {
    int stage, threshold;
};
class ThresholdTest : public GameTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ThresholdTest, TheClearThresholdGrowsWithTheStage) {
    store.setInt("guanka", GetParam().stage);
    // No run is confirmed here, so the threshold is derived even while the setup screen holds the
    // game.
    load();
    frames(1);
    EXPECT_EQ(luoji().keyishuaguai, GetParam().threshold);
}

// The rows sit at both sides of the steps and fit 1 + stage / 10 in whole numbers with a ceiling
// of 5: 19 gives 2, 20 gives 3, 39 gives 4, 40 gives 5 and 100 still gives 5.
INSTANTIATE_TEST_SUITE_P(Stages, ThresholdTest,
                         ::testing::Values(ThresholdCase{1, 1}, ThresholdCase{9, 1},
                                           ThresholdCase{10, 2}, ThresholdCase{19, 2},
                                           ThresholdCase{20, 3}, ThresholdCase{39, 4},
                                           ThresholdCase{40, 5}, ThresholdCase{100, 5}));

class EndsTest : public GameTest {};

TEST_F(EndsTest, NoHeroLeftShowsTheDeathPanelAfterTwoSecondsOfPlay) {
    confirmedRun();
    load();
    // The scene starts with a single hero, so destroying the first child of the spawn point leaves
    // none.
    scene().destroy(luoji().playchushengdi->transform().child(0));
    seconds(1.9);
    EXPECT_EQ(luoji().issiwang, 0);
    EXPECT_FALSE(shown("silewuti"));
    seconds(0.2);
    EXPECT_EQ(luoji().issiwang, 1);
    EXPECT_EQ(store.getInt("issiwang", 0), 1);
    EXPECT_TRUE(shown("silewuti"));
    EXPECT_FALSE(luoji().isgongji);
    // A further second shows that the battle stays stopped and does not resume behind the panel.
    seconds(1);
    EXPECT_FALSE(luoji().isgongji);

    // Relaunched, the scene's hero is back, but the stored death shows the panel again.
    session.load();
    EXPECT_EQ(heroes(), 1);
    // The stored death waits for the same two seconds of play as a fresh one, although a hero is
    // on the field.
    seconds(1.9);
    EXPECT_FALSE(shown("silewuti"));
    seconds(0.2);
    EXPECT_TRUE(shown("silewuti"));
}

TEST_F(EndsTest, ReachingStageOneHundredShowsTheClearedPanelBeforeItsWave) {
    confirmedRun();
    store.setInt("guanka", 99);
    store.setInt("jianchaboss", 9);         // no boss comes back
    store.setInt("tankesiwangjishu", 120);  // and no tank of stage 99 is left
    load();
    seconds(2.1);  // the wave of stage 99 starts
    ASSERT_EQ(luoji().guanka, 99);
    seconds(2.0);  // cleared: stage 100
    EXPECT_EQ(luoji().guanka, 100);
    // The clear only moves the stage to 100. The rule that ends the run sees that number on a
    // later frame, hence the extra one.
    frames(1);
    EXPECT_EQ(luoji().istongguan, 1);
    EXPECT_EQ(store.getInt("istongguan", 0), 1);
    EXPECT_TRUE(shown("tongguanwuti"));
    EXPECT_FALSE(luoji().isgongji);
}

// Fills the store with both run state and tech state, restarts, and compares the whole store with
// a short list. The tech points, tech levels and the purchase flag survive, while stage, weapon
// and multiplied gold go back to their starting values.
TEST_F(EndsTest, TheRestartKeepsTheTechTreeAndErasesTheRun) {
    confirmedRun(2, 3);
    store.setInt("guanka", 40);
    store.setInt("issiwang", 1);
    store.setInt("zongkejidian", 55);
    store.setInt("xianyoukejidian", 21);
    store.setInt("kejijinbidengji", 4);
    store.setInt("isgoumaiwuqi", 1);
    store.setFloat("shuangbeijinbitime", 5000.0f);
    load();
    frames(1);
    // Closes the writes made so far, so that the last batch examined at the end is the one made by
    // the restart.
    store.endFrame();
    ASSERT_TRUE(gameActions().call("LuoJi.ChongxinKaishi").empty());
    EXPECT_TRUE(log().contains("场内没有怪物了，是否重来"));
    // The restart only requests the new scene. Until this call has rebuilt it, the checks below
    // would not see the fresh run.
    session.settle();  // the scene is rebuilt
    frames(1);
    EXPECT_EQ(luoji().guanka, 1);
    EXPECT_EQ(luoji().wuqixuanze, 0);
    EXPECT_EQ(luoji().shuangbeijinbitime, 0.0f);
    EXPECT_TRUE(shown("wuqixuanzejiemian"));
    EXPECT_FALSE(shown("silewuti"));
    EXPECT_EQ(keji().zongkejidian, 55);
    EXPECT_EQ(keji().xianyoukejidian, 21);
    EXPECT_EQ(keji().kejijinbidengji, 4);
    // Levels that were never raised are written back as 1, their starting level, and the two
    // end-of-run marks are written as 0.
    std::map<std::string, int> expected = {{"issiwang", 0},         {"istongguan", 0},
                                           {"zongkejidian", 55},    {"xianyoukejidian", 21},
                                           {"kejijinbidengji", 4},  {"kejizongxuedengji", 1},
                                           {"kejizongmodengji", 1}, {"kejihuixuedengji", 1},
                                           {"kejihuimodengji", 1},  {"kejiguoguanjinbidengji", 1},
                                           {"iszidongmaiguai", 0},  {"isgoumaiwuqi", 1}};
    // The size check catches leftovers. A surviving guanka, for example, would pass the comparison
    // by name below, which only looks at expected keys.
    EXPECT_EQ(store.entries().size(), expected.size());
    for (auto& [key, v] : expected) EXPECT_EQ(store.getInt(key, -1), v) << key;
    // The delete-all and the write-back were handed over together.
    const Store::Batch& batch = store.lastBatch();
    // The clear is applied ahead of the sets of the same batch. As separate batches they would
    // leave a moment in which the tech tree is erased and not yet written back.
    EXPECT_TRUE(batch.clearFirst);
    EXPECT_EQ(batch.sets.size(), expected.size());
}

struct SpeedCase {
    float before, after;
};
class SpeedTest : public GameTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTest, TheSpeedButtonCycles) {
    load();
    engine().clock().setTimeScale(GetParam().before);
    luoji().Jiasu();
    EXPECT_EQ(engine().clock().timeScale(), GetParam().after);
}

// The button steps through 1, 1.5 and 2 and then returns to 1. A scale outside that cycle, such as
// 1.25 or 0.5, also goes to 1.
INSTANTIATE_TEST_SUITE_P(Scales, SpeedTest,
                         ::testing::Values(SpeedCase{1.0f, 1.5f}, SpeedCase{1.5f, 2.0f},
                                           SpeedCase{2.0f, 1.0f}, SpeedCase{1.25f, 1.0f},
                                           SpeedCase{0.5f, 1.0f}));

class ClockRulesTest : public GameTest {};

// One second at normal speed adds 1 and one second at double speed adds 2, for a total of 3. The
// tolerances leave room for a fixed step that falls just outside the measured time.
TEST_F(ClockRulesTest, PlayTimeGrowsEveryFixedStepPausedOrNotAndFasterAtHigherSpeed) {
    load();  // paused on the setup screen
    seconds(1.0);
    EXPECT_NEAR(luoji().zonggongtime, 1.0f, 0.021f);
    engine().clock().setTimeScale(2.0f);
    seconds(1.0);
    EXPECT_NEAR(luoji().zonggongtime, 3.0f, 0.041f);
}

TEST_F(ClockRulesTest, TheLaunchRuleResetsTheSpeedAndAddsTheOwnedHeroesTwoSecondsApart) {
    confirmedRun();
    // More than the two heroes a run can own only comes from a damaged save: two come back.
    store.setInt("guaiwushuliang", 3);
    store.setInt("xuedun", 250);
    load();
    // Set before the first frame, so the launch rule has a speed to reset.
    engine().clock().setTimeScale(2.0f);
    frames(1);
    EXPECT_EQ(engine().clock().timeScale(), 1.0f);
    EXPECT_EQ(luoji().xuedun, 250);
    EXPECT_TRUE(luoji().isTankesiwang);
    // The scene brings one hero and the second follows after two seconds. A third would be due at
    // four, so the count is taken again at 4.1 seconds to prove that the stored 3 was cut to 2.
    seconds(1.9);
    EXPECT_EQ(heroes(), 1);
    seconds(0.2);
    EXPECT_EQ(heroes(), 2);
    seconds(2.0);
    EXPECT_EQ(heroes(), 2);
    // Each came in at the spawn point and has walked along the heroes' row since.
    glm::vec3 spawn = luoji().playchushengdi->transform().position();
    for (int i = 0; i < heroes(); ++i) {
        GameObject* hero = luoji().playchushengdi->transform().child(i);
        EXPECT_TRUE(hero->compareTag("Player"));
        EXPECT_EQ(hero->transform().position().y, spawn.y);
        // Only a loose bound on the walk along x, since the exact position depends on how long
        // each hero has been walking.
        EXPECT_LT(std::abs(hero->transform().position().x - spawn.x), 18.0f);
    }
}

// The stored seconds of multiplied gold, and the multiplier and remaining seconds expected after
// one second of play.
struct GoldCase {
    float stored;
    int multiplierAfterFrame;
    float left;  // after one second
};
class MultipliedGoldTest : public GameTest, public ::testing::WithParamInterface<GoldCase> {};

TEST_P(MultipliedGoldTest, TheMultiplierFollowsTheTimeLeft) {
    confirmedRun();
    store.setFloat("shuangbeijinbitime", GetParam().stored);
    load();
    seconds(1.0);
    EXPECT_EQ(luoji().shuangbeijinbi, GetParam().multiplierAfterFrame);
    EXPECT_NEAR(luoji().shuangbeijinbitime, GetParam().left, 0.05f);
}

// Time left gives double gold, and more than 3000 seconds gives triple. 3000.5 starts above that
// line but drops to 2999.5 within the second, so it ends at double. A negative time becomes 0, and
// 9000 is cut to 7200 before the second is taken off, leaving 7199.
INSTANTIATE_TEST_SUITE_P(Times, MultipliedGoldTest,
                         ::testing::Values(GoldCase{0.0f, 1, 0.0f}, GoldCase{-5.0f, 1, 0.0f},
                                           GoldCase{1500.0f, 2, 1499.0f},
                                           GoldCase{3000.5f, 2, 2999.5f},
                                           GoldCase{3300.0f, 3, 3299.0f},
                                           GoldCase{9000.0f, 3, 7199.0f}));

TEST_F(ClockRulesTest, ARewardAddsHalfAnHourAndIsStoredAtOnce) {
    confirmedRun();
    store.setFloat("shuangbeijinbitime", 1500.0f);
    load();
    // Adds 1800 seconds to the stored 1500 and writes the 3300 without waiting for a save, so the
    // reward survives a relaunch right after it. Being above 3000, it also lifts the multiplier to
    // 3 on the next frame.
    luoji().Shuangbeijinbi();
    EXPECT_EQ(store.getFloat("shuangbeijinbitime", 0.0f), 3300.0f);
    EXPECT_TRUE(log().contains("获得双倍"));
    frames(1);
    EXPECT_EQ(luoji().shuangbeijinbi, 3);
    // Triple gold needs more than 3000 seconds, so a frame that starts from exactly 3000 ends at
    // double.
    luoji().shuangbeijinbitime = 3000.0f;
    frames(1);
    EXPECT_EQ(luoji().shuangbeijinbi, 2);
}

TEST_F(ClockRulesTest, TheTestActionsGrantAndBoost) {
    load();
    frames(1);
    luoji().Ceshi01();
    EXPECT_EQ(luoji().keyiquanxuan, 3);
    // The first launch starts with 1, and the action adds 1000.
    EXPECT_EQ(luoji().youxibi, 1001);
    EXPECT_EQ(keji().zongkejidian, 10);
    EXPECT_EQ(keji().xianyoukejidian, 10);
    // The fallback of -1 shows that the key is absent: the points exist only in the live object so
    // far.
    EXPECT_EQ(store.getInt("zongkejidian", -1), -1);  // stored at the next tech save only
    // Two calls in a row show a toggle between double and normal speed.
    luoji().Ceshi02();
    EXPECT_EQ(engine().clock().timeScale(), 2.0f);
    luoji().Ceshi02();
    EXPECT_EQ(engine().clock().timeScale(), 1.0f);
    // Only skills that already have a level are raised: 3 becomes 4 and 1 becomes 2, while the two
    // left at 0 stay there.
    luoji().jiqiangdengji = 3;
    luoji().huoyantandengji = 1;
    luoji().Ceshi03();
    EXPECT_EQ(luoji().jiqiangdengji, 4);
    EXPECT_EQ(luoji().zhuizongdengji, 0);
    EXPECT_EQ(luoji().huoyantandengji, 2);
    EXPECT_EQ(luoji().bingzhuitandengji, 0);
}

TEST_F(ClockRulesTest, TheFreeSelectAllMarkerAndTheUpgradeLockFollowTheirFields) {
    confirmedRun();
    load();
    frames(1);
    // The marker is hidden at this point, so it has to be found by a search that covers inactive
    // objects.
    EXPECT_FALSE(scene().findIncludingHidden("mianfeiquanxuanwuti")->activeSelf());
    luoji().keyiquanxuan = 2;
    frames(1);
    EXPECT_TRUE(scene().findIncludingHidden("mianfeiquanxuanwuti")->activeSelf());
    EXPECT_TRUE(scene().findIncludingHidden("shengjisuo")->activeSelf());
    // The lock shows while its timer is still short and goes away after about a second of play.
    // Setting the timer back to zero brings it up again on the next frame.
    seconds(1.0);
    EXPECT_FALSE(scene().findIncludingHidden("shengjisuo")->activeSelf());
    luoji().shengjisuotime = 0;
    frames(1);
    EXPECT_TRUE(scene().findIncludingHidden("shengjisuo")->activeSelf());
}

class TechRecordTest : public GameTest {};

TEST_F(TechRecordTest, ATechTreeLoadsItsKeysAndDerivesItsValues) {
    load();
    EXPECT_EQ(keji().kejijinbidengji, 0);  // levels arrive before its first frame
    frames(1);
    // An absent level counts as 1, and the values below are those of the first level.
    EXPECT_EQ(keji().kejijinbidengji, 1);
    EXPECT_EQ(keji().kejijinbi, 100);
    EXPECT_EQ(keji().kejizongxue, 40);
    EXPECT_EQ(keji().kejizongmo, 40);
    EXPECT_FLOAT_EQ(keji().kejihuixue, 0.01f);
    EXPECT_FLOAT_EQ(keji().kejihuimo, 0.01f);
    EXPECT_EQ(keji().kejiguoguanjinbi, 200);

    // Written to the store rather than to the live object, so the reload has to pick them up.
    store.setInt("iszidongmaiguai", 1);
    store.setInt("kejiguoguanjinbidengji", 3);
    session.load();
    EXPECT_EQ(keji().iszidongmaiguai, 1);  // read at creation
    frames(1);
    // Level 3 gives 400 where level 1 gave 200. The value is derived from the level, so it too
    // needs the frame.
    EXPECT_EQ(keji().kejiguoguanjinbi, 400);
    // Emptied first: a write of a value the store already holds queues nothing.
    store.deleteAll();
    keji().Baocun();
    std::vector<std::string> written;
    // The batch has to be closed before lastBatch() can show the writes of Baocun.
    store.endFrame();
    for (auto& [key, v] : store.lastBatch().sets) written.push_back(key);
    // Ten matches the restart test above, whose twelve entries are these tech keys plus issiwang
    // and istongguan.
    EXPECT_EQ(written.size(), 10u);
}

}  // namespace
