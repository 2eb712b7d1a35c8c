#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GameFixture.h"
#include "Must.h"
#include "core/RunSummary.h"
#include "platform/Ui.h"

using namespace qm;
using qm::testing::GameTest;

namespace {

class RunSummaryTest : public GameTest {
  protected:
    std::string text(const std::string& name) {
        GameObject* o = scene().findIncludingHidden(name);
        return o ? qm::testing::must(o->getComponent<Label>()).text : "<none>";
    }
};

struct EndCase {
    const char* flag;
    const char* panel;
    int stage;
};
class RunEndTest : public RunSummaryTest, public ::testing::WithParamInterface<EndCase> {};

// Whichever way a run ends, its panel keeps the rules' words and sums the run up beside
// them: the stage, the play time as a clock shows it, the tech points of its bosses (the
// k-th pays k times the difficulty) and how many bosses fell.
TEST_P(RunEndTest, TheEndPanelSumsTheRunUp) {
    confirmedRun(1, 2);
    store.setInt(GetParam().flag, 1);
    store.setInt("guanka", GetParam().stage);
    store.setInt("jianchaboss", 3);
    store.setFloat("zonggongtime", 1234.5f);
    load();
    seconds(3);
    std::string panel = GetParam().panel;
    ASSERT_TRUE(shown(panel));
    std::string summary = text(panel + "zongjie");
    // 1234.5 s stored and the panel up 2 s later: the play clock runs on under it to 0:20:37,
    // the summary keeps the time the run ended at.
    EXPECT_GE(luoji().zonggongtime, 1237.4f);
    EXPECT_EQ(summary, "到达关卡：" + std::to_string(GetParam().stage) +
                           "\n用时：0:20:36\n本局科技点：+12\n击败boss：3");
    EXPECT_EQ(text(panel + "tishi").rfind("提示：", 0), 0u) << text(panel + "tishi");
    if (panel == "silewuti") {
        EXPECT_EQ(text("silewutitxt"), "主机全部阵亡\n只能重新开始了");
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, RunEndTest,
                         ::testing::Values(EndCase{"issiwang", "silewuti", 37},
                                           EndCase{"istongguan", "tongguanwuti", 100}));

struct ClockCase {
    float seconds;
    const char* shown;
};
class PlayTimeTest : public ::testing::TestWithParam<ClockCase> {};

// Hours as they come, minutes and seconds of two digits, part seconds dropped; what a damaged
// save holds that is no time shows as none, and a time past any run's length stays a number.
TEST_P(PlayTimeTest, PlayTimeReadsAsAClock) {
    EXPECT_EQ(RunSummary::playTime(GetParam().seconds), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, PlayTimeTest,
    ::testing::Values(ClockCase{0, "0:00:00"}, ClockCase{59.99f, "0:00:59"},
                      ClockCase{60, "0:01:00"}, ClockCase{1683.4f, "0:28:03"},
                      ClockCase{3599, "0:59:59"}, ClockCase{3600, "1:00:00"},
                      ClockCase{360000, "100:00:00"}, ClockCase{-5, "0:00:00"},
                      ClockCase{std::numeric_limits<float>::quiet_NaN(), "0:00:00"},
                      ClockCase{std::numeric_limits<float>::infinity(), "0:00:00"},
                      ClockCase{3e38f, "1000000000000:00:00"}));

// A record the run set is marked on its own line, and only there.
TEST_F(RunSummaryTest, ANewRecordIsMarkedOnItsLine) {
    confirmedRun(1);
    load();
    frames(1);
    luoji().guanka = 100;
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    const std::string mark = "新纪录";
    for (auto [stage, time] : {std::pair{false, false}, std::pair{true, false},
                               std::pair{false, true}, std::pair{true, true}}) {
        std::vector<std::string> shown =
            lines(RunSummary::summaryText(luoji(), 1800.0f, stage, time));
        ASSERT_EQ(shown.size(), 4u);
        EXPECT_EQ(shown[0].find(mark) != std::string::npos, stage) << shown[0];
        EXPECT_EQ(shown[1].find(mark) != std::string::npos, time) << shown[1];
        EXPECT_EQ(shown[0].rfind("到达关卡：100", 0), 0u) << shown[0];
        EXPECT_EQ(shown[1].rfind("用时：0:30:00", 0), 0u) << shown[1];
        EXPECT_EQ(shown[2].find(mark), std::string::npos);
        EXPECT_EQ(shown[3].find(mark), std::string::npos);
    }
}

struct HintCase {
    const char* name;
    int school;
    std::function<void(LuoJi&, KeJi&)> set;
    const char* hint;
};
class HintTest : public RunSummaryTest, public ::testing::WithParamInterface<HintCase> {};

// Tech points that would buy a level come first; else the school's weakest core skill.
TEST_P(HintTest, TheHintNamesWhatToBuildUpNext) {
    const HintCase& c = GetParam();
    confirmedRun(c.school);
    load();
    frames(1);
    c.set(luoji(), keji());
    EXPECT_EQ(RunSummary::hintText(luoji(), &keji()), c.hint);
}

INSTANTIATE_TEST_SUITE_P(
    Hints, HintTest,
    ::testing::Values(HintCase{"points", 1, [](LuoJi&, KeJi& k) { k.xianyoukejidian = 3; },
                               "提示：还有3科技点，去科技页升级"},
                      HintCase{"tooFewPoints", 1,
                               [](LuoJi& l, KeJi& k) {
                                   k.xianyoukejidian = 2;
                                   for (int32_t KeJi::*f :
                                        {&KeJi::kejijinbidengji, &KeJi::kejizongxuedengji,
                                         &KeJi::kejizongmodengji, &KeJi::kejihuixuedengji,
                                         &KeJi::kejihuimodengji, &KeJi::kejiguoguanjinbidengji})
                                       k.*f = 3;
                                   l.zhuizongdengji = 9;
                                   l.jiqiangdengji = 9;
                                   l.xueliangdengji = 9;
                                   l.hujiadengji = 4;
                               },
                               "提示：下一局多升级护甲（现在4级）"},
                      HintCase{"magic", 2,
                               [](LuoJi& l, KeJi&) {
                                   l.huoyantandengji = 5;
                                   l.bingzhuitandengji = 1;
                                   l.molidengji = 3;
                                   l.zhihuidengji = 2;
                               },
                               "提示：下一局多升级冰锥弹（现在1级）"}),
    [](const ::testing::TestParamInfo<HintCase>& p) { return std::string(p.param.name); });

}  // namespace
