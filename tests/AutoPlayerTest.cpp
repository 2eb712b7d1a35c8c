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

}  // namespace
