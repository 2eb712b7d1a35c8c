/*
 * Builds the two texts shown at the end of a run and keeps their labels up to date. Start settles
 * the end time first and then calls Update, which rebuilds both texts from the LuoJi and KeJi
 * records and assigns a label only when its text differs. The static functions touch no label.
 */
#include "core/RunSummary.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/KeJi.h"
#include "core/LuoJi.h"

namespace qm {

namespace {

constexpr const char* kNewRecord = "  <color='#FFD54F'>新纪录！</color>";

}  // namespace

std::string RunSummary::playTime(float seconds) {
    // A damaged save may hold anything: what is not a time reads as none, and a time past
    // any run's length stops at a count a clock can show.
    double s =
        std::isfinite(seconds) && seconds > 0 ? std::floor(static_cast<double>(seconds)) : 0.0;
    // The cap also keeps the cast defined, since a float can far exceed what int64_t holds.
    auto whole = static_cast<int64_t>(std::min(s, 3.6e15));
    // For 3725.8 seconds, whole is 3725: 1 hour, 62 % 60 = 2 minutes and 5 seconds, giving
    // 1:02:05.
    return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
}

std::string RunSummary::summaryText(const LuoJi& l, float playSeconds, bool newBestStage,
                                    bool newFastest) {
    // The k-th boss of a run pays k times the difficulty in tech points.
    int64_t bosses = l.jianchaboss;
    // Sums 1 to bosses, times the difficulty: difficulty 2 with 3 bosses gives 2 * 3 * 4 / 2 = 12,
    // which is 2 + 4 + 6. The product is always even, so the division loses nothing.
    int64_t points = static_cast<int64_t>(l.nandu) * bosses * (bosses + 1) / 2;
    return fmt::format("到达关卡：{}{}\n用时：{}{}\n本局科技点：+{}\n击败boss：{}", l.guanka,
                       newBestStage ? kNewRecord : "", playTime(playSeconds),
                       newFastest ? kNewRecord : "", points, bosses);
}

std::string RunSummary::hintText(const LuoJi& l, const KeJi* k) {
    if (k) {
        int32_t cheapest =
            std::min({k->kejijinbidengji, k->kejizongxuedengji, k->kejizongmodengji,
                      k->kejihuixuedengji, k->kejihuimodengji, k->kejiguoguanjinbidengji});
        // A smallest value of zero or less turns this hint off, and the skill hint is used
        // instead.
        if (k->xianyoukejidian >= cheapest && cheapest > 0)
            return fmt::format("提示：还有{}科技点，去科技页升级", k->xianyoukejidian);
    }
    struct Skill {
        const char* name;
        int32_t level;
    };
    // Any pick other than 2, even none, gets the physical list.
    std::vector<Skill> core = l.wuqixuanze == 2
                                  ? std::vector<Skill>{{"火焰弹", l.huoyantandengji},
                                                       {"冰锥弹", l.bingzhuitandengji},
                                                       {"魔力", l.molidengji},
                                                       {"智慧", l.zhihuidengji}}
                                  : std::vector<Skill>{{"飞刀", l.zhuizongdengji},
                                                       {"机枪", l.jiqiangdengji},
                                                       {"血量", l.xueliangdengji},
                                                       {"护甲", l.hujiadengji}};
    // On a tie the earliest entry wins, so list order sets the priority.
    const Skill& weakest = *std::min_element(
        core.begin(), core.end(), [](const Skill& a, const Skill& b) { return a.level < b.level; });
    return fmt::format("提示：下一局多升级{}（现在{}级）", weakest.name, weakest.level);
}

void RunSummary::Start() {
    // A time of 0 counts as already noted; only a negative one is replaced.
    if (const LuoJi* l = LuoJi::_luoji.get(); l && endTime < 0) endTime = l->zonggongtime;
    Update();
}

void RunSummary::Update() {
    const LuoJi* l = LuoJi::_luoji.get();
    if (!l) return;
    if (Label* s = summary.get()) {
        std::string text =
            summaryText(*l, endTime >= 0 ? endTime : l->zonggongtime, newBestStage, newFastest);
        if (s->text != text) s->text = text;
    }
    if (Label* h = hint.get()) {
        std::string text = hintText(*l, KeJi::_keji.get());
        if (h->text != text) h->text = text;
    }
}

}  // namespace qm
