/*
 * Plays through a run's companion: the pick on its screen, the timed gifts, the choices that give
 * nothing here, and the announcement that floats up. Most tests go through runWith, which seeds
 * the store, loads the scene and holds the stage, then step the clock and read LuoJi's totals. The
 * companion's timer t has already advanced during that setup, so tests that count gifts set it to
 * zero first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EconomyFixture.h"
#include "companions/FuJi.h"
#include "companions/FujiXianshi.h"
#include "game/GameActions.h"

using namespace qm;
using qm::testing::EconomyTest;

namespace {

class CompanionsTest : public EconomyTest {
  protected:
    // A running run with the given companion, no carts and no stage rewards, so the gold
    // moves only by the companion.
    void runWith(int companion) {
        confirmedRun();
        store.setInt("fujixuanze", companion);
        // The longest test plays about 120 seconds, so an interval of 1000 seconds cannot run out
        // during it.
        store.setFloat("chengbaofacheCD", 1000.0f);
        // A hero level at its stage's cap earns no passive experience to mix in.
        store.setInt("zhujidengji", 10);
        load();
        frames(1);
        holdStage();
    }
    // Needs a loaded scene, because the static pointer is dereferenced unchecked.
    FuJi& fuji() { return *FuJi::_fuji; }
    // Collects the texts of the announcements alive at this moment, colour tags included. The list
    // is empty when none is up.
    std::vector<std::string> announcements() {
        std::vector<std::string> out;
        for (FujiXianshi* d : scene().findComponents<FujiXianshi>())
            out.push_back(label(d->fujixianshitxt));
        return out;
    }
};

class PickTest : public CompanionsTest, public ::testing::WithParamInterface<int> {};

TEST_P(PickTest, APickIsStoredAtOnceClosesTheScreenAndStartsTheBattle) {
    load();
    frames(1);
    // As the confirmed setup leaves it: the companion screen over a paused game.
    luoji().wuqixuanzejiemian->setActive(false);
    luoji().fujixuanzejiemian->setActive(true);
    // The scale starts at 2 so that the check for 1 below proves the pick reset it.
    engine().clock().setTimeScale(2.0f);
    std::string button = "Fuji0" + std::to_string(GetParam());
    ASSERT_EQ(press(button), "");
    EXPECT_EQ(luoji().fujixuanze, GetParam());
    // The fallback of -1 cannot be mistaken for a stored pick.
    EXPECT_EQ(store.getInt("fujixuanze", -1), GetParam());
    EXPECT_FALSE(shown("fujixuanzejiemian"));
    EXPECT_TRUE(luoji().isgongji);
    EXPECT_EQ(engine().clock().timeScale(), 1.0f);
    EXPECT_TRUE(messages().empty());
}

// Range leaves out its end, so the picks are 1 to 6, with buttons Fuji01 to Fuji06.
INSTANTIATE_TEST_SUITE_P(Companions, PickTest, ::testing::Range(1, 7));

// One row of the gift table: the companion, the tech levels to set, the seconds between gifts, and
// the total, amount and text to expect.
struct GrantCase {
    int companion;
    std::function<void(KeJi&)> techs;
    float period;
    std::function<double(const LuoJi&)> granted;  // the total the companion has given
    double perGrant;
    std::string announcement;
};
class GrantTest : public CompanionsTest, public ::testing::WithParamInterface<GrantCase> {};

TEST_P(GrantTest, EachCompanionGrantsOnItsTimerAndAnnouncesIt) {
    const GrantCase& c = GetParam();
    runWith(c.companion);
    // Levels are set on the live object after runWith's frame, since the first frame reads them
    // from the store and would replace earlier changes.
    c.techs(keji());
    frames(1);  // the tech values follow the levels
    fuji().t = 0;
    double start = c.granted(luoji());
    // With a period of 1 the checks fall at 0.9, 1.1 and 2.1 seconds: no gift, one gift, two
    // gifts.
    seconds(c.period - 0.1f);
    EXPECT_NEAR(c.granted(luoji()) - start, 0.0, 1e-6);
    EXPECT_TRUE(announcements().empty());
    seconds(0.2);
    EXPECT_NEAR(c.granted(luoji()) - start, c.perGrant, 1e-3);
    EXPECT_EQ(fuji().fujixinxi, c.announcement);
    EXPECT_EQ(announcements(),
              std::vector<std::string>{"<color='#55FF00'>" + c.announcement + "</color>"});
    seconds(c.period);
    EXPECT_NEAR(c.granted(luoji()) - start, 2 * c.perGrant, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Companions, GrantTest,
    ::testing::Values(
        GrantCase{1, [](KeJi&) {}, 1.0f, [](const LuoJi& l) { return l.jinbi; }, 100, "金币+100"},
        GrantCase{1, [](KeJi& k) { k.kejijinbidengji = 3; }, 1.0f,
                  [](const LuoJi& l) { return l.jinbi; }, 200, "金币+200"},
        GrantCase{2, [](KeJi& k) { k.kejizongxuedengji = 2; }, 1.0f,
                  [](const LuoJi& l) { return l.fujixueliang; }, 60, "血量上限+60"},
        GrantCase{3, [](KeJi&) {}, 1.0f, [](const LuoJi& l) { return l.fujimofa; }, 40,
                  "魔法上限+40"},
        GrantCase{6, [](KeJi&) {}, 60.0f, [](const LuoJi& l) { return l.xianyoujingyanzhi; }, 1.0,
                  "等级+1"}));

// The timer gets 0.5 seconds, stands still for 5, then gets 0.6 more. That makes 1.1 seconds of
// play, so just one gift of 100 joins the opening 100 gold.
TEST_F(CompanionsTest, TheGrantTimerFreezesWhileTheBattleIsPaused) {
    runWith(1);
    fuji().t = 0;
    seconds(0.5);
    float t = fuji().t;
    keji().KejiYemian();  // the tech page pauses the game
    seconds(5);
    EXPECT_EQ(fuji().t, t);
    EXPECT_EQ(luoji().jinbi, 100);
    keji().KejiYemian();
    seconds(0.6);
    EXPECT_EQ(luoji().jinbi, 200);
}

TEST_F(CompanionsTest, AtDoubleSpeedTheGrantsComeTwiceAsOftenInRealTime) {
    runWith(2);
    fuji().t = 0;
    engine().clock().setTimeScale(2.0f);
    // At double speed 3.05 real seconds are 6.1 seconds of play, which is six gifts of 40.
    seconds(3.05);
    EXPECT_EQ(luoji().fujixueliang, 6 * 40);
}

class NoGrantTest : public CompanionsTest, public ::testing::WithParamInterface<int> {};

// No companion, or one whose pulse the heroes run: the timer runs on and nothing comes here.
TEST_P(NoGrantTest, TheHeroSideCompanionsAndNoCompanionGrantNothingHere) {
    runWith(GetParam());
    seconds(3);
    EXPECT_GT(fuji().t, 2.9f);
    EXPECT_EQ(luoji().jinbi, 100);
    EXPECT_EQ(luoji().fujixueliang, 0);
    EXPECT_EQ(luoji().fujimofa, 0);
    // Companions 4 and 5 speak only through the heroes' own pulses.
    if (GetParam() == 0) {
        EXPECT_TRUE(announcements().empty());
    }
    // Whether a note is up is left open for companions 4 and 5, but one that is must speak of
    // health for 4 and of magic for 5.
    for (const std::string& a : announcements())
        EXPECT_NE(a.find(GetParam() == 4 ? "恢复血量" : "恢复魔法"), std::string::npos) << a;
}

INSTANTIATE_TEST_SUITE_P(Companions, NoGrantTest, ::testing::Values(0, 4, 5));

TEST_F(CompanionsTest, AnAnnouncementRisesFromTheCompanionAndIsGoneAfterTwoSeconds) {
    // Without a companion no gift adds a second note, so the one found below comes from the call.
    runWith(0);
    ASSERT_EQ(gameActions().call("FuJi.Fuji", std::string("恢复血量150")), "");
    std::vector<FujiXianshi*> shownNow = scene().findComponents<FujiXianshi>();
    ASSERT_EQ(shownNow.size(), 1u);
    GameObject& note = shownNow[0]->gameObject();
    EXPECT_EQ(note.transform().parent(), nullptr);
    EXPECT_EQ(note.transform().position(), fuji().transform().position());
    EXPECT_EQ(label(shownNow[0]->fujixianshitxt), "<color='#55FF00'>恢复血量150</color>");
    frames(1);  // its first frame starts the clock on it
    EXPECT_EQ(shownNow[0]->speed, 2.0f);
    glm::vec3 from = note.transform().position();
    seconds(1.0);
    // A speed of 2 units per second for one second gives a rise of 2.
    EXPECT_NEAR(note.transform().position().y - from.y, 2.0f, 0.05f);
    EXPECT_EQ(note.transform().position().x, from.x);
    seconds(1.05);
    // The note is gone by now, so the pointers in shownNow must not be read from here on. The
    // count searches the scene afresh.
    EXPECT_EQ(count<FujiXianshi>(), 0);
    EXPECT_EQ(fuji().transform().position(), glm::vec3(-8, -18.5f, 0));  // the companion stays put
}

TEST_F(CompanionsTest, TheBonusesGoWithTheRunIntoTheDerivedMaximums) {
    runWith(2);
    fuji().t = 0;
    // Two gifts of 40 fall within 2.1 seconds, and the 80 adds to the base health of 1500.
    seconds(2.1);
    ASSERT_EQ(luoji().fujixueliang, 80);
    EXPECT_EQ(luoji().xueliang, 1500 + 80);
    // The save has to come before the reload, which rebuilds the fields from the store.
    luoji().Baocun();
    session.load();
    EXPECT_EQ(luoji().fujixuanze, 2);
    EXPECT_EQ(luoji().fujixueliang, 80);
}

}  // namespace
