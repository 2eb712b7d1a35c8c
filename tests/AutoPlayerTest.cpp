#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFixture.h"
#include "app/AutoPlayer.h"
#include "core/TanchuXinXi.h"
#include "platform/ActionRegistry.h"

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
    EXPECT_TRUE(made[0] == "LuoJi.XuanzeWuli" || made[0] == "LuoJi.XuanzeMofa") << made[0];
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
