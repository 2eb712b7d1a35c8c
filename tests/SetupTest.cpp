/*
 * Drives the screens a run starts from: choosing a school and a difficulty, confirming both, then
 * choosing a companion. The tests fill the store where needed, load the game, run a frame so the
 * labels get written, and then press buttons by name. A press changes the fields and the store at
 * once, while label colours follow in the next frame, so colour checks come after frames(1). The
 * relaunch tests load the session a second time, so what they see is what the presses saved. The
 * last test takes the same path through a script and reads the result from its JSON dumps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "EconomyFixture.h"
#include "game/GameActions.h"
#include "run/ScriptDriver.h"

using namespace qm;
using qm::testing::EconomyTest;

namespace {

// Green marks the current pick and white the rest. The tests compare the whole label, markup
// included, so a change to the wording or the colour code in the game has to be made here too.
const char* const kWhiteWuli = "<color='#FFFFFF'>1.选择物理系\n将不会刷新魔法用的东西</color>";
const char* const kGreenWuli = "<color='#55FF00'>1.选择物理系\n将不会刷新魔法用的东西</color>";
const char* const kWhiteMofa = "<color='#FFFFFF'>2.选择魔法系\n将不会刷新物理用的东西</color>";
const char* const kGreenMofa = "<color='#55FF00'>2.选择魔法系\n将不会刷新物理用的东西</color>";

class SetupTest : public EconomyTest {
  protected:
    // The order is fixed: two schools, then three difficulties. Comparing the whole list shows
    // both that the pick is green and that the others are white.
    std::vector<std::string> setupTexts() {
        LuoJi& l = luoji();
        return {label(l.wuqixuanzeshuoming1), label(l.wuqixuanzeshuoming2), label(l.nandu1txt),
                label(l.nandu2txt), label(l.nandu3txt)};
    }
    static std::string white(int n) {
        return "<color='#FFFFFF'>难度" + std::to_string(n) + "</color>";
    }
    static std::string green(int n) {
        return "<color='#55FF00'>难度" + std::to_string(n) + "</color>";
    }
};

TEST_F(SetupTest, AFirstLaunchShowsEveryOptionWhiteAndPicksTurnGreenFromTheNextFrame) {
    load();
    frames(1);
    EXPECT_TRUE(shown("wuqixuanzejiemian"));
    EXPECT_FALSE(luoji().isgongji);
    EXPECT_EQ(setupTexts(),
              (std::vector<std::string>{kWhiteWuli, kWhiteMofa, white(1), white(2), white(3)}));

    // The speed is moved away from 1.0 first; otherwise the check below would pass even if the
    // press reset nothing. It is raised again before the difficulty press for the same reason.
    engine().clock().setTimeScale(2.0f);
    ASSERT_EQ(press("XuanzeWuli"), "");
    EXPECT_EQ(store.getInt("wuqixuanze", -1), 1);  // stored at once
    EXPECT_EQ(engine().clock().timeScale(), 1.0f);
    engine().clock().setTimeScale(2.0f);
    ASSERT_EQ(press("Nandu2"), "");
    EXPECT_EQ(store.getInt("nandu", -1), 2);
    EXPECT_EQ(engine().clock().timeScale(), 1.0f);
    EXPECT_EQ(label(luoji().nandu2txt), white(2));  // the labels are written in the frame
    frames(1);
    EXPECT_EQ(setupTexts(),
              (std::vector<std::string>{kGreenWuli, kWhiteMofa, white(1), green(2), white(3)}));

    // The last pick counts.
    ASSERT_EQ(press("XuanzeMofa"), "");
    ASSERT_EQ(press("Nandu3"), "");
    frames(1);
    EXPECT_EQ(setupTexts(),
              (std::vector<std::string>{kWhiteWuli, kGreenMofa, white(1), white(2), green(3)}));
    EXPECT_EQ(store.getInt("wuqixuanze", -1), 2);
    EXPECT_EQ(store.getInt("nandu", -1), 3);
    // Two picks alone do not start the fighting; that takes the confirmation and then a companion.
    EXPECT_FALSE(luoji().isgongji);
}

struct HalfPick {
    const char* name;
    std::vector<std::string> presses;
};
class ConfirmRefusedTest : public SetupTest, public ::testing::WithParamInterface<HalfPick> {};

TEST_P(ConfirmRefusedTest, ConfirmingWithoutASchoolAndADifficultyIsRefused) {
    load();
    frames(1);
    for (const std::string& p : GetParam().presses) ASSERT_EQ(press(p), "");
    // The picks are made before the log is cleared, so the exact comparison below sees just what
    // confirming wrote.
    log().clear();
    // press gives an empty string here although the confirmation is refused. The refusal shows in
    // the message, the screens and the unset fields, not in the return value.
    ASSERT_EQ(press("QuedingKaishi"), "");
    EXPECT_EQ(messages(), std::vector<std::string>{"请选择派系和难度！"});
    EXPECT_TRUE(shown("wuqixuanzejiemian"));
    EXPECT_FALSE(shown("fujixuanzejiemian"));
    EXPECT_EQ(luoji().quedingkaishi, 0);
    EXPECT_FALSE(store.hasKey("quedingkaishi"));
}

INSTANTIATE_TEST_SUITE_P(Picks, ConfirmRefusedTest,
                         ::testing::Values(HalfPick{"Nothing", {}},
                                           HalfPick{"OnlyASchool", {"XuanzeWuli"}},
                                           HalfPick{"OnlyADifficulty", {"Nandu3"}}),
                         [](const ::testing::TestParamInfo<HalfPick>& tp) {
                             return std::string(tp.param.name);
                         });

TEST_F(SetupTest, ConfirmingOpensTheCompanionScreenAndTheGameStaysPaused) {
    load();
    frames(1);
    ASSERT_EQ(press("XuanzeMofa"), "");
    ASSERT_EQ(press("Nandu1"), "");
    ASSERT_EQ(press("QuedingKaishi"), "");
    EXPECT_FALSE(shown("wuqixuanzejiemian"));
    EXPECT_TRUE(shown("fujixuanzejiemian"));
    EXPECT_EQ(luoji().quedingkaishi, 1);
    EXPECT_EQ(store.getInt("quedingkaishi", -1), 1);
    EXPECT_TRUE(messages().empty());
    // Three seconds is long enough to notice a run that started by mistake: in the relaunch test
    // below, iskaishi is already true after about two.
    seconds(3);
    EXPECT_FALSE(luoji().isgongji);
    EXPECT_FALSE(luoji().iskaishi);
    ASSERT_EQ(press("Fuji03"), "");
    EXPECT_TRUE(luoji().isgongji);
    EXPECT_FALSE(shown("fujixuanzejiemian"));
}

// The limits are inclusive. With 199 points Nandu1 is still accepted and with 200 it is refused;
// Nandu2 goes the same way between 999 and 1000. At 1000 points Nandu1 still gives its own message
// about 200, and Nandu3 is accepted even at 1000000.
struct GateCase {
    int32_t earned;
    const char* action;
    int32_t nandu;        // after the pick (0: refused)
    const char* message;  // "" when allowed
};
class GateTest : public SetupTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, TechPointsEarnedCloseTheEasierDifficulties) {
    const GateCase& c = GetParam();
    store.setInt("zongkejidian", c.earned);
    load();
    frames(1);
    engine().clock().setTimeScale(2.0f);
    log().clear();
    // The action is called by name instead of through its button. As with press, an empty result
    // does not mean that the pick was accepted.
    ASSERT_EQ(gameActions().call(std::string("LuoJi.") + c.action), "");
    EXPECT_EQ(luoji().nandu, c.nandu);
    if (*c.message) {
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(store.hasKey("nandu"));
        EXPECT_EQ(engine().clock().timeScale(), 2.0f);  // a refusal changes nothing
    } else {
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(store.getInt("nandu", -1), c.nandu);
        EXPECT_EQ(engine().clock().timeScale(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, GateTest,
    ::testing::Values(GateCase{199, "Nandu1", 1, ""},
                      GateCase{200, "Nandu1", 0, "科技点大于200\n不能玩这个难度了！"},
                      GateCase{200, "Nandu2", 2, ""}, GateCase{999, "Nandu2", 2, ""},
                      GateCase{1000, "Nandu2", 0, "科技点大于1000\n不能玩这个难度了！"},
                      GateCase{1000, "Nandu1", 0, "科技点大于200\n不能玩这个难度了！"},
                      GateCase{1000000, "Nandu3", 3, ""}));

TEST_F(SetupTest, ARefusedPickLeavesTheEarlierOneInPlace) {
    // 200 points close Nandu1 but leave Nandu2 open, so the first press counts and the second is
    // refused.
    store.setInt("zongkejidian", 200);
    load();
    frames(1);
    ASSERT_EQ(press("Nandu2"), "");
    ASSERT_EQ(press("Nandu1"), "");
    // Without a school the confirmation below would be refused, whatever the difficulty.
    ASSERT_EQ(press("XuanzeWuli"), "");
    frames(1);
    EXPECT_EQ(label(luoji().nandu2txt), green(2));
    EXPECT_EQ(label(luoji().nandu1txt), white(1));
    ASSERT_EQ(press("QuedingKaishi"), "");
    EXPECT_EQ(store.getInt("nandu", -1), 2);
    EXPECT_TRUE(shown("fujixuanzejiemian"));
}

TEST_F(SetupTest, ARelaunchAfterPickingShowsTheSetupAgainWithThePicksGreen) {
    load();
    frames(1);
    ASSERT_EQ(press("XuanzeWuli"), "");
    ASSERT_EQ(press("Nandu3"), "");
    frames(1);
    session.load();  // the app closed on the setup screen and opened again
    frames(1);
    EXPECT_TRUE(shown("wuqixuanzejiemian"));
    EXPECT_FALSE(luoji().isgongji);
    EXPECT_EQ(setupTexts(),
              (std::vector<std::string>{kGreenWuli, kWhiteMofa, white(1), white(2), green(3)}));
}

TEST_F(SetupTest, ARelaunchAfterConfirmingRunsAtOnceWithoutACompanion) {
    load();
    frames(1);
    for (const char* p : {"XuanzeMofa", "Nandu2", "QuedingKaishi"}) ASSERT_EQ(press(p), "");
    ASSERT_TRUE(shown("fujixuanzejiemian"));
    session.load();  // closed on the companion screen
    frames(1);
    EXPECT_TRUE(luoji().isgongji);
    EXPECT_FALSE(shown("wuqixuanzejiemian"));
    EXPECT_FALSE(shown("fujixuanzejiemian"));
    // Loading a confirmed run skips the companion screen as well, so the companion stays at 0
    // while the school and the difficulty come back from the store.
    EXPECT_EQ(luoji().fujixuanze, 0);
    EXPECT_EQ(luoji().wuqixuanze, 2);
    EXPECT_EQ(luoji().nandu, 2);
    seconds(2.1);
    EXPECT_TRUE(luoji().iskaishi);  // the first wave started: the run is on
}

TEST_F(SetupTest, AScriptSetsUpARunByPressingTheScreensButtons) {
    std::ostringstream out;
    ScriptDriver driver(session, out);
    std::istringstream script(
        "load\n"
        "frames 1\n"
        "press XuanzeWuli\n"
        "press Nandu1\n"
        "press QuedingKaishi\n"
        "frames 1\n"
        "dump\n"
        "press Fuji06\n"
        "frames 1\n"
        "dump\n");
    ASSERT_EQ(driver.run(script, "setup.qms"), "");
    std::istringstream lines(out.str());
    std::string first, second;
    // Each dump takes one line of output: the first is taken on the companion screen, the second
    // after the companion is picked.
    std::getline(lines, first);
    std::getline(lines, second);
    nlohmann::json atCompanions = nlohmann::json::parse(first);
    nlohmann::json running = nlohmann::json::parse(second);
    // Comparing the whole array also proves that the setup screen is gone, not just that the
    // companion screen is there.
    EXPECT_EQ(atCompanions["shown"], nlohmann::json::array({"fujixuanzejiemian"}));
    EXPECT_EQ(atCompanions["labels"]["wuqixuanzeshuoming1"], kGreenWuli);
    EXPECT_EQ(atCompanions["labels"]["nandu1txt"], green(1));
    EXPECT_EQ(atCompanions["store"]["quedingkaishi"], 1);
    EXPECT_EQ(running["shown"], nlohmann::json::array());
    EXPECT_EQ(running["store"]["fujixuanze"], 6);
    EXPECT_EQ(running["fields"]["fujixuanze"], 6);
}

}  // namespace
