/*
 * Checks what hero units do over time and under fire: pacing, hits, regeneration, maxima,
 * companion pulses, death, the dump and the operations called by name. Most tests start a stage,
 * overwrite fields of a unit and of the controller that all units share, then play a measured time
 * or land a shot through the physics step, and compare the fields afterwards. Clearing isgongji
 * pauses play, which keeps regeneration out of the sums while hits still count. The death panel
 * test runs the ordinary stage flow instead, because it needs the controller's own timer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HeroFixture.h"
#include "companions/FuJi.h"
#include "companions/FujiXianshi.h"
#include "game/GameActions.h"

using namespace qm;
using qm::testing::HeroTest;

namespace {

// Displays already being destroyed are left out, so the result holds only the messages still
// standing.
std::vector<std::string> announcements(Scene& scene) {
    std::vector<std::string> out;
    for (FujiXianshi* d : scene.findComponents<FujiXianshi>())
        if (!d->gameObject().destroying() && d->fujixianshitxt)
            out.push_back(d->fujixianshitxt->text);
    return out;
}

TEST_F(HeroTest, AUnitPacesTheFieldOneTwoThreeFourAndMirrorsOnTheWayToTwoAndThree) {
    start(1);
    Player& u = unit();
    EXPECT_GE(u.suijiSpeed, 6.0f);
    EXPECT_LE(u.suijiSpeed, 8.5f);
    EXPECT_EQ(u.panduandidian, 1);
    EXPECT_EQ(u.faxian.get(), u.gameObject().getComponent<Sprite>());
    float x0 = u.transform().position().x;
    play(1.0 / 60.0);
    // One frame covers a sixtieth of the unit's speed, between 0.1 and about 0.142 for the range
    // above. The direction is left open here.
    EXPECT_NEAR(std::abs(u.transform().position().x - x0), u.suijiSpeed / 60.0f, 1e-4f);

    std::vector<int> legs{u.panduandidian};
    float lo = 0, hi = 0;
    // Forty seconds at the slowest speed of 6 is 240 units of travel, enough for several rounds of
    // the markers.
    for (int i = 0; i < 60 * 40; ++i) {
        play(1.0 / 60.0);
        glm::vec3 p = u.transform().position();
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
        EXPECT_EQ(p.y, -14.0f);
        if (u.panduandidian != legs.back()) {
            legs.push_back(u.panduandidian);
            // The mirroring is checked only in the frame where the target changes, against the new
            // target.
            EXPECT_EQ(u.faxian->flipX, u.panduandidian == 2 || u.panduandidian == 3)
                << "on the way to " << u.panduandidian;
        }
    }
    // Six legs make the sequence wrap: 1, 2, 3, 4, 1, 2. Fewer would not show that 4 leads back to
    // 1.
    ASSERT_GE(legs.size(), 6u);
    for (size_t i = 0; i < legs.size(); ++i) EXPECT_EQ(legs[i], static_cast<int>(i % 4) + 1) << i;
    // It turns at the markers, well across the field on both sides and never past them.
    EXPECT_LT(lo, -14.0f);
    EXPECT_GT(hi, 14.0f);
    EXPECT_GT(lo, -18.0f);
    EXPECT_LT(hi, 18.0f);
}

TEST_F(HeroTest, WhilePausedAUnitStandsStillAndGetsNoRegenerationOrPulseButStillTakesHits) {
    // Companion 4 restores hit points, so both the pulse and the regeneration would show up in
    // xianxue if either ran during the pause.
    store.setInt("fujixuanze", 4);
    start(1);
    Player& u = unit();
    u.xianxue = 1000;
    luoji().isgongji = false;
    play(1.0 / 60.0);
    glm::vec3 at = u.transform().position();
    // Longer than two of the one-second periods, so a timer still running in the pause would have
    // fired.
    play(2.5);
    EXPECT_EQ(u.transform().position(), at);
    EXPECT_EQ(u.speed, 0.0f);
    EXPECT_EQ(u.xianxue, 1000);
    EXPECT_TRUE(announcements(scene()).empty());
    shoot("zidan");  // a stage 1 bullet: 1
    EXPECT_EQ(u.xianxue, 999);

    // After the hit leaves 999, 1.1 seconds of running play contain a full regeneration second, so
    // the value must rise again.
    luoji().isgongji = true;
    play(1.1);
    EXPECT_NE(u.transform().position(), at);
    EXPECT_GT(u.xianxue, 999);
}

// One hit and its outcome. The fields from shield to difficulty are set before the shot; hpChange
// is relative to 1000 hit points, while manaAfter and shieldAfter are absolute.
struct HitCase {
    const char* name;
    int school;
    int32_t shield, armour, skin;
    int64_t mana;
    const char* tag;
    int64_t bullet;  // the controller's damage of one tank bullet
    int32_t difficulty;
    int64_t hpChange, manaAfter;
    int32_t shieldAfter;
};
void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name;
}
class HeroHitTest : public HeroTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HeroHitTest, AHitIsTakenByTheRulesOfTheSchool) {
    const HitCase& c = GetParam();
    start(1, c.school);
    Player& u = unit();
    LuoJi& l = luoji();
    l.isgongji = false;  // no regeneration to mix in
    play(1.0 / 60.0);
    // Well below the maximum of 1500, so a hit that heals, such as the gain of 14, is not cut by
    // the cap.
    u.xianxue = 1000;
    u.xianyoumoli = c.mana;
    l.xuedun = c.shield;
    l.hujia = c.armour;
    l.shihuapifu = c.skin;
    l.zidangongjili = c.bullet;
    l.nandu = c.difficulty;
    shoot(c.tag);
    EXPECT_EQ(u.xianxue - 1000, c.hpChange);
    EXPECT_EQ(u.xianyoumoli, c.manaAfter);
    EXPECT_EQ(l.xuedun, c.shieldAfter);
}

// In school 1 the change is armour minus hit: 15 - 1 = 14, 15 - 100 = -85. A boss shell is 10 * 5
// * 2 = 100. A shield is spent first, and what gets past it ignores armour: 5 - 12 = -7. In school
// 2 mana becomes mana plus skin minus hit: 100 + 5 - 10 = 95, or 3 + 5 - 1 = 7. Once mana runs
// out, a bullet costs 3 - 10 = -7, but a shell of 1 * 5 * 2 costs 3 + 5 - 10 = -2.
INSTANTIATE_TEST_SUITE_P(
    Schools, HeroHitTest,
    ::testing::Values(
        HitCase{"armour 15 turns a hit of 1 into a gain of 14", 1, 0, 15, 0, 3000, "zidan", 1, 1,
                14, 3000, 0},
        HitCase{"armour comes off a big hit", 1, 0, 15, 0, 3000, "zidan", 100, 1, -85, 3000, 0},
        HitCase{"a boss shell is five bullets per difficulty", 1, 0, 0, 0, 3000, "bosszidan", 10, 2,
                -100, 3000, 0},
        HitCase{"a shield that holds takes it all, armour aside", 1, 50, 15, 0, 3000, "zidan", 12,
                1, 0, 3000, 38},
        HitCase{"a shield of 5 against 12 lets 7 through", 1, 5, 15, 0, 3000, "zidan", 12, 1, -7,
                3000, 0},
        HitCase{"mana takes the hit first", 2, 0, 0, 5, 100, "zidan", 10, 1, 0, 95, 0},
        HitCase{"a hit below stone skin raises mana", 2, 0, 0, 5, 3, "zidan", 1, 1, 0, 7, 0},
        HitCase{"a bullet past the mana ignores stone skin", 2, 0, 0, 5, 3, "zidan", 10, 1, -7, 0,
                0},
        HitCase{"a shell past the mana counts stone skin", 2, 0, 0, 5, 3, "bosszidan", 1, 2, -2, 0,
                0},
        HitCase{"the blood shield is no part of magic", 2, 50, 15, 0, 100, "zidan", 10, 1, 0, 90,
                50},
        HitCase{"a reflect pulse is no hit", 1, 0, 0, 0, 3000, "fanshang", 100, 1, 0, 3000, 0}),
    [](const ::testing::TestParamInfo<HitCase>& tp) { return std::to_string(tp.index); });

TEST_F(HeroTest, TheBloodShieldIsOnePoolForEveryUnit) {
    start(1);
    // Adds the second unit; the assertion below depends on it.
    luoji().KaishiShuaguai();
    luoji().isgongji = false;
    play(1.0 / 60.0);
    ASSERT_EQ(heroes(), 2);
    unit(1).transform().setPosition({8, -14, 0});  // apart, so a shot meets one of them
    unit(0).xianxue = unit(1).xianxue = 1000;
    luoji().xuedun = 20;
    luoji().zidangongjili = 12;
    shoot("zidan", 0);
    EXPECT_EQ(luoji().xuedun, 8);
    EXPECT_EQ(unit(0).xianxue, 1000);
    luoji().zidangongjili = 12;
    // The first hit left 8 of the 20 in the shared shield, so this one takes those 8 and the
    // remaining 4 come off the second unit alone.
    shoot("zidan", 1);
    EXPECT_EQ(luoji().xuedun, 0);
    EXPECT_EQ(unit(1).xianxue, 996);
    EXPECT_EQ(unit(0).xianxue, 1000);
}

TEST_F(HeroTest, ARunningUnitRegainsItsRegenerationAndIntellectEverySecond) {
    store.setInt("huifudengji", 2);  // 70 a second
    store.setInt("zhilidengji", 1);  // 40 a second
    start(1);
    Player& u = unit();
    u.xianxue = 1000;
    u.xianyoumoli = 1000;
    // Starting the timer from zero makes the steps exact: 0.95 seconds fall short of the second,
    // and 0.1 more passes it once.
    u.huixuetime = 0;
    play(0.95);
    EXPECT_EQ(u.xianxue, 1000);
    EXPECT_EQ(u.xianyoumoli, 1000);
    play(0.1);
    EXPECT_EQ(u.xianxue, 1070);
    EXPECT_EQ(u.xianyoumoli, 1040);
    EXPECT_LT(u.huixuetime, 0.1f);
    // Near the top it is capped at the maximum on the next frame.
    u.xianxue = 1490;
    // The first of the two frames passes the second and adds 70 to 1490, giving 1560; by the end
    // of the other it has been cut to 1500.
    u.huixuetime = 0.99f;
    play(2.0 / 60.0);
    EXPECT_EQ(u.xianxue, 1500);
}

TEST_F(HeroTest, TheMaximaFollowTheControllerAtOnceWithoutHealingAndCutWhenLowered) {
    start(1);
    Player& u = unit();
    luoji().isgongji = false;
    // One level adds 1500 to each maximum, from 1500 to 3000 hit points and from 3000 to 4500
    // mana, while the current values stay where they were.
    luoji().xueliangdengji = 1;
    luoji().molidengji = 1;
    play(1.0 / 60.0);
    EXPECT_EQ(u.zongxue, 3000);
    EXPECT_EQ(u.xianxue, 1500);
    EXPECT_EQ(u.zongmoli, 4500);
    EXPECT_EQ(u.xianyoumoli, 3000);
    EXPECT_FLOAT_EQ(u.xuetiao->fillAmount(), 0.5f);
    EXPECT_FLOAT_EQ(u.motiao->fillAmount(), 3000.0f / 4500.0f);

    // Both values fit the raised maxima but lie above the base ones, so lowering the levels has to
    // cut them.
    u.xianxue = 2500;
    u.xianyoumoli = 4000;
    luoji().xueliangdengji = 0;
    luoji().molidengji = 0;
    play(1.0 / 60.0);
    EXPECT_EQ(u.xianxue, 1500);
    EXPECT_EQ(u.xianyoumoli, 3000);
    EXPECT_EQ(u.xuetiao->fillAmount(), 1.0f);  // never more than full
}

struct PulseCase {
    int companion;
    const char* text;
    // A pointer to the member the companion restores, so one test body serves both hit points and
    // mana.
    int64_t Player::*field;
    int64_t amount;  // a hundredth of 1500 hit points or of 3000 mana, at tech level 1
};
class PulseTest : public HeroTest, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(PulseTest, EachUnitRestoresItsShareOnceASecondAndTheCompanionSaysSo) {
    const PulseCase& c = GetParam();
    store.setInt("fujixuanze", c.companion);
    start(1);
    luoji().KaishiShuaguai();
    play(1.0 / 60.0);
    ASSERT_EQ(heroes(), 2);
    for (int i = 0; i < 2; ++i) {
        unit(i).*c.field = 1000;
        // From 0.5 the pulse timer stands at 0.9 after the first stretch and passes 1 in the
        // second. The regeneration timer only gets to about 0.6, so the whole gain is the pulse's.
        unit(i).t = 0.5f;  // the pulse comes before the regeneration second
        unit(i).huixuetime = 0;
    }
    play(0.4);
    EXPECT_EQ(unit(0).*c.field, 1000);
    EXPECT_TRUE(announcements(scene()).empty());
    play(0.2);
    std::string text = std::string(c.text) + std::to_string(c.amount);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(unit(i).*c.field, 1000 + c.amount) << i;
    EXPECT_EQ(FuJi::_fuji->fujixinxi, text);
    // Two equal messages are expected, one for each unit, while the companion itself keeps just
    // the plain text without the colour tag.
    EXPECT_EQ(announcements(scene()),
              std::vector<std::string>(2, "<color='#55FF00'>" + text + "</color>"));
}

INSTANTIATE_TEST_SUITE_P(Companions, PulseTest,
                         ::testing::Values(PulseCase{4, "恢复血量", &Player::xianxue, 15},
                                           PulseCase{5, "恢复魔法", &Player::xianyoumoli, 30}));

TEST_F(HeroTest, AUnitAtZeroHitPointsDiesInItsNextFrameAndTheCountIsStoredAtOnce) {
    for (auto [hp, dies] : {std::pair<int64_t, bool>{1, false}, {0, true}, {-40, true}}) {
        // A round that ends in death stores 0, so the count is put back to 1 before each start.
        store.setInt("guaiwushuliang", 1);
        start(1);
        // Cleared so that the death message looked for below can only come from this round.
        log().clear();
        unit().xianxue = hp;
        play(1.0 / 60.0);
        EXPECT_EQ(heroes(), dies ? 0 : 1) << hp;
        EXPECT_EQ(luoji().guaiwushuliang, dies ? 0 : 1) << hp;
        EXPECT_EQ(store.getInt("guaiwushuliang", -1), dies ? 0 : 1) << hp;
        EXPECT_EQ(log().contains("主机死了，怪物数量减少了"), dies) << hp;
    }
}

TEST_F(HeroTest, WhenTheLastUnitDiesTheDeathPanelFollowsTwoSecondsIntoRunningPlay) {
    // This setup leaves the stage flow running, since the panel depends on the controller counting
    // the time after the last death.
    confirmedRun();
    load();
    frames(1);
    luoji().KaishiShuaguai();
    frames(1);
    ASSERT_EQ(heroes(), 2);
    unit(1).xianxue = 0;
    frames(1);
    EXPECT_EQ(heroes(), 1);
    EXPECT_TRUE(luoji().isgongji);  // one unit is enough to go on
    unit(0).xianxue = 0;
    frames(1);
    EXPECT_EQ(heroes(), 0);
    EXPECT_FALSE(shown("silewuti"));
    while (luoji().jiancesiwangtime < 1.98f) frames(1);
    // The loop stops with the timer between 1.98 and about 1.997, still short of two seconds.
    // Three more frames add 0.05 and carry it over.
    EXPECT_FALSE(shown("silewuti"));
    frames(3);
    EXPECT_TRUE(shown("silewuti"));
    EXPECT_FALSE(luoji().isgongji);
    EXPECT_EQ(store.getInt("issiwang", 0), 1);
}

TEST_F(HeroTest, AnAbsorbManaMarkerGivesManaOnlyWhileTheSkillIsActive) {
    for (bool active : {true, false}) {
        start(1, 2);
        Player& u = unit();
        LuoJi& l = luoji();
        l.isgongji = false;    // the skill's timer and flag hold while paused
        l.xiqumofadengji = 2;  // 100 a marker
        l.xiqumofatime = active ? 60.0f : 0.0f;
        l.isxiqumofajineng = active;
        play(1.0 / 60.0);
        // Far enough below the maximum of 3000 that the 100 from the marker is not cut.
        u.xianyoumoli = 1000;
        scene().instantiate(gun().xiqumolipengzhuangwuti, gun().transform().position(),
                            gun().transform().rotation());
        play(0.1);
        EXPECT_EQ(u.xianyoumoli, active ? 1100 : 1000);
        // The marker is used up on contact whether or not the skill is active; only the mana
        // differs.
        EXPECT_TRUE(copies("xiqumolipengzhuangwuti").empty());
    }
}

TEST_F(HeroTest, TheDumpListsEveryLiveUnit) {
    start(1, 2);
    luoji().KaishiShuaguai();
    play(1.0 / 60.0);
    // Values of its own for the second unit, so a dump that listed the first unit twice would
    // fail.
    unit(1).xianxue = 700;
    unit(1).xianyoumoli = 50;
    nlohmann::json heroList = session.dump()["heroes"];
    ASSERT_EQ(heroList.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const Player& u = unit(i);
        EXPECT_FLOAT_EQ(heroList[i]["x"].get<float>(), u.transform().position().x);
        EXPECT_FLOAT_EQ(heroList[i]["y"].get<float>(), u.transform().position().y);
        EXPECT_EQ(heroList[i]["hp"], u.xianxue);
        EXPECT_EQ(heroList[i]["maxHp"], 1500);
        EXPECT_EQ(heroList[i]["mana"], u.xianyoumoli);
        EXPECT_EQ(heroList[i]["maxMana"], 3000);
    }
    EXPECT_EQ(heroList[1]["hp"], 700);
}

TEST_F(HeroTest, ScriptsReachTheHeroAndSceneryOperationsByName) {
    start(1);
    ActionRegistry& r = gameActions();
    // A call answers with an empty string on success and a message otherwise. Both an unknown
    // marker name and a left-out argument must be refused.
    EXPECT_NE(r.call("Player.PlayerYidong", std::string("nowhere")), "");
    EXPECT_NE(r.call("Player.PlayerYidong"), "");
    float x = unit().transform().position().x;
    EXPECT_EQ(r.call("Player.PlayerYidong", std::string("didian2")), "");
    // The operation moves the unit within the call itself; no frame is played in between.
    EXPECT_LT(unit().transform().position().x, x);  // didian2 lies to the left

    size_t trees = scene().findAllIncludingHidden("shumu01").size();
    EXPECT_EQ(r.call("Beijing.ShumuShengcheng"), "");
    EXPECT_EQ(scene().findAllIncludingHidden("shumu01").size(), trees + 6);

    tank();
    // Only the answer of each call is checked here, that the name is known and the operation ran
    // without a complaint, not its effect.
    for (const char* op :
         {"Player.PlayYidongluoji", "Player.PlayerXueliang", "Player.PlayerHuixue",
          "Player.FujiHuifu", "PlayZhuandong.PlayerZhuandong", "PlayFashe.Playfashe"})
        EXPECT_EQ(r.call(op), "") << op;
    scene().instantiate(gun().zhujizidanwuti, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    play(1.0 / 60.0);
    for (const char* op : {"PlayZidan.ZidanFangxiang", "PlayZidan.Fenliezidan"})
        EXPECT_EQ(r.call(op), "") << op;
}

}  // namespace
