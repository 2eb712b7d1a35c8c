#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "core/TanchuXinXi.h"
#include "platform/ActionRegistry.h"
#include "run/AutoPlayer.h"
#include "run/ProgressReport.h"

using namespace qm;
using qm::testing::GameTest;

namespace {

// The player on the real scene, with operations of the test's own that do just enough of
// what the game's do, and record every call.
class AutoPlayerTest : public GameTest {
  protected:
    ActionRegistry actions;
    std::vector<std::string> calls;

    void add(const std::string& name, std::function<void(LuoJi&)> effect = nullptr) {
        actions.add(name, [this, name, effect](const std::optional<std::string>& arg) {
            calls.push_back(arg ? name + " " + *arg : name);
            if (effect) effect(luoji());
            return std::string();
        });
    }
    void addSetup() {
        add("LuoJi.XuanzeWuli", [](LuoJi& l) { l.wuqixuanze = 1; });
        add("LuoJi.XuanzeMofa", [](LuoJi& l) { l.wuqixuanze = 2; });
        add("LuoJi.Nandu1", [](LuoJi&) { TanchuXinXi::show("科技点大于200\n不能玩这个难度了！"); });
        add("LuoJi.Nandu2", [](LuoJi& l) { l.nandu = 2; });
        add("LuoJi.QuedingKaishi", [](LuoJi& l) {
            l.wuqixuanzejiemian->setActive(false);
            l.fujixuanzejiemian->setActive(true);
        });
        for (int i = 1; i <= 6; ++i)
            add("LuoJi.Fuji0" + std::to_string(i), [i](LuoJi& l) {
                l.fujixuanze = i;
                l.fujixuanzejiemian->setActive(false);
                l.isgongji = true;
            });
    }
    // The calls made, each once, in order.
    std::vector<std::string> distinctCalls() const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (out.empty() || out.back() != c) out.push_back(c);
        return out;
    }
};

TEST_F(AutoPlayerTest, SetsUpARunSkippingARefusedDifficultyAndPicksACompanion) {
    addSetup();
    load();
    AutoPlayer player(session, 7, actions);
    player.attach();
    seconds(5);
    std::vector<std::string> made = distinctCalls();
    ASSERT_GE(made.size(), 5u);
    EXPECT_EQ(made[0], "LuoJi.XuanzeWuli");
    EXPECT_EQ(made[1], "LuoJi.Nandu1");
    EXPECT_EQ(made[2], "LuoJi.Nandu2");  // the refused one rests instead of being asked again
    EXPECT_EQ(made[3], "LuoJi.QuedingKaishi");
    EXPECT_EQ(made[4].rfind("LuoJi.Fuji0", 0), 0u) << made[4];
    EXPECT_TRUE(luoji().isgongji);
    EXPECT_GE(luoji().fujixuanze, 1);
    EXPECT_EQ(player.used().front(), made[0]);
}

TEST_F(AutoPlayerTest, PlaysOnlyWhatIsRegisteredAndShown) {
    load();
    AutoPlayer player(session, 1, actions);  // nothing registered
    player.attach();
    seconds(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(player.used().empty());
    EXPECT_TRUE(shown("wuqixuanzejiemian"));
    // Operations of a screen that is not shown are left alone.
    add("LuoJi.Fuji01");
    seconds(3);
    EXPECT_TRUE(calls.empty());
}

TEST_F(AutoPlayerTest, TakesAFullLevelAndPicksAnOfferedSkillOnceTheCardsUnlock) {
    confirmedRun();
    add("LuoJi.JingYan", [](LuoJi& l) {
        l.xianyoujingyanzhi -= 1;
        l.zhujidengji += 1;
        l.guaiwushengjimianban->setActive(true);
        l.isgongji = false;
        l.shengjisuotime = 0;
        l.ishujia = true;
    });
    add("LuoJi.HuJia", [](LuoJi& l) {
        l.guaiwushengjimianban->setActive(false);
        l.isgongji = true;
    });
    load();
    luoji().xianyoujingyanzhi = 1.2f;
    AutoPlayer player(session, 1, actions);
    player.attach();
    seconds(0.5);
    ASSERT_EQ(calls, (std::vector<std::string>{"LuoJi.JingYan"}));
    EXPECT_TRUE(shown("guaiwushengjimianban"));
    seconds(0.5);  // the cards are still under their lock
    EXPECT_EQ(calls.size(), 1u);
    seconds(1.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"LuoJi.JingYan", "LuoJi.HuJia true"}));
    EXPECT_FALSE(shown("guaiwushengjimianban"));
}

