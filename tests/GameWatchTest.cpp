#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "EconomyFixture.h"
#include "front/Feedback.h"
#include "front/GameWatch.h"
#include "front/Presentation.h"
#include "game/GameActions.h"

using namespace qm;
using qm::testing::EconomyTest;

namespace {

using Kind = Happening::Kind;

class GameWatchTest : public EconomyTest {
  protected:
    GameWatch watch;
    std::vector<Happening> seen;
    void SetUp() override {
        session.setWatcher([this] {
            for (const Happening& h : watch.observe(session.engine().scene())) seen.push_back(h);
        });
    }
    std::set<Kind> kinds() const {
        std::set<Kind> out;
        for (const Happening& h : seen) out.insert(h.kind);
        return out;
    }
    int count(Kind k) const {
        int n = 0;
        for (const Happening& h : seen) n += h.kind == k;
        return n;
    }
};

struct WeaponCase {
    int school;
    const char* levelKey;
    Kind shot;
};
class WeaponSoundTest : public GameWatchTest, public ::testing::WithParamInterface<WeaponCase> {};

// Each weapon's shots are seen by their tag as they appear, and so are the tanks' shots,
// their hits and their explosions, and the gold that kills and carts bring.
TEST_P(WeaponSoundTest, ShotsHitsAndExplosionsAreSeenAsTheyHappen) {
    const WeaponCase& c = GetParam();
    confirmedRun(c.school);
    store.setInt(c.levelKey, 5);
    load();
    seconds(25);
    std::set<Kind> k = kinds();
    EXPECT_TRUE(k.count(c.shot)) << c.levelKey;
    EXPECT_TRUE(k.count(Kind::TankShot));
    EXPECT_TRUE(k.count(Kind::Hit));
    EXPECT_TRUE(k.count(Kind::Explosion));
    EXPECT_TRUE(k.count(Kind::Gold));
    // A shot is told once, when it appears, not every frame it flies.
    EXPECT_LT(count(c.shot), 25 * 60);
}

INSTANTIATE_TEST_SUITE_P(Weapons, WeaponSoundTest,
                         ::testing::Values(WeaponCase{1, "zhuizongdengji", Kind::KnifeShot},
                                           WeaponCase{1, "jiqiangdengji", Kind::GunShot},
                                           WeaponCase{2, "huoyantandengji", Kind::FireballShot},
                                           WeaponCase{2, "bingzhuitandengji", Kind::SpikeShot}));

// A pick from a card, a bought level and a bought upgrade are each answered beside the
// control the player used, where it stood; an automatic purchase is not.
TEST_F(GameWatchTest, PurchasesAreToldWithTheControlThatMadeThem) {
    store.setFloat("xianyoujingyanzhi", 1.5f);
    store.setInt("youxibi", 20);
    runningGame();
    luoji().jinbi = 5000;
    frames(1);
    ASSERT_EQ(press("JingYan"), "");
    seconds(1.2);
    GameObject* card = nullptr;
    for (GameObject* slot : {luoji().jinengzuobiao1.get()})
        for (const char* name : {"jinengwuti1", "jinengwuti2", "jinengwuti3", "jinengwuti4",
                                 "jinengwuti5", "jinengwuti6", "jinengwuti7", "jinengwuti8"}) {
            GameObject* c = scene().findIncludingHidden(name);
            if (c->transform().position() == slot->transform().position()) card = c;
        }
    ASSERT_TRUE(card);
    glm::vec3 cardAt = card->transform().position();
    seen.clear();
    ASSERT_EQ(press(card->name()), "");
    frames(1);
    ASSERT_EQ(count(Kind::SkillPick), 1);
    const Happening* pick = nullptr;
    for (const Happening& h : seen)
        if (h.kind == Kind::SkillPick) pick = &h;
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->control, card->name());
    EXPECT_NEAR(pick->where.x, cardAt.x, 0.01f);
    EXPECT_GT(pick->where.y, cardAt.y);  // the card's top edge, though the card is parked now
    EXPECT_EQ(Feedback::confirmation(*pick), pick->what + " +1");

    for (auto [control, kind] : {std::pair{"GoumaiDengji", Kind::BoughtLevel},
                                 std::pair{"GoumaiYouxiBi", Kind::CoinBought}}) {
        seen.clear();
        ASSERT_EQ(press(control), "") << control;
        frames(1);
        ASSERT_EQ(count(kind), 1) << control;
        for (const Happening& h : seen)
            if (h.kind == kind) {
                EXPECT_EQ(h.control, control);
            }
    }

    ASSERT_EQ(press("JinkuangShengjibt"), "");
    frames(1);
    seen.clear();
    ASSERT_EQ(press("ShengjiJinkuangCD"), "");
    frames(1);
    ASSERT_EQ(count(Kind::Upgrade), 1);
    ASSERT_EQ(press("JinkuangFanhui"), "");
    frames(1);

    // Automatic upgrading buys with the panel closed: no confirmation.
    seen.clear();
    ASSERT_EQ(press("IsZidongShengji"), "");
    seconds(1);
    EXPECT_LT(luoji().jinbi, 5000 - 1000 - 15);
    EXPECT_EQ(count(Kind::Upgrade), 0);
}

// A restart empties the field at once: that is no storm of explosions, and the first look
// at the new scene tells nothing.
TEST_F(GameWatchTest, ARestartIsNotTakenForWhatHappensInPlay) {
    confirmedRun();
    load();
    seconds(10);
    ASSERT_GT(enemies(), 0);
    seen.clear();
    ASSERT_EQ(gameActions().call("LuoJi.ChongxinKaishi"), "");
    session.settle();
    frames(2);
    EXPECT_EQ(count(Kind::Explosion), 0);
    EXPECT_EQ(count(Kind::StageClear), 0);
}

// The death panel coming up is told once; each happening that has a sound gets it.
TEST_F(GameWatchTest, TheDeathPanelIsToldOnceWithItsSound) {
    confirmedRun();
    store.setInt("issiwang", 1);
    load();
    seconds(3);
    ASSERT_TRUE(shown("silewuti"));
    EXPECT_EQ(count(Kind::Death), 1);
    float gain = 0;
    EXPECT_EQ(Presentation::soundOf(Happening{Kind::Death, {}, "", ""}, gain), Effect::Death);
    for (const Happening& h : seen) {
        Effect e = Presentation::soundOf(h, gain);
        EXPECT_NE(e, Effect::Count);
        EXPECT_GT(gain, 0.0f);
        EXPECT_LE(gain, 1.0f);
    }
}

}  // namespace
