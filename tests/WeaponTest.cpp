/*
 * Checks the hero's weapons and turret: how many shots a volley has and how they are spaced, where
 * shots appear, how often the shared timer fires, and which enemy is aimed at. Tests store weapon
 * levels, call start(), place tanks and then play frames. After watch(), playWatching() records
 * new objects, and made() returns those of one name with their time, position and rotation. Levels
 * stay in the store across start() calls, so a test that loops over cases has to set or clear them
 * itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "HeroFixture.h"

using namespace qm;
using qm::testing::HeroTest;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The angle in degrees between where two rotations point their up axis.
float turnBetween(const glm::quat& a, const glm::quat& b) {
    // Only the direction of the up axis counts: a turn about that axis itself gives 0 degrees.
    glm::vec3 ua = a * glm::vec3(0, 1, 0), ub = b * glm::vec3(0, 1, 0);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN; the clamp prevents that.
    return glm::degrees(std::acos(std::clamp(glm::dot(ua, ub), -1.0f, 1.0f)));
}

// gaps has one entry fewer than the volley has shots, so an empty list means a single shot.
struct VolleyCase {
    const char* name;
    int school;
    const char* key;
    int level;
    const char* shot;
    std::vector<float> gaps;  // waits between the shots of one volley
    bool marker;              // an absorb-mana marker after the last shot
};
// GoogleTest finds PrintTo by the type of its argument, so it has to stay in the namespace of
// VolleyCase. Without it a failing case is printed as raw bytes.
void PrintTo(const VolleyCase& c, std::ostream* os) {
    *os << c.name;
}
class VolleyTest : public HeroTest, public ::testing::WithParamInterface<VolleyCase> {};

// One volley, seen alone: the battle is paused as soon as it begins, which ends the firing
// of new volleys but lets the one under way complete.
TEST_P(VolleyTest, AVolleyFiresItsShotsAtTheirSpacingAndCompletesWhilePaused) {
    const VolleyCase& c = GetParam();
    store.setInt(c.key, c.level);
    start(1, c.school);
    tank();
    watch();
    // At most 90 frames, which is 1.5 s. The loop stops in the very frame of the first shot, so
    // the pause below comes before a second volley.
    for (int i = 0; i < 90 && made(c.shot).empty(); ++i) playWatching(kFrame);
    ASSERT_EQ(made(c.shot).size(), 1u) << "no volley within 1.5 s";
    luoji().isgongji = false;
    // Long enough for the slowest volley: 29 waits of 0.05 s are 1.45 s, and up to a frame lost on
    // each adds 0.48 s, 1.93 s in all.
    playWatching(2.0);

    std::vector<Made> shots = made(c.shot);
    ASSERT_EQ(shots.size(), c.gaps.size() + 1);
    for (size_t i = 1; i < shots.size(); ++i) {
        double gap = shots[i].time - shots[i - 1].time;
        // A wait ends at the first frame after it has run out.
        EXPECT_GE(gap, c.gaps[i - 1] - 1e-4) << i;
        EXPECT_LE(gap, c.gaps[i - 1] + kFrame + 1e-4) << i;
    }
    std::vector<Made> markers = made("xiqumolipengzhuangwuti");
    ASSERT_EQ(markers.size(), c.marker ? 1u : 0u);
    if (c.marker) {
        // Exact equality is meant: the marker must appear in the same frame as the last shot.
        EXPECT_EQ(markers[0].time, shots.back().time);
    }
}

// The gun fires one bullet per level up to 15 here, and 30 at level 45. The ice spike has 1, 2, 3
// and 4 shots at levels 9, 10, 25 and 30, each wait 0.1 s longer than the one before. Knife and
// fireball fire once.
INSTANTIATE_TEST_SUITE_P(
    Weapons, VolleyTest,
    ::testing::Values(
        VolleyCase{"knife 1", 1, "zhuizongdengji", 1, "zhujizidanwuti", {}, false},
        VolleyCase{"knife 39", 1, "zhuizongdengji", 39, "zhujizidanwuti", {}, false},
        VolleyCase{"knife 40", 1, "zhuizongdengji", 40, "zhujizidanwuti", {}, false},
        VolleyCase{"machine gun 1", 1, "jiqiangdengji", 1, "jiqangZidan", {}, false},
        VolleyCase{"machine gun 5", 1, "jiqiangdengji", 5, "jiqangZidan",
                   std::vector<float>(4, 0.185f), false},
        VolleyCase{"machine gun 6", 1, "jiqiangdengji", 6, "jiqangZidan",
                   std::vector<float>(5, 0.185f), false},
        VolleyCase{"machine gun 12", 1, "jiqiangdengji", 12, "jiqangZidan",
                   std::vector<float>(11, 0.095f), false},
        VolleyCase{"machine gun 14", 1, "jiqiangdengji", 14, "jiqangZidan",
                   std::vector<float>(13, 0.065f), false},
        VolleyCase{"machine gun 15", 1, "jiqiangdengji", 15, "jiqangZidan",
                   std::vector<float>(14, 0.05f), false},
        VolleyCase{"machine gun 45", 1, "jiqiangdengji", 45, "jiqangZidan",
                   std::vector<float>(29, 0.05f), false},
        VolleyCase{"fireball 7", 2, "huoyantandengji", 7, "huoyantanwuti", {}, true},
        VolleyCase{"ice spike 9", 2, "bingzhuitandengji", 9, "bingzhuiwuti", {}, true},
        VolleyCase{"ice spike 10", 2, "bingzhuitandengji", 10, "bingzhuiwuti", {0.1f}, true},
        VolleyCase{"ice spike 25", 2, "bingzhuitandengji", 25, "bingzhuiwuti", {0.1f, 0.2f}, true},
        VolleyCase{
            "ice spike 30", 2, "bingzhuitandengji", 30, "bingzhuiwuti", {0.1f, 0.2f, 0.3f}, true}),
    [](const ::testing::TestParamInfo<VolleyCase>& tp) { return std::to_string(tp.index); });

TEST_F(HeroTest, ShotsLeaveTheGunOrTheMuzzleAsItFacesAndAHighKnifeLandsOnTheEnemy) {
    // One level on each side of the change: below 40 the knife starts at the gun, from 40 on at
    // the enemy.
    for (int level : {1, 40}) {
        store.setInt("zhuizongdengji", level);
        store.setInt("jiqiangdengji", 3);
        start(1);
        tank({-10, 0});
        tank({10, 0});
        watch();
        // Both weapons share one timer, so within 3 s each has fired.
        for (int i = 0; i < 180; ++i) {
            // Played one frame at a time, because a shot can be compared with the gun's pose only
            // in the frame that made it; the time checks below pick out those shots.
            playWatching(kFrame);
            const Transform& g = gun().transform();
            for (const Made& m : made("zhujizidanwuti"))
                if (m.time == engine().clock().time()) {
                    // The enemy may have driven on a tenth of a unit since the gun placed it.
                    if (level < 40)
                        EXPECT_LT(glm::distance(m.position, g.position()), 1e-4f);
                    else
                        EXPECT_LT(glm::distance(m.position, gun().tanke->transform().position()),
                                  0.11f);
                    // Holds at both levels: even a knife placed on the enemy keeps the gun's
                    // rotation.
                    EXPECT_LT(turnBetween(m.rotation, g.rotation()), 0.01f) << level;
                }
            const Transform& muzzle = gun().xuanzhuanwuti->transform();
            for (const Made& m : made("jiqangZidan"))
                if (m.time == engine().clock().time()) {
                    EXPECT_LT(glm::distance(m.position, muzzle.position()), 1e-4f);
                    // Spread by up to about 6 degrees about z.
                    EXPECT_LT(turnBetween(m.rotation, muzzle.rotation()), 6.0f);
                }
        }
        // Without these two checks the test would pass when nothing was fired, since the loops
        // above would have nothing to compare.
        EXPECT_FALSE(made("zhujizidanwuti").empty()) << level;
        EXPECT_FALSE(made("jiqangZidan").empty()) << level;
    }
}

TEST_F(HeroTest, AHighKnifeWithItsEnemyGonePlacesNothingYetResetsTheTimer) {
    store.setInt("zhuizongdengji", 45);
    start(1);
    Tangke* t = tank();
    // One frame lets the gun choose the tank, so that it holds a target which can then disappear.
    play(kFrame);
    ASSERT_TRUE(gun().tanke);
    scene().destroy(&t->gameObject());
    play(kFrame);
    ASSERT_FALSE(gun().tanke);
    // Watching starts after the enemy is gone, so a knife thrown before does not count.
    watch();
    bool reset = false;
    for (int i = 0; i < 150; ++i) {
        float before = gun().t;
        playWatching(kFrame);
        // The timer counts upwards, so a value lower than the frame before means it has been
        // reset. The 150 frames are 2.5 s, more than one full period.
        if (gun().t < before) reset = true;
    }
    EXPECT_TRUE(reset);
    EXPECT_TRUE(made("zhujizidanwuti").empty());
}

// perSecond is the rate of knives and bullets together.
struct CadenceCase {
    const char* name;
    int knife, gun;
    bool agility;
    double perSecond;
};
void PrintTo(const CadenceCase& c, std::ostream* os) {
    *os << c.name;
}
class CadenceTest : public HeroTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(CadenceTest, TheSharedTimerFiresOncePerSecondOrPerHalfSecond) {
    const CadenceCase& c = GetParam();
    store.setInt("zhuizongdengji", c.knife);
    store.setInt("jiqiangdengji", c.gun);
    start(1);
    tank();
    if (c.agility) {
        // The effect outlasts the ten seconds played, and 0.5 halves the wait between shots.
        luoji().minjietime = 1000.0f;
        luoji().minjie = 0.5f;
    }
    watch();
    playWatching(10.0);
    size_t knives = made("zhujizidanwuti").size(), bullets = made("jiqangZidan").size();
    // The margin covers the part periods at both ends: two shots a second must give 20 within 1.5.
    // At gun level 1 a volley is one bullet, so shots equal volleys.
    EXPECT_NEAR(static_cast<double>(knives + bullets), 10.0 * c.perSecond, 1.5);
    EXPECT_EQ(knives > 0, c.knife > 0);
    EXPECT_EQ(bullets > 0, c.gun > 0);
}

INSTANTIATE_TEST_SUITE_P(Timers, CadenceTest,
                         ::testing::Values(CadenceCase{"knife", 1, 0, false, 1.0},
                                           CadenceCase{"knife with agility", 1, 0, true, 2.0},
                                           CadenceCase{"one-shot gun", 0, 1, false, 1.0},
                                           CadenceCase{"knife and gun share", 1, 1, false, 2.0}),
                         [](const ::testing::TestParamInfo<CadenceCase>& tp) {
                             // Test names may hold only letters, digits and underscores, and the
                             // case names have spaces, so the index is used.
                             return std::to_string(tp.index);
                         });

TEST_F(HeroTest, OnlyTheSchoolsOwnLearnedWeaponsFire) {
    struct Case {
        int school;
        const char* key;
    };
    // Each school is given the weapons of the other, and the last case has none learned.
    for (Case c : {Case{1, "huoyantandengji"}, Case{1, "bingzhuitandengji"},
                   Case{2, "zhuizongdengji"}, Case{2, "jiqiangdengji"}, Case{1, nullptr}}) {
        if (c.key) store.setInt(c.key, 5);
        start(1, c.school);
        tank();
        watch();
        playWatching(3.0);
        for (const char* shot : {"zhujizidanwuti", "jiqangZidan", "huoyantanwuti", "bingzhuiwuti"})
            EXPECT_TRUE(made(shot).empty()) << c.school << " " << (c.key ? c.key : "none");
        // Cleared so that the next case starts with its own weapon alone.
        if (c.key) store.setInt(c.key, 0);
    }
}

TEST_F(HeroTest, TheTurretSnapsOntoARandomEnemyEveryFrameAndHoldsWithNone) {
    store.setInt("jiqiangdengji", 1);
    start(1);
    // Created in this order, so the turret's tankehaizi can index this list as well as the enemies
    // in the scene.
    std::vector<Tangke*> tanks{tank({-15, 0}), tank({0, 0}), tank({15, 0})};
    luoji().isgongji = false;  // everything holds still; the turret still turns
    std::set<int> faced;
    for (int i = 0; i < 40; ++i) {
        play(kFrame);
        const Transform& t = turret().transform();
        int k = turret().tankehaizi;
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 3);
        // The turret aims at the tank's second child, not at the tank's own origin.
        glm::vec3 aim = tanks[static_cast<size_t>(k)]->transform().child(1)->transform().position();
        glm::vec3 want = glm::normalize(aim - t.position());
        // Allows about a quarter of a degree.
        EXPECT_GT(glm::dot(t.up(), want), 0.99999f) << i;
        faced.insert(k);
    }
    // If the picks are even, the chance that 40 frames miss one of three tanks is below one in a
    // million.
    EXPECT_EQ(faced.size(), 3u);
    // A factor of 3 does not slow the aim: every frame above found the turret already on its
    // target.
    EXPECT_EQ(turret().speed, 3.0f);

    for (Tangke* t : tanks) scene().destroy(&t->gameObject());
    // This frame lets the destroyed tanks go before the resting pose is read.
    play(kFrame);
    glm::quat held = turret().transform().rotation();
    int index = turret().tankehaizi;
    play(0.5);
    EXPECT_EQ(turret().transform().rotation(), held);
    EXPECT_EQ(turret().tankehaizi, index);
}

TEST_F(HeroTest, TheTurningFactorFollowsTheLearnedWeaponsKnifeFirst) {
    struct Case {
        int knife, gun;
        float speed;
    };
    // It matters which weapon is learned, not its level: the gun alone gives 3, and a knife gives
    // 2 even beside a gun.
    for (Case c : {Case{0, 0, 1}, Case{0, 4, 3}, Case{2, 0, 2}, Case{2, 4, 2}}) {
        store.setInt("zhuizongdengji", c.knife);
        store.setInt("jiqiangdengji", c.gun);
        start(1);
        EXPECT_EQ(turret().speed, c.speed) << c.knife << " " << c.gun;
    }
}

TEST_F(HeroTest, TheGunPicksAmongTheFirstTenEnemiesOnly) {
    start(1);
    // Paused before the tanks are placed, so none is shot and the child indices stay as they are.
    luoji().isgongji = false;
    for (int i = 0; i < 15; ++i) tank({static_cast<float>(i) - 7.0f, 0});
    std::set<int> picked;
    for (int i = 0; i < 200; ++i) {
        play(kFrame);
        int k = gun().tankehaizi;
        picked.insert(k);
        GameObject* enemy = luoji().tankejidi->transform().child(k);
        // The index and the target must agree in the same frame; the target is the enemy's second
        // child, as for the turret.
        EXPECT_EQ(gun().tanke.get(), enemy->transform().child(1));
    }
    // A std::set is sorted, so its first and last elements are the lowest and highest index
    // picked. Fifteen tanks stand there, yet 10 to 14 must not appear.
    EXPECT_EQ(*picked.begin(), 0);
    EXPECT_EQ(*picked.rbegin(), 9);
    EXPECT_EQ(picked.size(), 10u);
}

}  // namespace