TEST_F(AutoPlayerTest, ASkillPanelWithNothingOfferedIsClosed) {
    confirmedRun();
    add("LuoJi.FanhuiBT", [](LuoJi& l) {
        l.guaiwushengjimianban->setActive(false);
        l.isgongji = true;
    });
    load();
    luoji().guaiwushengjimianban->setActive(true);
    luoji().isgongji = false;
    AutoPlayer player(session, 1, actions);
    player.attach();
    seconds(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"LuoJi.FanhuiBT"}));
}

TEST_F(AutoPlayerTest, BuysTheCheapestAffordableUpgradeThroughItsPanel) {
    confirmedRun();
    add("LuoJi.JinkuangShengjibt");
    add("LuoJi.JinkuangFanhui");
    add("LuoJi.ChengbaoShengjibt");
    add("LuoJi.ChengbaoFanhui");
    add("LuoJi.Shengjicherongliang", [](LuoJi& l) {
        l.jinbi -= l.chezaihuafei;
        l.chezaihuafei *= 10;
    });
    load();
    luoji().chezaihuafei = 5;
    luoji().jinbi = 30;
    AutoPlayer player(session, 1, actions);
    player.attach();
    seconds(2);
    // Only the cart upgrade is registered; once it is out of reach nothing else is bought.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"LuoJi.ChengbaoShengjibt", "LuoJi.Shengjicherongliang",
                                        "LuoJi.ChengbaoFanhui"}));
}

TEST_F(AutoPlayerTest, AFinishedRunStaysOnShowBeforeTheRestart) {
    confirmedRun();
    store.setInt("issiwang", 1);
    add("LuoJi.ChongxinKaishi");
    load();
    AutoPlayer player(session, 1, actions);
    player.attach();
    seconds(2.5);
    ASSERT_TRUE(shown("silewuti"));
    seconds(AutoPlayer::kEndPause - 1.0);
    EXPECT_TRUE(calls.empty());
    seconds(1.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"LuoJi.ChongxinKaishi"}));
}

struct SchoolCase {
    int school;
    const char* expected;
};

class AutoPlayerSchoolTest : public AutoPlayerTest,
                             public ::testing::WithParamInterface<SchoolCase> {};

TEST_P(AutoPlayerSchoolTest, PicksTheWeaponOfItsOwnSchoolFromAMixedOffer) {
    confirmedRun(GetParam().school);
    for (const char* op : {"LuoJi.Huoyantan", "LuoJi.Jiqiang", "LuoJi.HuJia", "LuoJi.Moli"})
        add(op, [](LuoJi& l) {
            l.guaiwushengjimianban->setActive(false);
            l.isgongji = true;
        });
    load();
    LuoJi& l = luoji();
    l.guaiwushengjimianban->setActive(true);
    l.shengjisuotime = 0;
    l.isgongji = false;
    l.ishujia = l.ismoli = l.ishuoyantan = l.isjiqiang = true;
    AutoPlayer player(session, 1, actions);
    player.attach();
    seconds(2);  // past the cards' lock
    EXPECT_EQ(calls, (std::vector<std::string>{std::string(GetParam().expected) + " true"}));
}

INSTANTIATE_TEST_SUITE_P(Schools, AutoPlayerSchoolTest,
                         ::testing::Values(SchoolCase{1, "LuoJi.Jiqiang"},
                                           SchoolCase{2, "LuoJi.Huoyantan"}));

// One open skill panel: what the cards read, and what the player is expected to press.
struct CardCase {
    const char* name;
    int32_t coins;
    // Levels of the machine gun, the knife, armour and hit points, and which of their cards
    // are on offer ("G", "K", "A", "H").
    int32_t gun, knife, armour, hitPoints;
    std::string offered;
    std::vector<std::string> expected;
};

