/*
 * Checks that the numbers LuoJi derives from stored levels come out exactly, including truncation
 * and 32-bit wrapping. A case writes its levels to the store before load(), since the load runs
 * the rules once; levels the store hands back changed are then written into the fields and Gengxin
 * is run again. The derived fields are read by name through one table, so a case is plain data.
 * The last two tests cover the damage ratios on a session of their own and the delay between
 * changing a level and seeing its effect.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "GameFixture.h"
#include "Must.h"

using namespace qm;
using qm::testing::GameTest;

namespace {

// Stored levels in, derived numbers out, as the load's first Gengxin computes them.
struct DerivedCase {
    const char* what;
    // The keys serve twice: as store keys and, through LuoJi::key, as names of int fields. Levels
    // left out keep the value a new run has.
    std::map<std::string, int32_t> stored;
    std::map<std::string, int64_t> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DerivedCase; a failing case is then printed by its description.
void PrintTo(const DerivedCase& c, std::ostream* os) {
    *os << c.what;
}

int64_t derived(LuoJi& l, const std::string& field) {
    // The fields differ in width, so the readers all return int64_t. The braces in int64_t{...}
    // accept only a widening that loses nothing, and would stop compiling if a field became a
    // float. A field named in a case's expected map needs an entry here.
    static const std::map<std::string, int64_t (*)(LuoJi&)> read = {
        {"xueliang", [](LuoJi& x) { return x.xueliang; }},
        {"moli", [](LuoJi& x) { return x.moli; }},
        {"huifuliang", [](LuoJi& x) { return x.huifuliang; }},
        {"zhili", [](LuoJi& x) { return int64_t{x.zhili}; }},
        {"fanshang", [](LuoJi& x) { return int64_t{x.fanshang}; }},
        {"hujia", [](LuoJi& x) { return int64_t{x.hujia}; }},
        {"shihuapifu", [](LuoJi& x) { return int64_t{x.shihuapifu}; }},
        {"liliang", [](LuoJi& x) { return int64_t{x.liliang}; }},
        {"zhihui", [](LuoJi& x) { return int64_t{x.zhihui}; }},
        {"xiqumofa", [](LuoJi& x) { return int64_t{x.xiqumofa}; }},
        {"zhuizongshanghai", [](LuoJi& x) { return int64_t{x.zhuizongshanghai}; }},
        {"jiqiangshanghai", [](LuoJi& x) { return int64_t{x.jiqiangshanghai}; }},
        {"bingzhuitanshanghai", [](LuoJi& x) { return int64_t{x.bingzhuitanshanghai}; }},
        {"huoyantanshanghai", [](LuoJi& x) { return int64_t{x.huoyantanshanghai}; }},
        {"zidangongjili", [](LuoJi& x) { return x.zidangongjili; }},
    };
    // at() throws on a name that is not in the table, so a misspelt field fails the test instead
    // of reading as 0.
    return read.at(field)(l);
}

class DerivedStatsTest : public GameTest, public ::testing::WithParamInterface<DerivedCase> {};

TEST_P(DerivedStatsTest, TheLevelsTurnIntoTheNumbersTheGameReads) {
    for (auto& [key, v] : GetParam().stored) store.setInt(key, v);
    load();
    // Levels past what play reaches come back within bounds from the store, so the wrapping
    // cases set the fields themselves and run the rules once more.
    bool beyond = false;
    for (auto& [key, v] : GetParam().stored) {
        // LuoJi::key gives a pointer to member, which is bound to the live object here; the
        // reference lets the same field be compared and then overwritten.
        int32_t& field = luoji().*(qm::testing::must(LuoJi::key(key)).intField);
        beyond = beyond || field != v;
        field = v;
    }
    // Without this second run the expectations would see numbers derived from the bounded levels.
    if (beyond) luoji().Gengxin();
    for (auto& [field, v] : GetParam().expected) EXPECT_EQ(derived(luoji(), field), v) << field;
}

// The expected values can be followed by hand. Knife: 100 + 20 x 10 = 300, doubled by strength 20
// to 600. Machine gun: 20 + 2 x 7 = 34, times 1.15 is 39.1, cut to 39. Hit points: 1500 + 1500 x 2
// + 300 = 4800; with 2000000 levels the sum 3000001500 less 2^32 is -1294965796. Bullets are the
// stage squared at stage 9 whatever the difficulty, and 10 x stage x difficulty from the stage 10
// cases on: 2500000000 wraps to -1794967296.
INSTANTIATE_TEST_SUITE_P(
    Examples, DerivedStatsTest,
    ::testing::Values(
        DerivedCase{"new run",
                    {},
                    {{"xueliang", 1500},
                     {"moli", 3000},
                     {"huifuliang", 10},
                     {"zhili", 10},
                     {"fanshang", 20},
                     {"hujia", 0},
                     {"shihuapifu", 0},
                     {"xiqumofa", 0},
                     {"zhuizongshanghai", 100},
                     {"jiqiangshanghai", 20},
                     {"bingzhuitanshanghai", 100},
                     {"huoyantanshanghai", 0},
                     {"zidangongjili", 1}}},
        DerivedCase{"levels of every plain stat",
                    {{"huifudengji", 3},
                     {"fanshangdengji", 4},
                     {"zhilidengji", 2},
                     {"molidengji", 1},
                     {"fujimofa", 60},
                     {"hujiadengji", 7},
                     {"shihuapifudengji", 8},
                     {"liliangdengji", 9},
                     {"zhihuidengji", 6},
                     {"xiqumofadengji", 5}},
                    {{"huifuliang", 100},
                     {"fanshang", 60},
                     {"zhili", 70},
                     {"moli", 4560},
                     {"hujia", 35},
                     {"shihuapifu", 40},
                     {"liliang", 45},
                     {"zhihui", 30},
                     {"xiqumofa", 250}}},
        DerivedCase{"hit points with a companion",
                    {{"xueliangdengji", 2}, {"fujixueliang", 300}},
                    {{"xueliang", 4800}}},
        DerivedCase{"knife with strength",
                    {{"zhuizongdengji", 10}, {"liliangdengji", 20}},
                    {{"zhuizongshanghai", 600}}},
        DerivedCase{"machine gun with strength",
                    {{"jiqiangdengji", 7}, {"liliangdengji", 3}},
                    {{"jiqiangshanghai", 39}}},
        // 1.05f x 54 is 56.7: truncated, not rounded.
        DerivedCase{"fireball with wisdom",
                    {{"huoyantandengji", 3}, {"zhihuidengji", 1}},
                    {{"huoyantanshanghai", 56}}},
        DerivedCase{"ice spike with wisdom",
                    {{"bingzhuitandengji", 9}, {"zhihuidengji", 3}},
                    {{"bingzhuitanshanghai", 166}}},
        DerivedCase{"bullets at stage 9", {{"guanka", 9}, {"nandu", 3}}, {{"zidangongjili", 81}}},
        DerivedCase{"bullets at stage 10, difficulty 1",
                    {{"guanka", 10}, {"nandu", 1}},
                    {{"zidangongjili", 100}}},
        DerivedCase{"bullets at stage 10, difficulty 3",
                    {{"guanka", 10}, {"nandu", 3}},
                    {{"zidangongjili", 300}}},
        DerivedCase{
            "bullets with no difficulty", {{"guanka", 10}, {"nandu", 0}}, {{"zidangongjili", 0}}},
        // 32-bit sums and products wrap before they are widened.
        DerivedCase{
            "hit points past 32 bits", {{"xueliangdengji", 2000000}}, {{"xueliang", -1294965796}}},
        DerivedCase{"bullets past 32 bits",
                    {{"guanka", 50000}, {"nandu", 5000}},
                    {{"zidangongjili", -1794967296}}},
        // The knife's 2000000100 is not a float; the nearest float is what is truncated.
        DerivedCase{"a knife too big for a float",
                    {{"zhuizongdengji", 100000000}},
                    {{"zhuizongshanghai", 2000000128}}},
        DerivedCase{"a knife past 32 bits after the ratio",
                    {{"zhuizongdengji", 100000000}, {"liliangdengji", 20}},
                    {{"zhuizongshanghai", INT32_MIN}}}),
    [](const ::testing::TestParamInfo<DerivedCase>& tp) {
        // Test names may hold only letters, digits and underscores, so the index is used in place
        // of the description with its spaces and commas.
        return "case" + std::to_string(tp.index);
    });

TEST(DerivedRatioTest, TheDamageRatiosFollowStrengthAndWisdom) {
    MemoryStore store;
    // The session is declared after the store and is therefore destroyed before it.
    Session session{store, 1};
    store.setInt("liliangdengji", 20);
    store.setInt("zhihuidengji", 1);
    session.load();
    // Both ratios grow by 0.05 a level from 1: 20 levels of strength give 2.0, one level of wisdom
    // gives 1.05.
    EXPECT_EQ(LuoJi::Luoji11()->liliangbili, 2.0f);
    EXPECT_EQ(LuoJi::Luoji11()->zhihuibili, 1.05f);
}

class DerivedFrameTest : public GameTest {};

TEST_F(DerivedFrameTest, ALevelShowsAtTheNextRunOfTheBlockAndTheBarFollowsTheExperience) {
    confirmedRun();
    load();
    frames(1);
    luoji().zhuizongdengji = 5;
    // Writing the level alone changes nothing; the damage is stale until the next frame recomputes
    // it as 100 + 20 x 5 = 200.
    EXPECT_EQ(luoji().zhuizongshanghai, 100);
    frames(1);
    EXPECT_EQ(luoji().zhuizongshanghai, 200);

    luoji().xianyoujingyanzhi = 0.4f;
    frames(1);
    EXPECT_FLOAT_EQ(luoji().jingyantiao->fillAmount(), 0.4f);
    // Experience may exceed one full level, but the bar stops at 1.0.
    luoji().xianyoujingyanzhi = 2.5f;
    frames(1);
    EXPECT_EQ(luoji().jingyantiao->fillAmount(), 1.0f);
}

}  // namespace
