/*
 * Fires the game's shot templates one at a time at placed tanks and checks how they move, hit,
 * split and expire at given weapon levels. Each test stores its levels first, then calls arm(),
 * which starts a stage and collects the templates; fire() creates a shot and play() advances the
 * frames. Damage is read as the health a tank has lost, with regeneration held back where exact
 * numbers matter. Clearing isgongji freezes movement, so a test can set up a scene or a contact
 * before anything drives off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "HeroFixture.h"
#include "hero/ZidanYidong.h"
#include "platform/Math.h"

using namespace qm;
using qm::testing::must;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The hero's shot templates, fired by hand with the real hero swapped for an unarmed
// stand-in, so only the shots a test makes are in the air.
class ProjectileTest : public qm::testing::HeroTest {
  protected:
    // Filled by arm(); a shot fired earlier would use an empty template.
    struct Templates {
        Prefab knife, bullet, fireball, spike, splitOff;
    } shots;

    void arm(int stage, int school = 1) {
        start(stage, school);
        PlayFashe& g = gun();
        shots = {g.zhujizidanwuti, g.jiqangZidan, g.huoyantanwuti, g.bingzhuiwuti, {}};
        // The split-off template is held by the knife's own component, not by the gun, so a
        // throwaway knife is created to read it and then destroyed.
        PlayZidan* probe =
            &must(must(scene().instantiate(g.zhujizidanwuti, {0, 0, 0}, glm::quat(1, 0, 0, 0)))
                      .getComponent<PlayZidan>());
        shots.splitOff = probe->zhuizongfenliewuqi;
        scene().destroy(&probe->gameObject());
        hero({0, -14});
    }
    // A shot at a spot, turned by that many degrees from up (counter-clockwise).
    GameObject* fire(const Prefab& p, glm::vec2 at, float degrees = 0) {
        return scene().instantiate(p, glm::vec3(at, 0), math::rotationZ(degrees));
    }
    // Frames with the tanks' regeneration held back, to see damage alone.
    void playNoRegen(double s) {
        // Rounds to whole frames, so 0.2 s is 12 frames and a float error cannot drop one. The
        // timer is zeroed before every frame, so it never builds up over a longer run.
        for (long i = 0, n = std::lround(s * 60.0); i < n; ++i) {
            for (GameObject* e : luoji().tankejidi->transform().children())
                if (auto* t = e->getComponent<Tangke>()) t->huixuetime = 0;
            play(kFrame);
        }
    }
    static int64_t lost(const Tangke* t) { return t->tankexueliang - t->tankexianyouxueliang; }
    // Tanks in a column four units apart up the middle of the field, well below the zone
    // where they would turn, so they drive on in step.
    std::vector<Tangke*> column(int n) {
        // Index 0 is the lowest tank, so a shot coming up from below meets them in index order.
        std::vector<Tangke*> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(tank());
            out.back()->transform().setPosition({0, 4.0f * static_cast<float>(i), 0});
        }
        return out;
    }
    // An object asked to go can still exist for the rest of the frame, so a Ref that is set does
    // not yet prove the shot is live.
    static bool alive(const Ref<GameObject>& o) { return o && !o->destroying(); }
};

// Even the level 45 knife goes, although that level otherwise sits out its time without a target.
TEST_F(ProjectileTest, WithNoEnemyEveryNewShotRemovesItselfAtOnce) {
    for (int school : {1, 2}) {
        store.setInt("zhuizongdengji", 45);
        store.setInt("jiqiangdengji", 5);
        store.setInt("huoyantandengji", 5);
        store.setInt("bingzhuitandengji", 5);
        arm(1, school);
        std::vector<Ref<GameObject>> made;
        for (const Prefab* p : {&shots.knife, &shots.bullet, &shots.fireball, &shots.spike})
            made.emplace_back(fire(*p, {0, 0}));
        play(kFrame);
        for (auto& o : made) EXPECT_FALSE(o) << school << " " << (o ? o->name() : "");
    }
}

// speed is in units a second; a Still knife must not move at all.
struct KnifeCase {
    int level;
    float scale, trail;
    enum Motion { Forward, Toward, Still } motion;
    float speed;
};
class KnifeLevelTest : public ProjectileTest, public ::testing::WithParamInterface<KnifeCase> {};

// The tank stands to the side, so flying up and flying at the tank give clearly different moves.
// Five frames at 55 a second cover about 4.58 units.
TEST_P(KnifeLevelTest, TheKnifeGrowsAndMovesByItsLevel) {
    const KnifeCase& c = GetParam();
    store.setInt("zhuizongdengji", c.level);
    arm(40);
    Tangke* t = tank({15, 0});
    // The knife gets its size in this frame without moving, so the distance measured later covers
    // exactly five frames.
    luoji().isgongji = false;
    GameObject* knife = fire(shots.knife, {0, 0});
    auto* rule = knife->getComponent<PlayZidan>();
    play(kFrame);  // its creation rule, while the tank holds still
    luoji().isgongji = true;
    glm::vec3 from = knife->transform().position();
    // The knife steers at the tank's second child, not at the tank's own origin.
    glm::vec3 aim = t->transform().child(1)->transform().position();
    play(5 * kFrame);
    glm::vec3 moved = knife->transform().position() - from;
    EXPECT_EQ(knife->transform().localScale, glm::vec3(c.scale));
    EXPECT_EQ(rule->zhuizongwuqilizi->transform().localScale, glm::vec3(c.trail));
    float distance = c.speed * 5.0f / 60.0f;
    switch (c.motion) {
        case KnifeCase::Forward:
            EXPECT_NEAR(moved.x, 0.0f, 1e-3f);
            EXPECT_NEAR(moved.y, distance, 1e-3f);
            break;
        case KnifeCase::Toward:
            EXPECT_NEAR(glm::length(moved), distance, 0.02f);
            // A dot product of 0.999 allows about 2.6 degrees off the line.
            EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(aim - from)), 0.999f);
            break;
        case KnifeCase::Still:
            EXPECT_EQ(moved, glm::vec3(0.0f));
            break;
    }
}

// The rows sit on both sides of the changes at 10, 20 and 40. Size follows level + 6 up to 9,
// holds at 16 from 10 to 20, gives 35 at 39 and stays at 36 from 40; the trail is 5 smaller in
// every row.
INSTANTIATE_TEST_SUITE_P(Levels, KnifeLevelTest,
                         ::testing::Values(KnifeCase{1, 7, 2, KnifeCase::Forward, 55},
                                           KnifeCase{9, 15, 10, KnifeCase::Forward, 55},
                                           KnifeCase{10, 16, 11, KnifeCase::Toward, 55},
                                           KnifeCase{19, 16, 11, KnifeCase::Toward, 55},
                                           KnifeCase{20, 16, 11, KnifeCase::Forward, 80},
                                           KnifeCase{39, 35, 30, KnifeCase::Forward, 80},
                                           KnifeCase{40, 36, 31, KnifeCase::Still, 0},
                                           KnifeCase{45, 36, 31, KnifeCase::Still, 0}));

// The knife remembers how many enemies it saw in its first frame. A second tank arrives before it
// may steer, the counts differ, and it removes itself.
TEST_F(ProjectileTest, AKnifeWhoseEnemyCountChangedBeforeItFirstSteeredIsRemovedAtOnce) {
    store.setInt("zhuizongdengji", 5);
    arm(1);
    tank();
    luoji().isgongji = false;
    Ref<GameObject> knife = fire(shots.knife, {0, 0});
    play(kFrame);  // it counted one enemy
    tank({8, 0});
    luoji().isgongji = true;
    play(kFrame);
    EXPECT_FALSE(alive(knife));
}

// The flight is about 18 units at 55 a second, roughly a third of a second, so the split check at
// 0.2 s comes before the hit.
TEST_F(ProjectileTest, AMidLevelKnifeHomesSplitsOnceAfterAFifthOfASecondAndStopsAtItsEnemy) {
    store.setInt("zhuizongdengji", 15);  // 400 a hit, one split-off
    arm(40);
    Tangke* t = tank({15, 0});
    watch();
    Ref<GameObject> knife = fire(shots.knife, {0, -10});
    double fired = engine().clock().time();
    // The limit of 90 frames ends the loop if the knife never arrives. Regeneration is held back
    // by hand here because the frames go through playWatching().
    for (int i = 0; i < 90 && alive(knife); ++i) {
        for (GameObject* e : luoji().tankejidi->transform().children())
            must(e->getComponent<Tangke>()).huixuetime = 0;
        playWatching(kFrame);
    }
    EXPECT_FALSE(alive(knife)) << "it should have met its enemy";
    std::vector<Made> splits = made("zhuizongfenliewuqi");
    ASSERT_EQ(splits.size(), 1u);
    // First target in its first frame; the split check is due 0.2 s later.
    EXPECT_NEAR(splits[0].time - fired, kFrame + 0.2, 2 * kFrame);
    // At least 400, since the split-off may hit the same tank too.
    EXPECT_GE(lost(t), 400);
}

// The counts follow (level - 10) / 3 rounded down: 12 gives 0, 13 gives 1, 18 gives 2 and 30 gives
// 6.
TEST_F(ProjectileTest, SplitOffsComeOnePerThirdLevelFromThirteenUp) {
    store.setInt("zhuizongdengji", 10);
    arm(1);
    tank();
    for (auto [level, count] :
         {std::pair{10, 0}, {12, 0}, {13, 1}, {15, 1}, {16, 2}, {18, 2}, {19, 3}, {30, 6}}) {
        GameObject* knife = fire(shots.knife, {0, 0}, 40);
        // Writing the live level directly lets one started stage serve every row, and calling
        // Fenliezidan() by hand skips the wait for the timed split.
        luoji().zhuizongdengji = level;
        size_t before = copies("zhuizongfenliewuqi").size();
        knife->getComponent<PlayZidan>()->Fenliezidan();
        std::vector<GameObject*> now = copies("zhuizongfenliewuqi");
        EXPECT_EQ(now.size() - before, static_cast<size_t>(count)) << level;
        for (size_t i = before; i < now.size(); ++i) {
            glm::vec3 up = now[i]->transform().up();
            // Recovers the counter-clockwise turn from up, since a turn by a gives up = (-sin a,
            // cos a). Taking off the knife's own 40 degrees leaves the spread around its heading.
            float turn = glm::degrees(std::atan2(-up.x, up.y)) - 40.0f;
            EXPECT_LE(std::abs(turn), 11.5f) << level;
        }
        // Clears the split-offs and the knife, so they cannot fly on into the next row.
        for (GameObject* o : now) scene().destroy(o);
        scene().destroy(knife);
        play(kFrame);
    }
}

// At 80 a second 0.4 s covers 32 units, enough to pass all three tanks. Exactly 600 on each also
// shows that a piercing knife hits a tank once, not once a frame.
TEST_F(ProjectileTest, AHighKnifePiercesEveryEnemyUnlessAMachineGunLevelIsStoredToo) {
    for (int gunLevel : {0, 1}) {
        store.setInt("zhuizongdengji", 25);  // 600 a hit
        store.setInt("jiqiangdengji", gunLevel);
        arm(40);
        std::vector<Tangke*> column = this->column(3);
        Ref<GameObject> knife = fire(shots.knife, {0, -12});
        playNoRegen(0.4);
        if (gunLevel == 0) {
            EXPECT_TRUE(alive(knife));
            for (Tangke* t : column) EXPECT_EQ(lost(t), 600);
        } else {
            EXPECT_FALSE(alive(knife));
            EXPECT_EQ(lost(column[0]), 600);
            EXPECT_EQ(lost(column[1]), 0);
            EXPECT_EQ(lost(column[2]), 0);
        }
    }
}

// The knife lies on the tank the whole time, so this also shows that contact neither moves nor
// ends it at this level.
TEST_F(ProjectileTest, AKnifeFromLevelFortySitsStillForItsSecondAndAHalf) {
    store.setInt("zhuizongdengji", 45);
    arm(40);
    Tangke* t = tank();
    luoji().isgongji = false;
    Ref<GameObject> knife = fire(shots.knife, glm::vec2(t->transform().position()));
    glm::vec3 at = knife->transform().position();
    luoji().isgongji = true;
    play(1.45);
    ASSERT_TRUE(alive(knife));
    EXPECT_EQ(knife->transform().position(), at);
    play(0.1);
    EXPECT_FALSE(knife);
}

// The two checks, at about 0.1 s and 0.25 s after the loss, lie on either side of the 0.2 s limit.
// Level 25 fails both, 35 only the second, and 45 passes both.
TEST_F(ProjectileTest, LosingItsTargetEndsAKnifeAtOnceAfterAFifthOfASecondOrNotAtAllByLevel) {
    struct Case {
        int level;
        bool aliveAfterTenth, aliveAfterQuarter;
    };
    for (Case c : {Case{25, false, false}, Case{35, true, false}, Case{45, true, true}}) {
        store.setInt("zhuizongdengji", c.level);
        arm(40);
        Tangke* t = tank();
        Ref<GameObject> knife = fire(shots.knife, {0, 10}, 180);  // away from the enemy
        play(kFrame);
        // Without a target taken first there would be nothing to lose, and the checks below would
        // mean little.
        ASSERT_TRUE(must(knife->getComponent<PlayZidan>()).tanke) << c.level;
        scene().destroy(&t->gameObject());
        play(kFrame);
        play(0.1);
        EXPECT_EQ(alive(knife), c.aliveAfterTenth) << c.level;
        play(0.15);
        EXPECT_EQ(alive(knife), c.aliveAfterQuarter) << c.level;
    }
}

// Shots are fired away from the tank, which has to exist because a shot with no enemy goes at
// once. Level 25 avoids the shorter life that knives have from level 40.
TEST_F(ProjectileTest, AShotThatNeverMeetsAnEnemyLastsFourSeconds) {
    for (int school : {1, 2}) {
        store.setInt("zhuizongdengji", 25);
        store.setInt("bingzhuitandengji", 1);
        arm(40, school);
        tank();
        Ref<GameObject> shot = fire(school == 1 ? shots.knife : shots.spike, {0, 10}, 180);
        play(3.9);
        EXPECT_TRUE(alive(shot)) << school;
        play(0.2);
        EXPECT_FALSE(shot) << school;
    }
}

// The tank is on the right and the spike flies left, so it keeps its heading instead of homing.
// Over 0.1 s it covers 9 units with an enemy and 3 without.
TEST_F(ProjectileTest, AnIceSpikeWaitsHalfASecondThenFliesAtNinetyOrThirtyWithoutAnEnemy) {
    store.setInt("bingzhuitandengji", 6);
    arm(40, 2);
    Tangke* t = tank({20, 0});
    GameObject* spike = fire(shots.spike, {0, -10}, 90);  // pointing left, away from it
    glm::vec3 at = spike->transform().position();
    play(0.45);
    EXPECT_EQ(spike->transform().position(), at);
    play(0.1);
    glm::vec3 before = spike->transform().position();
    play(0.1);
    EXPECT_NEAR(before.x - spike->transform().position().x, 90.0f * 0.1f, 0.05f);
    scene().destroy(&t->gameObject());
    play(kFrame);
    before = spike->transform().position();
    play(0.1);
    EXPECT_NEAR(before.x - spike->transform().position().x, 30.0f * 0.1f, 0.05f);
}

// Of the 1.2 s the first half second is the spike's wait; the rest is ample to reach the fourth
// tank if it did not stop.
TEST_F(ProjectileTest, AnIceSpikePassesThroughTwoEnemiesAndStopsInTheThird) {
    store.setInt("bingzhuitandengji", 6);  // 130 a hit
    arm(40, 2);
    std::vector<Tangke*> column = this->column(4);
    Ref<GameObject> spike = fire(shots.spike, {0, -12});
    playNoRegen(1.2);
    EXPECT_FALSE(spike);
    EXPECT_EQ(lost(column[0]), 130);
    EXPECT_EQ(lost(column[1]), 130);
    EXPECT_EQ(lost(column[2]), 130);
    EXPECT_EQ(lost(column[3]), 0);
}

// The four levels are stored before the shot is made; loss is the total health the tank loses, and
// burns says whether a burning area is left behind.
struct ContactCase {
    const char* name;
    int school, knife, gun, fireball, spike;
    int which;  // 0 knife, 1 bullet, 2 fireball, 3 spike, 4 split-off
    int64_t loss;
    bool removed;
    bool burns;
};
// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of its
// raw bytes.
void PrintTo(const ContactCase& c, std::ostream* os) {
    *os << c.name;
}
class ContactTest : public ProjectileTest, public ::testing::WithParamInterface<ContactCase> {};

// Each shot meets a tank once: the tank takes the damage of the shot's tag, and the shot
// follows its own contact rule.
TEST_P(ContactTest, AShotOnATankDealsItsDamageOnceAndStopsOrPassesByTheLevels) {
    const ContactCase& c = GetParam();
    store.setInt("zhuizongdengji", c.knife);
    store.setInt("jiqiangdengji", c.gun);
    store.setInt("huoyantandengji", c.fireball);
    store.setInt("bingzhuitandengji", c.spike);
    arm(40, c.school);
    Tangke* t = tank();
    luoji().isgongji = false;  // everything holds still; contacts go on
    // The order must match the numbers used for which.
    const Prefab* kinds[] = {&shots.knife, &shots.bullet, &shots.fireball, &shots.spike,
                             &shots.splitOff};
    // The shot starts on top of the tank, so they touch although nothing moves.
    Ref<GameObject> shot = fire(*kinds[c.which], glm::vec2(t->transform().position()));
    playNoRegen(0.2);
    EXPECT_EQ(lost(t), c.loss);
    EXPECT_EQ(!shot, c.removed);
    std::vector<GameObject*> areas = copies("huoyantanbaozhawuti");
    ASSERT_EQ(areas.size(), c.burns ? 1u : 0u);
    if (c.burns) {
        EXPECT_EQ(areas[0]->compareTag("ChixuKouxue"), true);
        EXPECT_LT(glm::distance(areas[0]->transform().position(), t->transform().position()),
                  1e-4f);
    }
}

// Knife and split-off losses fit 100 + 20 times the level: 200 at 5, 360 at 13, 600 at 25. A
// fireball level makes a spike burst on its first tank while its damage stays 130. Tests are named
// by index because the case names contain spaces, which GoogleTest does not accept there.
INSTANTIATE_TEST_SUITE_P(
    Shots, ContactTest,
    ::testing::Values(
        ContactCase{"knife 5 stops", 1, 5, 0, 0, 0, 0, 200, true, false},
        ContactCase{"knife 25 pierces", 1, 25, 0, 0, 0, 0, 600, false, false},
        ContactCase{"knife 25 with a gun level stops", 1, 25, 1, 0, 0, 0, 600, true, false},
        ContactCase{"bullet stops", 1, 0, 5, 0, 0, 1, 30, true, false},
        ContactCase{"split-off stops", 1, 13, 0, 0, 0, 4, 360, true, false},
        ContactCase{"fireball bursts", 2, 0, 0, 3, 0, 2, 54, true, true},
        ContactCase{"a spike passes its first", 2, 0, 0, 0, 6, 3, 130, false, false},
        ContactCase{"a spike with a fireball level bursts", 2, 0, 0, 3, 6, 3, 130, true, true},
        ContactCase{"a knife in the magic school does nothing", 2, 5, 0, 0, 0, 0, 0, false, false}),
    [](const ::testing::TestParamInfo<ContactCase>& tp) { return std::to_string(tp.index); });

TEST_F(ProjectileTest, AFireballLeavesABurningAreaThatHurtsOverTimeThenGoes) {
    store.setInt("huoyantandengji", 16);  // 288 a hit, 36 a tick
    arm(40, 2);
    Tangke* t = tank({10, 0});
    Ref<GameObject> ball = fire(shots.fireball, {0, 20});
    // One frame at a time, so the loss is read right after the hit and before the area's first
    // tick.
    for (int i = 0; i < 120 && ball; ++i) playNoRegen(kFrame);
    ASSERT_FALSE(ball) << "a fireball from level 10 homes on the first enemy";
    ASSERT_EQ(copies("huoyantanbaozhawuti").size(), 1u);
    int64_t afterHit = lost(t);
    EXPECT_EQ(afterHit, 288);
    luoji().isgongji = false;  // the tank stays in the area
    // Two ticks fall within 1.1 s, giving 288 + 72 = 360; a second later the area is gone.
    playNoRegen(1.1);
    EXPECT_EQ(lost(t), 288 + 2 * 36);
    playNoRegen(1.0);
    EXPECT_TRUE(copies("huoyantanbaozhawuti").empty());
}

// The tank is on the right and the ball flies left with its height unchanged, which rules out
// homing at level 5.
TEST_F(ProjectileTest, ALowFireballFliesStraightAndAnyMagicShotWithoutATargetGoes) {
    store.setInt("huoyantandengji", 5);
    arm(40, 2);
    Tangke* t = tank({20, 0});
    GameObject* ball = fire(shots.fireball, {0, -10}, 90);
    play(0.55);
    glm::vec3 before = ball->transform().position();
    play(0.1);
    EXPECT_NEAR(before.x - ball->transform().position().x, 6.0f, 0.05f);  // 60 a second
    EXPECT_NEAR(before.y, ball->transform().position().y, 1e-4f);
    Ref<GameObject> lone = fire(shots.spike, {0, -10});
    scene().destroy(&t->gameObject());
    play(0.6);
    EXPECT_FALSE(lone);  // a fireball level ends every magic shot that loses its target
}

// Ten frames move it ten units even at double speed, so the step counts frames and not time. No
// tank is placed, so unlike the other shots a split-off lives on without an enemy.
TEST_F(ProjectileTest, ASplitOffStepsAUnitAFrameAndLastsFiveSeconds) {
    store.setInt("zhuizongdengji", 13);
    arm(1);
    engine().clock().setTimeScale(2.0f);
    Ref<GameObject> split = fire(shots.splitOff, {0, 0}, 90);
    play(kFrame);
    glm::vec3 from = split->transform().position();
    play(10 * kFrame);
    EXPECT_NEAR(split->transform().position().x, from.x - 10.0f, 1e-3f);
    EXPECT_NEAR(split->transform().position().y, from.y, 1e-3f);
    // Back at normal speed, the waits below are plain game seconds.
    engine().clock().setTimeScale(1.0f);
    split->transform().setPosition({0, 0, 0});
    split->transform().setRotation(glm::quat(1, 0, 0, 0));
    play(4.6);  // 0.2 s of game time went by at double speed
    EXPECT_TRUE(alive(split));
    play(0.3);
    EXPECT_FALSE(split);
}

// The first frame passes before the first angle is read, so the difference covers exactly one
// frame. The gun level stays at 1 in both rounds, leaving the knife level as the only change.
TEST_F(ProjectileTest, TheBladeSpinsEightDegreesAFrameOnlyWithAKnifeLevel) {
    for (int level : {3, 0}) {
        store.setInt("zhuizongdengji", level);
        store.setInt("jiqiangdengji", 1);
        arm(1);
        tank();
        GameObject* knife = fire(shots.knife, {0, -10});
        GameObject* blade = knife->transform().child(1);
        play(kFrame);
        float a0 = glm::degrees(glm::roll(blade->transform().localRotation));
        play(kFrame);
        float a1 = glm::degrees(glm::roll(blade->transform().localRotation));
        EXPECT_NEAR(a1 - a0, level > 0 ? 8.0f : 0.0f, 1e-3f) << level;
    }
}

// Without a boss the chosen index varies, and thirty knives over four tanks are plenty to see more
// than one value. With a boss the set must hold index 0 alone.
TEST_F(ProjectileTest, WithABossOnTheFieldEveryShotTakesTheFirstEnemy) {
    store.setInt("zhuizongdengji", 5);
    arm(10);
    for (int i = 0; i < 4; ++i) tank({static_cast<float>(4 * i - 6), 0});
    std::set<int> withoutBoss, withBoss;
    for (int i = 0; i < 30; ++i) {
        auto* k = fire(shots.knife, {0, -10})->getComponent<PlayZidan>();
        play(kFrame);
        withoutBoss.insert(k->tankehaizi);
    }
    luoji().Updateboss(luoji().boss01wuti);
    play(kFrame);
    for (int i = 0; i < 30; ++i) {
        auto* k = fire(shots.knife, {0, -10})->getComponent<PlayZidan>();
        play(kFrame);
        withBoss.insert(k->tankehaizi);
    }
    EXPECT_GT(withoutBoss.size(), 1u);
    EXPECT_EQ(withBoss, std::set<int>{0});
}

}  // namespace