class AutoPlayerCardTest : public AutoPlayerTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(AutoPlayerCardTest, BuysTheMostLevelsACardsPriceAllows) {
    const CardCase& c = GetParam();
    confirmedRun(1);
    store.setInt("guanka", 4);  // armour stops at level 12
    add("LuoJi.ShengjiCishu",
        [](LuoJi& l) { l.shengjicishu = l.shengjicishu == 1000 ? 1 : l.shengjicishu * 10; });
    auto close = [](LuoJi& l) {
        l.guaiwushengjimianban->setActive(false);
        l.isgongji = true;
    };
    for (const char* op : {"LuoJi.Jiqiang", "LuoJi.ZhuiZong", "LuoJi.HuJia", "LuoJi.Xueliang",
                           "LuoJi.FanhuiBT", "LuoJi.ShuaxinJinengbt"})
        add(op, close);
    load();
    LuoJi& l = luoji();
    l.youxibi = c.coins;
    l.jiqiangdengji = c.gun;
    l.zhuizongdengji = c.knife;
    l.hujiadengji = c.armour;
    l.xueliangdengji = c.hitPoints;
    // Every other skill already learned past its free levels.
    l.huifudengji = l.liliangdengji = l.xuedundengji = l.fanshangdengji = 50;
    auto on = [&](char card) { return c.offered.find(card) != std::string::npos; };
    l.isjiqiang = on('G');
    l.iszhuizong = on('K');
    l.ishujia = on('A');
    l.isxueliang = on('H');
    l.shuaxinxuyaoyouxibi = 5;
    l.guaiwushengjimianban->setActive(true);
    l.shengjisuotime = 0;
    l.isgongji = false;
    frames(1);  // the card prices follow the levels
    AutoPlayer player(session, 1, actions);
    player.attach();
    seconds(1.4);  // past the cards' lock, one move
    EXPECT_EQ(calls, c.expected);
}

const std::string kTimes = "LuoJi.ShengjiCishu";

INSTANTIATE_TEST_SUITE_P(
    Cards, AutoPlayerCardTest,
    ::testing::Values(
        // Under level 10 a card costs nothing for every level of one click: the most of them,
        // and the weapon first.
        CardCase{"free_card_with_the_most_levels",
                 0,
                 3,
                 0,
                 50,
                 0,
                 "GAH",
                 {kTimes, kTimes, kTimes, "LuoJi.Jiqiang true"}},
        // 57 coins a level and 600 coins, 3 of them kept back: ten levels, not a hundred.
        CardCase{"priced_card_by_the_largest_step_paid_in_full",
                 600,
                 57,
                 0,
                 50,
                 50,
                 "G",
                 {kTimes, "LuoJi.Jiqiang true"}},
        CardCase{"priced_card_out_of_reach_closes", 50, 57, 0, 50, 50, "GA", {"LuoJi.FanhuiBT"}},
        // Armour at the stage's cap is passed over for the next card.
        CardCase{"capped_armour_passed_over",
                 0,
                 50,
                 0,
                 12,
                 0,
                 "AH",
                 {kTimes, kTimes, kTimes, "LuoJi.Xueliang true"}},
        // The knife would shut the machine gun out for the rest of the run: a fresh draw
        // instead, while the gun is still to learn for free; with nothing free left, closed.
        CardCase{"second_weapon_left_for_a_fresh_draw",
                 10,
                 0,
                 0,
                 50,
                 50,
                 "KA",
                 {"LuoJi.ShuaxinJinengbt"}},
        CardCase{
            "second_weapon_left_and_nothing_free", 10, 50, 0, 50, 50, "KA", {"LuoJi.FanhuiBT"}}),
    [](const ::testing::TestParamInfo<CardCase>& p) { return std::string(p.param.name); });

// The real game from a new save, with nothing but the player's own moves, in a session of
// its own.
struct PlayedRun {
    std::vector<std::string> moves;  // the player's log lines, in order
    nlohmann::json dump;
    ProgressReport progress;
    int stage = 0;
    size_t errors = 0;
};

PlayedRun playFromANewSave(uint32_t seed, double gameSeconds) {
    MemoryStore store;
    Session session(store, seed);
    AutoPlayer player(session, seed);
    player.attach();
    session.load();
    ProgressReport progress;
    double t = 0;
    while (t < gameSeconds) {
        session.frames(1);
        progress.afterFrame(session);
        t += session.engine().clock().deltaTime();
    }
    PlayedRun run;
    for (const Log::Line& line : session.log().lines()) {
        if (line.text.rfind("autoplay: ", 0) == 0) run.moves.push_back(line.text);
        if (line.level == Log::Level::Error) ++run.errors;
    }
    run.progress = progress;
    run.stage = LuoJi::Luoji11()->guanka;
    run.dump = session.dump();
    return run;
}

