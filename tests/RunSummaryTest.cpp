#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>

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
// them: the stage, the play time, the tech points of its bosses (the k-th pays k times the
// difficulty) and how many bosses fell.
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
    EXPECT_EQ(summary, "到达关卡：" + std::to_string(GetParam().stage) + "\n用时：" +
                           fmt::format("{:.1f}", luoji().zonggongtime) +
                           "秒\n本局科技点：+12\n击败boss：3");
    EXPECT_EQ(text(panel + "tishi").rfind("提示：", 0), 0u) << text(panel + "tishi");
    if (panel == "silewuti") {
        EXPECT_EQ(text("silewutitxt"), "主机全部阵亡\n只能重新开始了");
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, RunEndTest,
                         ::testing::Values(EndCase{"issiwang", "silewuti", 37},
                                           EndCase{"istongguan", "tongguanwuti", 100}));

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
