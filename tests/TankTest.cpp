/*
 * Plays tanks through simulated frames and checks how they gain and lose hit points, drive, die
 * and show their damage. Each test calls start first to set the stage, then places tanks,
 * overwrites their timers or hit points to reach a known moment, and plays on. The results are
 * read from the tank itself, from the shared game state behind luoji(), and from the effect copies
 * left in the scene. Writing a timer just before play is what makes the frame of a tick
 * predictable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "EnemyFixture.h"
#include "enemies/KouxueXianshi.h"
#include "game/Art.h"
#include "platform/Sprite.h"

using namespace qm;
using qm::testing::EnemyTest;
using qm::testing::must;

namespace {

class TankTest : public EnemyTest {
  protected:
    // Frames with the tank's regeneration held back, to see damage alone.
    void playWithoutRegen(Ref<Tangke> t, int frameCount) {
        // A regeneration tick needs huixuetime to build up to a second, so clearing it before each
        // frame keeps the tick from coming. The Ref is tested each time because the tank may die
        // on the way.
        for (int i = 0; i < frameCount; ++i) {
            if (t) t->huixuetime = 0;
            play(1.0 / 60.0);
        }
    }
    int64_t lost(const Tangke* t) { return t->tankexueliang - t->tankexianyouxueliang; }
    // The tank's facing, in degrees counter-clockwise from up.
    float heading(const Tangke* t) {
        // An up vector of (0, 1) gives 0 degrees and one of (-1, 0), pointing left, gives 90.
        glm::vec3 up = t->transform().up();
        return glm::degrees(std::atan2(-up.x, up.y));
    }
};

// One row of the stage table. In the rows the regeneration equals the stage until 50 and stays
// there, and the look is the stage divided by ten, ending at 9: stage 75 has 50 and 7, stage 100
// has 50 and 9.
struct StageCase {
    int stage, difficulty;
    int64_t hitPoints;
    int64_t regen;
    int look;  // the band of ten stages the tank is drawn for, 0 for stages 1 to 9
};
class TankStageTest : public TankTest, public ::testing::WithParamInterface<StageCase> {};

// A tank's hit points, regeneration and look follow the stage it is made in; its bar shows
// only while it is hurt.
TEST_P(TankStageTest, HitPointsRegenerationAndLookFollowTheStage) {
    const StageCase& c = GetParam();
    start(c.stage, 1, c.difficulty);
    Tangke* t = tank();
    EXPECT_EQ(t->tankexueliang, c.hitPoints);
    EXPECT_EQ(t->tankexianyouxueliang, c.hitPoints);
    // The net change shown every two seconds is measured from jisuankouxue, so a new tank starts
    // with it at full.
    EXPECT_EQ(t->jisuankouxue, c.hitPoints);
    const Sprite& hull = must(t->gameObject().getComponent<Sprite>());
    const Sprite& turret = must(must(t->gameObject().transform().child(1)).getComponent<Sprite>());
    EXPECT_EQ(hull.art, tankHullOf(c.look));
    EXPECT_EQ(turret.art, tankTurretOf(c.look));
    // Every band's tank has the first band's footprint and body.
    EXPECT_EQ(hull.size, glm::vec2(2.4f, 2.8f));
    const auto* body = t->gameObject().getComponent<Collider>();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->radius, 1.3f);
    GameObject& bar = t->tankexuetiao->gameObject();
    EXPECT_FALSE(bar.activeInHierarchy());

    luoji().isgongji = false;  // regeneration goes on while paused
    t->tankexianyouxueliang -= 200;
    t->huixuetime = 0;
    // With the timer cleared, 0.95 seconds stop just short of the first tick and the next 0.1
    // carry past it, so exactly one helping of regeneration shows.
    play(0.95);
    EXPECT_EQ(lost(t), 200);
    EXPECT_TRUE(bar.activeInHierarchy());
    play(0.1);
    EXPECT_EQ(lost(t), 200 - c.regen);
    EXPECT_FLOAT_EQ(t->tankexuetiao->fillAmount(), static_cast<float>(t->tankexianyouxueliang) /
                                                       static_cast<float>(t->tankexueliang));
    // A tick never lifts a tank past its maximum.
    t->tankexianyouxueliang = t->tankexueliang - 1;
    // Just one tick falls in this span. At stage 50 it would bring 50 hit points where only 1 is
    // lacking, so the rows above stage 1 prove the cap.
    play(1.05);
    EXPECT_EQ(lost(t), 0);
    EXPECT_EQ(t->tankexuetiao->fillAmount(), 1.0f);
    EXPECT_FALSE(bar.activeInHierarchy());
}

// Most rows sit on either side of a change of band, such as 19 and 20 or 69 and 70, so a band that
// begins a stage early or late fails here.
INSTANTIATE_TEST_SUITE_P(
    Stages, TankStageTest,
    ::testing::Values(StageCase{1, 0, 300, 1, 0}, StageCase{1, 1, 350, 1, 0},
                      StageCase{9, 1, 750, 9, 0}, StageCase{19, 1, 1250, 19, 1},
                      StageCase{20, 1, 1500, 20, 2}, StageCase{29, 2, 3780, 29, 2},
                      StageCase{30, 1, 2700, 30, 3}, StageCase{49, 1, 5200, 49, 4},
                      StageCase{50, 1, 6300, 50, 5}, StageCase{69, 1, 9960, 50, 6},
                      StageCase{70, 1, 11500, 50, 7}, StageCase{75, 3, 36300, 50, 7},
                      StageCase{89, 1, 14540, 50, 8}, StageCase{90, 1, 14700, 50, 9},
                      StageCase{100, 2, 32300, 50, 9}));

// The roll is a whole number with both ends included, 18 values in all. With 300 tanks, missing
// either end is very unlikely.
TEST_F(TankTest, EachTankRollsItsOwnStoppingDistanceFromTwelveToTwentyNine) {
    start(1);
    for (int i = 0; i < 300; ++i) luoji().Shengchengtanke();
    play(1.0 / 60.0);
    int lo = 100, hi = 0;
    // New tanks are placed under tankejidi, so its children are the tanks to look through.
    for (GameObject* e : luoji().tankejidi->transform().children()) {
        auto* t = &must(e->getComponent<Tangke>());
        lo = std::min(lo, t->julijin);
        hi = std::max(hi, t->julijin);
    }
    EXPECT_EQ(lo, 12);
    EXPECT_EQ(hi, 29);
}

TEST_F(TankTest, ATankDrivesUpUntilTheZoneThenHomesOnTheHeroAndStopsAtItsDistance) {
    start(1);
    hero({10, -14});
    Tangke* t = tank({0, 0});
    // Replaces the rolled distance, so the stopping point below is known.
    t->julijin = 20;
    glm::vec3 before = t->transform().position();
    play(1.0 / 60.0);
    glm::vec3 after = t->transform().position();
    EXPECT_NEAR(after.y - before.y, 6.0f / 60.0f, 1e-4f);  // 6 units a second, straight up
    EXPECT_EQ(after.x, before.x);                          // the hero is ignored until the zone
    EXPECT_EQ(t->cufa, 0);

    luoji().isgongji = false;
    // With isgongji off the tank holds its place exactly, although its regeneration would go on.
    play(0.5);
    EXPECT_EQ(t->transform().position(), after);
    luoji().isgongji = true;

    // The limit of 60 frames lets a tank that never turns fail at the next line instead of looping
    // for ever.
    for (int i = 0; i < 60 && t->cufa == 0; ++i) play(1.0 / 60.0);
    ASSERT_EQ(t->cufa, 1);
    EXPECT_LT(t->transform().position().y, 37.0f);  // turned at the zone's lower edge

    // It eases round and closes in at a tenth of a unit a frame.
    play(2.0);
    glm::vec3 p = t->transform().position();
    // The same convention as heading(), applied to the line from tank to hero. The hero stands off
    // to one side, which keeps the angle away from 180 degrees, where equal headings may differ by
    // 360.
    float target = glm::degrees(std::atan2(-(10.0f - p.x), -14.0f - p.y));
    EXPECT_NEAR(heading(t), target, 1.0f);
    float d0 = glm::distance(p, glm::vec3(10, -14, 0));
    play(1.0 / 60.0);
    EXPECT_NEAR(d0 - glm::distance(t->transform().position(), glm::vec3(10, -14, 0)), 0.1f, 1e-3f);

    play(10.0);
    float d = glm::distance(t->transform().position(), glm::vec3(10, -14, 0));
    // The tank stops in the first frame that finds it nearer than 20. As it moves 0.1 a frame, it
    // can be at most that much inside.
    EXPECT_LT(d, 20.0f);
    EXPECT_GE(d, 19.9f);
    EXPECT_EQ(t->speed, 0.0f);
    EXPECT_EQ(t->transform().position().z, 0.0f);

    // The hero backs off: the tank follows.
    luoji().playchushengdi->transform().child(0)->transform().setPosition(glm::vec3(10, -24, 0));
    // The hero is now about 30 away, beyond the distance of 20, so a single frame is enough to set
    // the tank moving again.
    play(1.0 / 60.0);
    EXPECT_EQ(t->speed, 0.1f);
}

TEST_F(TankTest, WithNoHeroAHomingTankRollsBackToTheBase) {
    start(1);
    GameObject* h = hero({0, -14});
    Tangke* t = tank({5, 0});
    // Puts the tank straight into its homing state, without the drive up to the zone.
    t->cufa = 1;
    t->transform().setPosition(glm::vec3(5, 10, 0));
    h->setTag("");  // still a unit for the death check, but nothing to home on
    glm::vec3 base = luoji().tankejidi->transform().position();
    float d0 = glm::distance(t->transform().position(), base);
    play(1.0 / 60.0);
    EXPECT_NEAR(d0 - glm::distance(t->transform().position(), base), 0.2f, 1e-3f);
    EXPECT_EQ(t->speed, 0.2f);
    play(5.0);
    // Compared exactly: the tank comes to rest on the base point itself, not within a step of it,
    // and keeps its own z of 0.
    EXPECT_EQ(t->transform().position(), glm::vec3(base.x, base.y, 0));
}

struct DeathCase {
    int difficulty, gold;
};
class TankDeathTest : public TankTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(TankDeathTest, ADeadTankPaysGoldByDifficultyAndExperienceAndLeavesItsEffects) {
    start(3, 1, GetParam().difficulty);
    Tangke* t = tank({4, 1});
    int32_t gold = luoji().jinbi;
    float xp = luoji().xianyoujingyanzhi;
    t->tankexianyouxueliang = 0;  // exactly 0 is death
    // A tick comes before the death check and would lift the tank above 0, so the timer is
    // cleared.
    t->huixuetime = 0;
    glm::vec3 at = t->transform().position();
    play(1.0 / 60.0);
    EXPECT_EQ(enemies(), 0);
    EXPECT_EQ(luoji().jinbi, gold + GetParam().gold);
    EXPECT_FLOAT_EQ(luoji().xianyoujingyanzhi, xp + 1.0f / 6.0f);  // a wave of 6
    EXPECT_EQ(luoji().tankesiwangjishu, 1);
    // The count of kills is written to the store as well as kept in the running game.
    EXPECT_EQ(store.getInt("tankesiwangjishu", -1), 1);
    for (const char* effect : {"baozhawutixiao", "tankejinbi"}) {
        auto found = copies(effect);
        ASSERT_EQ(found.size(), 1u) << effect;
        // The tank may still drive 0.1 in its last frame, so the effects need not lie exactly at
        // the place noted before it.
        EXPECT_NEAR(glm::distance(found[0]->transform().position(), at), 0.0f, 0.2f) << effect;
    }
}

INSTANTIATE_TEST_SUITE_P(Difficulties, TankDeathTest,
                         ::testing::Values(DeathCase{1, 200}, DeathCase{2, 50}, DeathCase{3, 10},
                                           DeathCase{0, 0}));

struct RescueCase {
    int64_t before;
    bool dies;
};
class TankRescueTest : public TankTest, public ::testing::WithParamInterface<RescueCase> {};

TEST_P(TankRescueTest, ARegenerationTickInTheSameFrameComesBeforeTheDeathCheck) {
    start(5);
    Tangke* t = tank();
    t->tankexianyouxueliang = GetParam().before;
    // One frame adds about 0.017, which takes the timer past a second, so the tick falls in the
    // very frame that checks for death.
    t->huixuetime = 0.999f;
    play(1.0 / 60.0);
    EXPECT_EQ(enemies(), GetParam().dies ? 0 : 1);
    if (!GetParam().dies) {
        EXPECT_EQ(t->tankexianyouxueliang, GetParam().before + 5);
    }
}

// Stage 5 gives back 5 a tick: -4 becomes 1 and the tank lives, while -5 becomes 0, which is
// already death.
INSTANTIATE_TEST_SUITE_P(Margins, TankRescueTest,
                         ::testing::Values(RescueCase{-3, false}, RescueCase{-4, false},
                                           RescueCase{-5, true}, RescueCase{-10, true}));

TEST_F(TankTest, AKillAddsNoExperienceOnceTheHeroLevelReachesFiveTimesTheStage) {
    start(2);
    // At stage 2 the limit is level 10. Level 9 still earns 0.25, level 10 earns nothing, and
    // level 14 is also brought down to 10.
    for (auto [level, levelAfter, gain] :
         {std::tuple{9, 9, 0.25f}, {10, 10, 0.0f}, {14, 10, 0.0f}}) {
        luoji().zhujidengji = level;
        luoji().xianyoujingyanzhi = 0;
        Tangke* t = tank();
        t->tankexianyouxueliang = -1;
        play(1.0 / 60.0);
        EXPECT_EQ(luoji().zhujidengji, levelAfter) << level;
        EXPECT_FLOAT_EQ(luoji().xianyoujingyanzhi, gain) << level;
    }
}

TEST_F(TankTest, AProjectileThatTakesTheLastHitPointKillsAndOneThatLeavesSomeDoesNot) {
    // 2 x 165 + 20 is 350, all a stage 1 tank has; one level less leaves it 2.
    for (auto [level, survives] : {std::pair{164, true}, {165, false}}) {
        // Stored before start, so that the run begins with this level.
        store.setInt("jiqiangdengji", level);
        start(1);
        // A Ref turns false once its tank is destroyed, so it can still be asked after the hit; a
        // plain pointer would dangle.
        Ref<Tangke> t = tank();
        touching("jiqiang", t->transform().position());
        play(0.2);
        EXPECT_EQ(static_cast<bool>(t), survives) << level;
        EXPECT_EQ(luoji().tankesiwangjishu, survives ? 0 : 1) << level;
        if (survives) {
            EXPECT_EQ(t->tankexianyouxueliang, 2);
        }
    }
}

TEST_F(TankTest, EveryTwoSecondsATankShowsItsNetChangeWhereItStands) {
    start(1);
    Tangke* t = tank();
    // Holding the game keeps the tank in place, while its regeneration and the two-second window
    // run on.
    luoji().isgongji = false;
    t->kouxuetime = 0;

    // A window of damage only: red.
    t->tankexianyouxueliang -= 25;
    // 119 frames are 1.98 seconds, just short of the window, and two more pass its end.
    // Regeneration is held back because even 1 hit point would alter the -25.
    playWithoutRegen(t, 119);
    EXPECT_TRUE(copies("kouxuexianshiwuti").empty());
    playWithoutRegen(t, 2);
    auto numbers = copies("kouxuexianshiwuti");
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]->getComponent<Label>()->text, "<color='#FF1600'>-25</color>");
    EXPECT_NEAR(glm::distance(numbers[0]->transform().position(), t->transform().position()), 0.0f,
                0.1f);
    // The number has no parent, so it does not move or vanish with the tank.
    EXPECT_EQ(numbers[0]->transform().parent(), nullptr);

    // A window of regeneration only: green, by what came back.
    int64_t from = t->tankexianyouxueliang;
    t->kouxuetime = 0;
    play(2.05);
    ASSERT_EQ(copies("kouxuexianshiwuti").size(), 1u);  // the first has gone after its second
    EXPECT_EQ(KouxueXianshi::_kouxuexianshi->kouxuetanchuangtxt->text,
              "<color='#55FF00'>" + std::to_string(t->tankexianyouxueliang - from) + "</color>");
    // Makes sure that something did come back, as otherwise the text above could match with a gain
    // of 0.
    EXPECT_GT(t->tankexianyouxueliang, from);

    // A window without change shows nothing.
    t->tankexianyouxueliang = t->tankexueliang;
    // With the starting point and the current hit points both at full, the difference is 0, and
    // regeneration cannot add to it.
    t->jisuankouxue = t->tankexueliang;
    t->kouxuetime = 0;
    play(3.1);
    EXPECT_TRUE(copies("kouxuexianshiwuti").empty());
}

}  // namespace
