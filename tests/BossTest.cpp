/*
 * Plays bosses in the running scene and checks their hit points, firing cycle, damage by tag and
 * school, rewards for a kill, and which boss the shared slot names. Levels and totals go into the
 * store first, then start picks the stage, school and difficulty, and only then is a boss spawned
 * through LuoJi. From there a test sets fields or lays tagged objects on the boss, steps frames,
 * and reads the outcome from the boss, LuoJi, KeJi, the store or the log.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "EnemyFixture.h"
#include "platform/Animator.h"

using namespace qm;
using qm::testing::EnemyTest;
using qm::testing::must;

namespace {

class BossTest : public EnemyTest {
  protected:
    // Spawns the first boss prefab and steps one frame before reading it back from the shared
    // slot. The pointer is raw, so a test that looks at the boss after its death keeps a Ref
    // instead.
    Boss* boss() {
        luoji().Updateboss(luoji().boss01wuti);
        play(1.0 / 60.0);
        return &must(Boss::_boss.get());
    }
    // Damage taken so far, net of any healing.
    int64_t lost(const Boss* b) { return must(b).bosszongxueliang - must(b).bossxianyouxueliang; }
    bool firing(const Boss* b) { return b->fashexiaoguo->activeSelf(); }
};

struct BossHpCase {
    int stage, difficulty;
    int64_t hitPoints;
};
class BossHpTest : public BossTest, public ::testing::WithParamInterface<BossHpCase> {};

// A fresh boss starts full: total, current and bar all agree.
TEST_P(BossHpTest, HitPointsGrowWithTheCubeOfTheStageThenItsSquare) {
    start(GetParam().stage, 1, GetParam().difficulty);
    Boss* b = boss();
    EXPECT_EQ(b->bosszongxueliang, GetParam().hitPoints);
    EXPECT_EQ(b->bossxianyouxueliang, GetParam().hitPoints);
    EXPECT_EQ(b->bossxuetiao->fillAmount(), 1.0f);
}

// With s the stage and d the difficulty, the rows up to stage 50 fit 10000 + 5·d²·s³, and those
// above it fit 10000 + 250·d²·s². Stage 30 at difficulty 2 gives 10000 + 20·27000 = 550000; stage
// 51 at difficulty 1 gives 10000 + 250·2601 = 660250. Both forms give 635000 at stage 50, so there
// is no jump where they meet. Difficulty 0 leaves just the 10000.
INSTANTIATE_TEST_SUITE_P(Stages, BossHpTest,
                         ::testing::Values(BossHpCase{10, 1, 15000}, BossHpCase{30, 2, 550000},
                                           BossHpCase{50, 1, 635000}, BossHpCase{51, 1, 660250},
                                           BossHpCase{90, 3, 18235000}, BossHpCase{10, 0, 10000}));

struct CycleCase {
    float before;
    float after;
    bool shown;
};
class BossCycleTest : public BossTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(BossCycleTest, TheFiringWindowIsTheFirstThreeTenthsOfEachSecond) {
    start(10);
    Boss* b = boss();
    auto* animator = b->gameObject().getComponent<Animator>();
    ASSERT_EQ(b->donghua.get(), animator);
    b->fashetime = GetParam().before;
    play(1.0 / 60.0);
    EXPECT_NEAR(b->fashetime, GetParam().after, 1e-5f);
    EXPECT_EQ(firing(b), GetParam().shown);
    EXPECT_EQ(animator->getBool("isBossFashe"), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Timer, BossCycleTest,
    ::testing::Values(CycleCase{0.0f, 1 / 60.0f, true}, CycleCase{0.27f, 0.27f + 1 / 60.0f, true},
                      CycleCase{0.29f, 0.29f + 1 / 60.0f, false},
                      CycleCase{0.9f, 0.9f + 1 / 60.0f, false},
                      // Carried across 1.0: hidden, and the cycle starts again.
                      CycleCase{0.99f, 0.0f, false}));

TEST_F(BossTest, APausedBossHoldsItsCycleButStillDiesAndNeverHealsOrShowsNumbers) {
    start(10);
    // A Ref reads as false once its boss is destroyed, which the last check relies on.
    Ref<Boss> b = boss();
    b->fashetime = 0.1f;
    play(1.0 / 60.0);
    ASSERT_TRUE(firing(b.get()));
    // This flag is the pause: the timer stops where it is, with the firing effect left showing.
    luoji().isgongji = false;
    float held = b->fashetime;
    b->bossxianyouxueliang -= 500;
    play(3.0);
    EXPECT_EQ(b->fashetime, held);
    EXPECT_TRUE(firing(b.get()));
    // Exactly 500 after three seconds means nothing was healed, while the bar still follows the
    // loss.
    EXPECT_EQ(lost(b.get()), 500);
    EXPECT_FLOAT_EQ(b->bossxuetiao->fillAmount(), 14500.0f / 15000.0f);
    EXPECT_TRUE(copies("kouxuexianshiwuti").empty());
    b->bossxianyouxueliang = 0;  // exactly 0 is death
    play(1.0 / 60.0);
    EXPECT_FALSE(b);
}

struct BossHitCase {
    std::string tag;
    int school;
    int64_t loss;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the case, so it must
// stay in the namespace of its type.
void PrintTo(const BossHitCase& c, std::ostream* os) {
    *os << c.tag << " in school " << c.school;
}
class BossHitTest : public BossTest, public ::testing::WithParamInterface<BossHitCase> {};

// The knife counts only in school 1 and the fireball only in school 2; the machine gun and the ice
// count in both.
TEST_P(BossHitTest, AHitCostsTheDamageOfItsTagInItsSchoolAndPulsesDoNothing) {
    // Written before start so that the run begins with these levels; the figure beside each is the
    // damage expected from one hit.
    store.setInt("zhuizongdengji", 2);     // 140
    store.setInt("huoyantandengji", 3);    // 54
    store.setInt("jiqiangdengji", 4);      // 28
    store.setInt("bingzhuitandengji", 6);  // 130
    start(10, GetParam().school);
    hero({0, -14});  // an unarmed stand-in: the real hero would fire at the boss
    Boss* b = boss();
    GameObject* shot = touching(GetParam().tag, b->transform().position());
    play(3.0 / 60.0);
    // Contact ends after three frames, leaving the cost of entering alone; the half second after
    // it would reveal any later loss.
    scene().destroy(shot);
    play(0.5);
    EXPECT_EQ(lost(b), GetParam().loss);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, BossHitTest,
    ::testing::Values(BossHitCase{"xiaodao", 1, 140}, BossHitCase{"xiaodao", 2, 0},
                      BossHitCase{"Huoyantan", 2, 54}, BossHitCase{"Huoyantan", 1, 0},
                      BossHitCase{"jiqiang", 1, 28}, BossHitCase{"jiqiang", 2, 28},
                      BossHitCase{"Bingzhui", 1, 130}, BossHitCase{"Bingzhui", 2, 130},
                      BossHitCase{"fanshang", 1, 0}, BossHitCase{"tankecufaqi", 1, 0}));

struct BossStayCase {
    std::string tag;
    int school, level;
    int64_t loss;
};
void PrintTo(const BossStayCase& c, std::ostream* os) {
    *os << c.tag << " in school " << c.school << " at level " << c.level;
}
class BossStayTest : public BossTest, public ::testing::WithParamInterface<BossStayCase> {};

// The source stays on the boss throughout, so the loss is the entry hit, if there is one, plus the
// ticks.
TEST_P(BossStayTest, StayingSourcesTickHarderOnABoss) {
    const BossStayCase& c = GetParam();
    store.setInt(c.tag == "xiaodao" ? "zhuizongdengji" : "huoyantandengji", c.level);
    start(10, c.school);
    hero({0, -14});  // an unarmed stand-in: the real hero would fire at the boss
    Boss* b = boss();
    touching(c.tag, b->transform().position());
    play(70.0 / 60.0);  // 57 to 59 fixed steps
    EXPECT_EQ(lost(b), c.loss);
}

// ChixuKouxue costs nothing on entry: two ticks of 180 / 6 make 60. The knife ticks from level 40,
// a quarter of its hit each time: 900 + 3 · 225 = 1575. At level 39 it lands its single hit of
// 880.
INSTANTIATE_TEST_SUITE_P(Sources, BossStayTest,
                         ::testing::Values(BossStayCase{"ChixuKouxue", 2, 10, 2 * (180 / 6)},
                                           BossStayCase{"ChixuKouxue", 1, 10, 0},
                                           BossStayCase{"xiaodao", 1, 40, 900 + 3 * (900 / 4)},
                                           BossStayCase{"xiaodao", 1, 39, 880},
                                           BossStayCase{"xiaodao", 2, 40, 0}));

struct BossDeathCase {
    int killedBefore, difficulty;
    int coins, points;
};
class BossDeathTest : public BossTest, public ::testing::WithParamInterface<BossDeathCase> {};

// K is the number killed before plus one. With two killed at difficulty 2, the third boss pays 30
// coins and 3 · 2 = 6 points, added to both the available and the total points.
TEST_P(BossDeathTest, TheKthBossPaysTenKCoinsAndKTimesDifficultyTechPoints) {
    const BossDeathCase& c = GetParam();
    store.setInt("zongkejidian", 7);
    store.setInt("xianyoukejidian", 5);
    start(10, 1, c.difficulty);
    luoji().jianchaboss = c.killedBefore;
    int32_t coins = luoji().youxibi;
    Ref<Boss> b = boss();
    glm::vec3 at = b->transform().position();
    // One hit point left is still alive; the next step down to 0 is what kills.
    b->bossxianyouxueliang = 1;
    play(1.0 / 60.0);
    ASSERT_TRUE(b);
    b->bossxianyouxueliang = 0;
    // Cleared so that the comparison below sees only what the death itself logs.
    log().clear();
    play(1.0 / 60.0);
    EXPECT_FALSE(b);
    EXPECT_FALSE(Boss::_boss);
    EXPECT_EQ(luoji().youxibi, coins + c.coins);
    EXPECT_EQ(luoji().jianchaboss, c.killedBefore + 1);
    EXPECT_EQ(keji().xianyoukejidian, 5 + c.points);
    EXPECT_EQ(keji().zongkejidian, 7 + c.points);
    // Stored at once; the coins wait for the next save.
    EXPECT_EQ(store.getInt("jianchaboss", -1), c.killedBefore + 1);
    EXPECT_EQ(store.getInt("xianyoukejidian", -1), 5 + c.points);
    EXPECT_EQ(store.getInt("zongkejidian", -1), 7 + c.points);
    // The default of -1 coming back shows that the key has not been written at all.
    EXPECT_EQ(store.getInt("youxibi", -1), -1);
    EXPECT_EQ(log().messages(),
              std::vector<std::string>{"boss死亡\n游戏币+" + std::to_string(c.coins) + "\n科技点+" +
                                       std::to_string(c.points)});
    auto blast = copies("baozhawuti");
    ASSERT_EQ(blast.size(), 1u);
    EXPECT_EQ(blast[0]->transform().position(), at);
}

// At difficulty 0 the coins are still paid but the points come to 0.
INSTANTIATE_TEST_SUITE_P(Kills, BossDeathTest,
                         ::testing::Values(BossDeathCase{0, 1, 10, 1}, BossDeathCase{2, 2, 30, 6},
                                           BossDeathCase{8, 3, 90, 27},
                                           BossDeathCase{0, 0, 10, 0}));

TEST_F(BossTest, TheTechPointsOfABossKillSurviveARelaunch) {
    start(10, 1, 2);
    luoji().jianchaboss = 0;
    Boss* b = boss();
    // Below zero kills just as 0 does, so an overkill hit needs no clamping first.
    b->bossxianyouxueliang = -50;
    play(1.0 / 60.0);
    ASSERT_EQ(keji().zongkejidian, 2);
    // Loads again from the store with no save asked for in between, so only what the kill wrote by
    // itself can come back: 1 · 2 = 2 points and one boss counted.
    session.load();
    frames(1);
    EXPECT_EQ(keji().zongkejidian, 2);
    EXPECT_EQ(keji().xianyoukejidian, 2);
    EXPECT_EQ(luoji().jianchaboss, 1);
    EXPECT_EQ(enemies(), 0);  // and the killed boss stays dead
}

// Two bosses live at once and the later one holds the slot. When it dies the slot reads as empty,
// yet Boss11 still finds the older boss, and gives null only once both are gone.
TEST_F(BossTest, TheSlotNamesTheNewestBossAndADeadOneReadsAsAbsent) {
    start(20);
    luoji().Updateboss(luoji().boss01wuti);
    luoji().Updateboss(luoji().boss02wuti);
    play(1.0 / 60.0);
    Ref<Boss> second = Boss::_boss;
    EXPECT_EQ(second->gameObject().name(), "boss02wuti");
    second->bossxianyouxueliang = 0;
    play(1.0 / 60.0);
    EXPECT_FALSE(Boss::_boss);
    ASSERT_NE(Boss::Boss11(), nullptr);
    EXPECT_EQ(Boss::Boss11()->gameObject().name(), "boss01wuti");
    Boss::Boss11()->bossxianyouxueliang = 0;
    play(1.0 / 60.0);
    EXPECT_EQ(Boss::Boss11(), nullptr);
}

}  // namespace