TEST(AutoPlayerRunTest, ANewSavePassesStageFortyWithinTwentyMinutesOfGameTime) {
    // The player that bought one level a click died between stages 20 and 30; its best in
    // two hours of game time was 28.
    PlayedRun run = playFromANewSave(1, 1200);
    EXPECT_GE(run.progress.reached(40), 0) << "stage " << run.stage << " after 1200 s";
    EXPECT_EQ(run.errors, 0u);

    // Its plot: a sample every ten seconds of game time (at double speed too), each of the
    // three lines through all of them, and the best stage marked where it was first reached.
    const std::vector<ProgressReport::Sample>& samples = run.progress.samples();
    ASSERT_GE(samples.size(), 119u);
    EXPECT_LE(samples.size(), 121u);
    int best = 0;
    for (const ProgressReport::Sample& sample : samples) best = std::max(best, sample.stage);
    std::string svg = run.progress.svg();
    size_t lines = 0;
    for (size_t at = svg.find("<polyline"); at != std::string::npos;
         at = svg.find("<polyline", at + 1)) {
        ++lines;
        size_t from = svg.find("points=\"", at) + 8, to = svg.find('"', from);
        std::string points = svg.substr(from, to - from);
        EXPECT_EQ(static_cast<size_t>(std::count(points.begin(), points.end(), ',')),
                  samples.size());
    }
    EXPECT_EQ(lines, 3u);
    EXPECT_NE(svg.find("stage " + std::to_string(best) + " at "), std::string::npos);
}

TEST(AutoPlayerRunTest, TheSameSeedPlaysTheSameMoves) {
    PlayedRun first = playFromANewSave(3, 300);
    PlayedRun second = playFromANewSave(3, 300);
    EXPECT_GT(first.moves.size(), 100u);
    EXPECT_EQ(second.moves, first.moves);
    EXPECT_EQ(second.dump, first.dump);
    EXPECT_NE(playFromANewSave(4, 300).moves, first.moves);
}

TEST_F(AutoPlayerTest, SpendsTechPointsOnTheCheapestTechsBetweenRunsThenRestarts) {
    confirmedRun();
    store.setInt("issiwang", 1);
    store.setInt("xianyoukejidian", 14);
    store.setInt("kejizongxuedengji", 3);
    add("LuoJi.ChongxinKaishi");
    add("KeJi.KejiYemian", [this](LuoJi&) {
        Ref<GameObject>& page = keji().kejiyemianwuti;
        page->setActive(!page->activeSelf());
    });
    add("KeJi.ShengjiKeji02", [this](LuoJi&) {
        keji().xianyoukejidian -= keji().kejizongxuedengji;
        keji().kejizongxuedengji += 1;
    });
    add("KeJi.ShengjiKeji07", [this](LuoJi&) {
        keji().xianyoukejidian -= 10;
        keji().iszidongmaiguai = 1;
    });
    load();
    AutoPlayer player(session, 1, actions);
    player.attach();
    seconds(AutoPlayer::kEndPause + 4.0);
    // 3, 4 and 5 points for the levelled tech, each cheaper than the 10 of the switch; with 2
    // left nothing is affordable, so the page closes and the run restarts.
    EXPECT_EQ(calls, (std::vector<std::string>{"KeJi.KejiYemian", "KeJi.ShengjiKeji02",
                                               "KeJi.ShengjiKeji02", "KeJi.ShengjiKeji02",
                                               "KeJi.KejiYemian", "LuoJi.ChongxinKaishi"}));
    EXPECT_EQ(keji().xianyoukejidian, 2);
}

TEST_F(AutoPlayerTest, FillsItsCoinPurseBeforeBuyingUpgradesAndBuysTheSecondHero) {
    confirmedRun();
    add("LuoJi.GoumaiYouxiBi", [](LuoJi& l) {
        l.jinbi -= 1000;
        l.youxibi += 1;
    });
    add("LuoJi.GoumaiGuaiwu", [](LuoJi& l) {
        l.youxibi -= l.maiguaihuafei;
        l.maiguaihuafei += 1000;
    });
    add("LuoJi.JinkuangShengjibt");
    add("LuoJi.JinkuangFanhui");
    add("LuoJi.ShengjiJinkuangCD", [](LuoJi& l) { l.jinbi -= l.jinkuangCDHuafei; });
    load();
    LuoJi& l = luoji();
    l.youxibi = 0;
    l.maiguaihuafei = 1000;  // out of reach: no hero is bought
    l.jinkuangCDHuafei = 50;
    l.jinbi = 2050;
    AutoPlayer player(session, 1, actions);
    player.attach();
    seconds(1.5);
    EXPECT_EQ(distinctCalls(),
              (std::vector<std::string>{"LuoJi.GoumaiYouxiBi", "LuoJi.JinkuangShengjibt",
                                        "LuoJi.ShengjiJinkuangCD", "LuoJi.JinkuangFanhui"}));
    l.maiguaihuafei = 1;
    calls.clear();
    seconds(0.4);
    EXPECT_EQ(calls, (std::vector<std::string>{"LuoJi.GoumaiGuaiwu"}));
}

}  // namespace
