/*
 * Checks the short-lived visuals of a fight: the floating damage numbers and the explosion and
 * coin effects. Numbers are produced through the tank, either from the change in its hit points or
 * by a direct call, and are then looked up in the scene by template name. Their text, rise and
 * lifetime are checked, the last two at two time scales. Effects are copied from the prefabs held
 * by a live tank or boss, so those must exist first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EnemyFixture.h"
#include "enemies/KouxueXianshi.h"
#include "game/GameActions.h"

using namespace qm;
using qm::testing::EnemyTest;

namespace {

class EffectsTest : public EnemyTest {
  protected:
    std::string text(GameObject* number) { return number->getComponent<Label>()->text; }
};

struct NumberCase {
    int64_t change;  // of the tank's hit points since its last report
    // The whole label text, colour tag included: red #FF1600 for a loss, green #55FF00 for a gain.
    std::string shown;
};
class NumberTest : public EffectsTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberTest, ALossIsRedAGainGreenAndOnlyTheLow32BitsAreShown) {
    start(1);
    Tangke* t = tank();
    luoji().isgongji = false;
    // jisuankouxue holds the hit points at the last report, so the difference between the two
    // fields is the change to be shown. The call must also bring it up to date, or the same change
    // would be reported again.
    t->tankexianyouxueliang = t->jisuankouxue + GetParam().change;
    t->KouxueXianshiFangfa();
    auto numbers = copies("kouxuexianshiwuti");
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(text(numbers[0]), GetParam().shown);
    EXPECT_EQ(t->jisuankouxue, t->tankexianyouxueliang);
}

// The colour follows the truncated value, not the 64-bit one. A gain of 2^31 becomes -2147483648
// in 32 bits and is red, and a loss of 2^32 + 25 keeps only -25.
INSTANTIATE_TEST_SUITE_P(
    Changes, NumberTest,
    ::testing::Values(NumberCase{-25, "<color='#FF1600'>-25</color>"},
                      NumberCase{12, "<color='#55FF00'>12</color>"},
                      NumberCase{1, "<color='#55FF00'>1</color>"},
                      NumberCase{-1, "<color='#FF1600'>-1</color>"},
                      NumberCase{INT32_MAX, "<color='#55FF00'>2147483647</color>"},
                      NumberCase{-(int64_t{1} << 32) - 25, "<color='#FF1600'>-25</color>"},
                      NumberCase{(int64_t{1} << 32) + 12, "<color='#55FF00'>12</color>"},
                      NumberCase{int64_t{1} << 31, "<color='#FF1600'>-2147483648</color>"},
                      // A whole 2^32 is a change of 0 in 32 bits: shown, and red.
                      NumberCase{int64_t{1} << 32, "<color='#FF1600'>0</color>"}));

TEST_F(EffectsTest, NumbersMadeInOneGoEachKeepTheirOwnText) {
    start(1);
    Tangke* t = tank();
    t->Koux(-5);
    ASSERT_EQ(gameActions().call("Tangke.Koux", std::string("7")), "");
    // This call names no number: it acts on the one in the static slot, which is the latest made.
    // The 7 therefore turns into 0, while the earlier -5 must stay as it was.
    ASSERT_EQ(gameActions().call("KouxueXianshi.KouxueTanchuang", std::string("0")), "");
    auto numbers = copies("kouxuexianshiwuti");
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(text(numbers[0]), "<color='#FF1600'>-5</color>");
    EXPECT_EQ(text(numbers[1]), "<color='#FF1600'>0</color>");  // rewritten through the slot
    EXPECT_EQ(KouxueXianshi::_kouxuexianshi->gameObject().id(), numbers[1]->id());
}

struct RiseCase {
    float timeScale;
    // Both are measured in real time: at time scale 2 the rise per real second doubles to 6 and
    // the lifetime halves to 0.5 s.
    float risePerRealSecond, realLifetime;
};
class RiseTest : public EffectsTest, public ::testing::WithParamInterface<RiseCase> {};

TEST_P(RiseTest, ANumberRisesThreeUnitsASecondAndIsGoneAfterOneSecondOfGameTime) {
    start(1);
    Tangke* t = tank();
    luoji().isgongji = false;  // the clock runs on: numbers do not wait for the battle
    t->Koux(-3);
    // A Ref tests false once its object is destroyed, which lets the end of the test ask whether
    // the number is gone.
    Ref<GameObject> number = copies("kouxuexianshiwuti").at(0);
    EXPECT_EQ(number->transform().parent(), nullptr);
    engine().clock().setTimeScale(GetParam().timeScale);
    glm::vec3 from = number->transform().position();
    frames(30);  // half a real second
    EXPECT_EQ(qm::testing::must(number->getComponent<KouxueXianshi>()).speed, 3.0f);
    glm::vec3 risen = number->transform().position() - from;
    EXPECT_NEAR(risen.y, 0.5f * GetParam().risePerRealSecond, 1e-3f);
    EXPECT_EQ(risen.x, 0.0f);
    // Frames left of the lifetime at 60 a second. At scale 1 that is 60 - 30 = 30, so the number
    // must live at frame 58 and be gone by frame 62. At scale 2 nothing is left and only the
    // removal is checked.
    long left = std::lround(GetParam().realLifetime * 60.0f) - 30;
    if (left > 2) {
        frames(left - 2);
        EXPECT_TRUE(number);
    }
    frames(4);
    EXPECT_FALSE(number);
}

INSTANTIATE_TEST_SUITE_P(Speeds, RiseTest,
                         ::testing::Values(RiseCase{1.0f, 3.0f, 1.0f}, RiseCase{2.0f, 6.0f, 0.5f}));

struct EffectCase {
    std::string name;
    float lifetime;
};
class EffectLifetimeTest : public EffectsTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectLifetimeTest, EffectsRemoveThemselves) {
    start(10);
    Tangke* t = tank();
    luoji().Updateboss(luoji().boss01wuti);
    // The boss needs a frame before Boss::_boss is read below.
    play(1.0 / 60.0);
    const Prefab* prefab = GetParam().name == "baozhawutixiao" ? &t->baozhawutixiao
                           : GetParam().name == "tankejinbi"   ? &t->tankejinbi
                                                               : &Boss::_boss->baozhawuti;
    Ref<GameObject> effect =
        scene().instantiate(*prefab, glm::vec3(3, 3, 0), glm::quat(1, 0, 0, 0));
    // The two plays bracket the lifetime by 0.05 s on either side: a 0.5 s effect is still there
    // at 0.45 s and gone at 0.55 s.
    play(GetParam().lifetime - 0.05);
    EXPECT_TRUE(effect);
    EXPECT_EQ(effect->transform().position(), glm::vec3(3, 3, 0));
    play(0.1);
    EXPECT_FALSE(effect);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectLifetimeTest,
                         ::testing::Values(EffectCase{"baozhawutixiao", 0.5f},
                                           EffectCase{"baozhawuti", 0.5f},
                                           EffectCase{"tankejinbi", 2.0f}));

}  // namespace
