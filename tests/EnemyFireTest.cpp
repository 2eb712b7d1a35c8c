/*
 * Checks how tanks and bosses shoot: when a gun fires, how its bullets and shells fly, and what
 * makes them disappear. Most tests start a stage, make a shooter and then either set the gun's
 * timers and call its firing method directly, or play frames and watch the copies that appear. The
 * isgongji flag of LuoJi is switched off to halt the fight, which lets a test look at intervals,
 * lifetimes or collisions without shots or movement mixing in. Objects that may vanish are held in
 * a Ref, which turns false when they are gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "EnemyFixture.h"
#include "enemies/BossFasheeqi.h"
#include "enemies/BossZidan.h"
#include "enemies/TankeFasheqi.h"
#include "enemies/TankeZidan.h"
#include "enemies/XiqumoliZidan.h"
#include "platform/Math.h"

using namespace qm;
using qm::testing::EnemyTest;
using qm::testing::must;

namespace {

class EnemyFireTest : public EnemyTest {
  protected:
    TankeFasheqi* gun(Tangke* t) {
        // The gun sits on the tank's first child, not on the tank itself.
        return &must(must(t->transform().child(0)).getComponent<TankeFasheqi>());
    }
    Boss* boss(int kind = 1) {
        const Prefab* templates[] = {&luoji().boss01wuti, &luoji().boss02wuti, &luoji().boss03wuti};
        // kind runs from 1 to 3 and is not checked. The frame played next has to pass before
        // Boss::_boss is read.
        luoji().Updateboss(*templates[kind - 1]);
        play(1.0 / 60.0);
        return Boss::_boss.get();
    }
    // A shell copied at a spot, past its first frame (so it may be gone already).
    Ref<GameObject> shell(glm::vec3 at, float angle) {
        // Queues the result of the next random draw, which the shell takes as its launch angle in
        // degrees. The prefab comes from the live boss's gun, so boss() has to be called first.
        engine().random().queue(angle);
        Ref<GameObject> s = scene().instantiate(
            Boss::_boss->transform().child(0)->getComponent<BossFasheeqi>()->bosszidan, at,
            glm::quat(1, 0, 0, 0));
        play(1.0 / 60.0);
        return s;
    }
};

struct IntervalCase {
    int stage;
    float age;
    // The rate falls with the stage, from 54 at stage 1 to 26 at stage 29, and stays at 25 from
    // stage 30 on.
    int rate;
    float interval;
};
class FireIntervalTest : public EnemyFireTest,
                         public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(FireIntervalTest, TheShotIntervalShrinksAsTheGunAges) {
    start(GetParam().stage);
    TankeFasheqi* g = gun(tank());
    EXPECT_EQ(g->fashesudu, GetParam().rate);
    luoji().isgongji = false;  // works out the interval, fires nothing
    g->fashekongzhitimg = GetParam().age;
    g->TankeGongji();
    EXPECT_FLOAT_EQ(g->fashetime, GetParam().interval);
    EXPECT_TRUE(copies("zidanwuti").empty());
}

// The interval is rate / age with a floor of 0.1 s: 54 / 10 = 5.4, 26 / 13 = 2.0, and 54 / 5000
// would be about 0.011, so 0.1 holds.
INSTANTIATE_TEST_SUITE_P(
    Ages, FireIntervalTest,
    ::testing::Values(IntervalCase{1, 10, 54, 5.4f}, IntervalCase{1, 60, 54, 0.9f},
                      IntervalCase{1, 540, 54, 0.1f}, IntervalCase{1, 5000, 54, 0.1f},
                      IntervalCase{29, 13, 26, 2.0f}, IntervalCase{30, 10, 25, 2.5f},
                      IntervalCase{80, 5, 25, 5.0f}));

TEST_F(EnemyFireTest, ANewGunNeverFiresAndAShotNeedsMoreThanTheInterval) {
    start(1);
    Tangke* t = tank();
    TankeFasheqi* g = gun(t);
    // Age 0 makes the interval a division by zero, which is infinity for floats, so even a timer
    // at 1000 does not exceed it.
    g->fashekongzhitimg = 0;
    g->t = 1000;
    g->TankeGongji();
    EXPECT_TRUE(std::isinf(g->fashetime));
    EXPECT_TRUE(copies("zidanwuti").empty());

    float dt = Engine::current().clock().deltaTime();
    // The next step relies on the timer landing on exactly 1.0. Float rounding could spoil that
    // for some frame times, so it is asserted first.
    ASSERT_EQ((1.0f - dt) + dt, 1.0f);
    g->fashesudu = 1;
    g->fashekongzhitimg = 1;  // an interval of exactly 1 s
    g->t = 1.0f - dt;
    // The call adds the frame time before it compares, and the comparison is strict: at exactly
    // 1.0 nothing is fired. The second call goes past the interval, fires and puts the timer back
    // to 0.
    g->TankeGongji();
    EXPECT_EQ(g->t, 1.0f);
    EXPECT_TRUE(copies("zidanwuti").empty());
    g->TankeGongji();
    EXPECT_EQ(g->t, 0.0f);
    auto bullets = copies("zidanwuti");
    auto pulses = copies("tankefanshangzidan");
    ASSERT_EQ(bullets.size(), 1u);
    ASSERT_EQ(pulses.size(), 1u);
    glm::vec3 muzzle = g->transform().position();
    EXPECT_EQ(bullets[0]->transform().position(), muzzle);
    EXPECT_EQ(bullets[0]->transform().rotation(), g->transform().rotation());
    // The pulse is placed at depth 0, while the bullet keeps the muzzle's own depth.
    EXPECT_EQ(pulses[0]->transform().position(), glm::vec3(muzzle.x, muzzle.y, 0));
    EXPECT_TRUE(bullets[0]->compareTag("zidan"));
    EXPECT_TRUE(pulses[0]->compareTag("fanshang"));
}

TEST_F(EnemyFireTest, AHeroBeyondSixtyUnitsIsNotFiredUponAndTheShotTimerWaits) {
    start(1);
    GameObject* h = hero({0, -30});
    Tangke* t = tank();
    t->cufa = 1;
    t->julijin = 1000;  // holds its ground, only turns
    TankeFasheqi* g = gun(t);
    play(1.0);
    ASSERT_GT(glm::distance(g->transform().position(), h->transform().position()), 60.0f);
    float age = g->fashekongzhitimg;
    play(1.0);
    // Out of range the shot timer does not advance at all, so no shot is saved up for the moment
    // the hero comes near.
    EXPECT_EQ(g->t, 0.0f);
    EXPECT_GT(g->fashekongzhitimg, age);  // the gun ages all the same
    h->transform().setPosition(glm::vec3(0, -20, 0));
    play(0.5);
    ASSERT_LE(glm::distance(g->transform().position(), h->transform().position()), 60.0f);
    // Once in range the timer runs: half a second of play has to show up as more than 0.4 s.
    EXPECT_GT(g->t, 0.4f);
}

TEST_F(EnemyFireTest, TanksShootAHeroInRangeTheBulletsVanishOnItAndEveryShotHurtsTheShooter) {
    store.setInt("fanshangdengji", 1);  // 30 a shot
    start(1, 1, 3);                     // 450 hit points
    GameObject* h = hero({0, 0});
    Ref<Tangke> t = tank();
    t->cufa = 1;
    t->julijin = 22;
    play(3.0);                             // turned and closed in
    gun(t.get())->fashekongzhitimg = 100;  // a shot every 0.54 s from now
    int64_t before = t->tankexianyouxueliang;

    // Four seconds of shots, then a second and a half for the last ones to arrive.
    std::map<uint32_t, std::pair<Ref<GameObject>, glm::vec3>> seen;
    // 330 frames are 5.5 s; the gun is silenced at frame 240, after 4 s. A timer of -1000 cannot
    // climb back to the 0.54 s interval in the time left.
    for (int i = 0; i < 330; ++i) {
        if (i == 240) gun(t.get())->t = -1000;  // the gun falls silent
        play(1.0 / 60.0);
        // Bullets are told apart by the generation in their id. emplace leaves a known entry
        // alone, so a bullet seen over many frames counts as one shot.
        for (GameObject* b : copies("zidanwuti"))
            seen.emplace(b->id().generation, std::pair{Ref<GameObject>(b), glm::vec3()});
        // The position is refreshed only while the bullet exists, so it ends as the last spot
        // before it vanished. That spot must lie within 3 units of the hero.
        for (auto& [id, s] : seen)
            if (s.first) s.second = s.first->transform().position();
    }
    ASSERT_GE(seen.size(), 6u);
    for (auto& [id, s] : seen) {
        EXPECT_FALSE(s.first) << "a bullet is still flying";
        EXPECT_LT(glm::distance(s.second, h->transform().position()), 3.0f) << "a bullet missed";
    }
    // Regeneration gives back 1 a second at stage 1.
    int64_t shots = static_cast<int64_t>(seen.size());
    int64_t loss = before - t->tankexianyouxueliang;
    EXPECT_LE(loss, 30 * shots);
    // 5.5 s of regeneration at 1 a second gives back at most 6, hence the allowance below 30 a
    // shot.
    EXPECT_GE(loss, 30 * shots - 6);
    EXPECT_TRUE(copies("tankefanshangzidan").empty());
}

TEST_F(EnemyFireTest, ATankBulletFliesTheWayTheGunFacedStopsWhenPausedAndTimesOut) {
    start(1);
    Tangke* t = tank();
    Prefab bullet = gun(t)->zidanwuti;
    glm::quat facing = math::rotationZ(30);
    std::set<int> speeds;
    // The speed is random per bullet. 200 samples are taken so that both ends of the range, 30 and
    // 49 after dropping fractions, turn up in the set.
    for (int i = 0; i < 200; ++i) scene().instantiate(bullet, glm::vec3(0, -40, 0), facing);
    play(1.0 / 60.0);
    for (GameObject* b : copies("zidanwuti")) {
        speeds.insert(static_cast<int>(b->getComponent<TankeZidan>()->speed));
        scene().destroy(b);
    }
    EXPECT_EQ(*speeds.begin(), 30);
    EXPECT_EQ(*speeds.rbegin(), 49);

    Ref<GameObject> b = scene().instantiate(bullet, glm::vec3(0, -40, 0), facing);
    play(1.0 / 60.0);
    float speed = b->getComponent<TankeZidan>()->speed;
    glm::vec3 p0 = b->transform().position();
    play(1.0 / 60.0);
    glm::vec3 step = b->transform().position() - p0;
    EXPECT_NEAR(glm::length(step), speed / 60.0f, 1e-3f);
    // The flight direction is the gun's rotation applied to the up axis; a dot product of 1 means
    // the two are parallel.
    EXPECT_NEAR(glm::dot(glm::normalize(step), facing * glm::vec3(0, 1, 0)), 1.0f, 1e-5f);

    luoji().isgongji = false;
    glm::vec3 held = b->transform().position();
    play(1.0);
    EXPECT_EQ(b->transform().position(), held);
    // Two single frames and the 1 s pause came before, so this ends at about 5.83 s and the next
    // 0.2 s crosses the 6 s limit.
    play(4.8);
    EXPECT_TRUE(b);
    play(0.2);
    EXPECT_FALSE(b);  // 6 s of game time, paused or not
}

TEST_F(EnemyFireTest, PulsesAndMarkersLastATwentiethOfASecondOrUntilTheyMeetTheirTarget) {
    start(1);
    GameObject* h = hero({0, -30});
    Tangke* t = tank();
    luoji().isgongji = false;
    Prefab pulse = gun(t)->tankefanshangzidan;
    // Builds a marker by hand from a tag, a collider and the XiqumoliZidan component, with no
    // template involved.
    auto marker = [&](glm::vec3 at) {
        GameObject* m = scene().createObject("xiqumolipengzhuangwuti");
        m->setTag("Xiqumoliwuti");
        m->transform().setPosition(at);
        Collider::circle(*m, 0.5f, false);
        m->addComponent<XiqumoliZidan>();
        return Ref<GameObject>(m);
    };
    Ref<GameObject> lonePulse =
        scene().instantiate(pulse, glm::vec3(20, 0, 0), glm::quat(1, 0, 0, 0));
    Ref<GameObject> loneMarker = marker(glm::vec3(-20, 0, 0));
    Ref<GameObject> hitPulse =
        scene().instantiate(pulse, t->transform().position(), glm::quat(1, 0, 0, 0));
    Ref<GameObject> hitMarker = marker(h->transform().position());
    // Two frames are about 0.033 s, inside the 0.05 s lifetime, so whatever is gone by now was
    // removed by its target: the tank for the pulse, the hero for the marker. Five frames, about
    // 0.083 s, outlast the lifetime.
    play(2.0 / 60.0);
    EXPECT_TRUE(lonePulse);
    EXPECT_TRUE(loneMarker);
    EXPECT_FALSE(hitPulse);
    EXPECT_FALSE(hitMarker);
    play(3.0 / 60.0);
    EXPECT_FALSE(lonePulse);
    EXPECT_FALSE(loneMarker);
}

TEST_F(EnemyFireTest, ABossGunFiresOneShellAtTheStartOfEveryCycleFromTheSecond) {
    start(10);
    Boss* b = boss();
    std::vector<long> fired;
    std::set<uint32_t> known;
    for (int i = 0; i < 300; ++i) {
        play(1.0 / 60.0);
        // insert reports whether the generation is new, so a shell that stays in flight is
        // recorded only in the frame it first appears.
        for (GameObject* s : copies("bosszidan"))
            if (known.insert(s->id().generation).second) {
                fired.push_back(engine().clock().frameCount());
                EXPECT_LT(b->fashetime, 0.3f);
                EXPECT_TRUE(s->compareTag("bosszidan"));
            }
    }
    // One a cycle: a second of frames, and one more for the surplus the reset drops.
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_GE(fired[0] - (engine().clock().frameCount() - 300), 60);
    for (size_t i = 1; i < fired.size(); ++i) EXPECT_EQ(fired[i] - fired[i - 1], 61) << i;

    // Paused, the window comes and goes without a shell, and a direct call fires nothing.
    luoji().isgongji = false;
    auto* g = b->transform().child(0)->getComponent<BossFasheeqi>();
    // The gun is set up as if ready to fire: isone is on and the boss's timer lies in the window
    // below 0.3 s. Only the pause can hold the shell back, and any shell with an unknown
    // generation fails the check.
    g->isone = true;
    b->fashetime = 0.1f;
    play(0.5);
    g->FasheBosszidan();
    for (GameObject* s : copies("bosszidan")) EXPECT_TRUE(known.count(s->id().generation));
}

TEST_F(EnemyFireTest, AShellRisesAndFallsUnderGravityFacingItsFlight) {
    start(10);
    boss();
    glm::vec3 from(0, 0, 0);
    Ref<GameObject> s = shell(from, 85);
    auto* z = s->getComponent<BossZidan>();
    EXPECT_EQ(z->Angle, 85.0f);
    // The launch speed is 10, split by the angle: at 85 degrees about 0.87 sideways and 9.96
    // upwards.
    float vx = 10 * std::cos(glm::radians(85.0f)), vy = 10 * std::sin(glm::radians(85.0f));
    EXPECT_NEAR(z->MoveSpeed.x, vx, 1e-5f);
    EXPECT_NEAR(z->MoveSpeed.y, vy, 1e-5f);

    play(1.5);
    // The shell's own clock is used instead of the 1.5 s played, since the height and slope below
    // are worked out from it.
    float t = z->dTime;
    glm::vec3 p = s->transform().position() - from;
    EXPECT_NEAR(p.x, vx * (t + 1.0f / 60.0f), 0.05f);  // it flew in its creation frame's steps too
    // Gravity is 15, so the drop is half of that times t squared, and the upward speed in the
    // slope below shrinks by 15 t.
    EXPECT_NEAR(p.y, vy * t - 7.5f * t * t, 0.5f);
    float slope = (vy - 15.0f * t) / vx;
    EXPECT_NEAR(z->currentAngle.z, glm::degrees(std::atan(slope)), 1e-3f);
    // The shell faces along its local x axis, so the slope of that rotated axis must match the
    // slope of the flight.
    glm::vec3 along = s->transform().rotation() * glm::vec3(1, 0, 0);
    EXPECT_NEAR(along.y / along.x, slope, 0.01f);

    luoji().isgongji = false;
    glm::vec3 held = s->transform().position();
    play(0.5);
    EXPECT_EQ(s->transform().position(), held);
}

TEST_F(EnemyFireTest, AShellIsGoneOnAHeroBeyondEightyUnitsOrWithItsBoss) {
    start(10);
    GameObject* h = hero({0, -14});
    Boss* b = boss();
    // With the fight halted the shells stay where they are put, so their distances from the boss
    // hold: 79 units is kept and 81 is removed.
    luoji().isgongji = false;
    glm::vec3 at = b->transform().position();
    Ref<GameObject> near = shell(at + glm::vec3(0, -79, 0), 90);
    Ref<GameObject> far = shell(at + glm::vec3(0, -81, 0), 90);
    Ref<GameObject> onHero = shell(h->transform().position(), 90);
    play(2.0 / 60.0);
    EXPECT_TRUE(near);
    EXPECT_FALSE(far);
    EXPECT_FALSE(onHero);

    // The boss still dies while the fight is halted. The shell outlives it briefly, being present
    // after the frame of the death and gone two frames later.
    b->bossxianyouxueliang = 0;
    play(1.0 / 60.0);  // the boss dies at the end of this frame
    EXPECT_TRUE(near);
    play(2.0 / 60.0);
    EXPECT_FALSE(near);
}

}  // namespace
