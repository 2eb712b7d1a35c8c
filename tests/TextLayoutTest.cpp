#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/TextLayout.h"

using namespace qm;

namespace {

const glm::vec4 kWhite{1, 1, 1, 1};

// Every character is half a line height wide, whatever its script.
float halfWidth(const std::string& text, float lineHeight) {
    size_t chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;
    return static_cast<float>(chars) * lineHeight * 0.5f;
}

struct FitCase {
    std::string name, text;
    glm::vec2 box;
    std::vector<std::string> lines;
    float lineHeight;  // as laid out, from a requested 10
    float minLineHeight = 0;
    glm::vec2 overflow{0, 0};  // how much the text passes the box
    friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<std::string> lineTexts(const TextLayout& t) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < t.lines.size(); ++i) lines.push_back(t.lineText(i));
    return lines;
}

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, SetsTheTextIntoItsBox) {
    const FitCase& c = GetParam();
    TextLayout t = TextLayout::fit(Label::parseMarkup(c.text, kWhite), c.box, 10.0f, halfWidth,
                                   c.minLineHeight);
    EXPECT_EQ(lineTexts(t), c.lines);
    EXPECT_FLOAT_EQ(t.lineHeight, c.lineHeight);
    EXPECT_FLOAT_EQ(t.overflow.x, c.overflow.x);
    EXPECT_FLOAT_EQ(t.overflow.y, c.overflow.y);
    for (const TextLayout::Line& line : t.lines)
        EXPECT_FLOAT_EQ(line.width, halfWidth(t.lineText(&line - &t.lines[0]), t.lineHeight));
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FitTest,
    ::testing::Values(
        FitCase{"FitsAsIs", "金币:100", {100, 20}, {"金币:100"}, 10},
        FitCase{"KeepsLineBreaks", "游戏\n速度x1.0", {100, 30}, {"游戏", "速度x1.0"}, 10},
        FitCase{"MarkupIsNotShown", "<color='#55FF00'>难度1</color>", {100, 20}, {"难度1"}, 10},
        // 60 wide in 52: 90% is still too wide, 80% fits on one line.
        FitCase{"ALittleTooWideShrinks", "abcdefghijkl", {52, 20}, {"abcdefghijkl"}, 8},
        // The same text in a box two lines high wraps at full size.
        FitCase{
            "ATallBoxWrapsBeforeShrinking", "abcdef ghijkl", {52, 20}, {"abcdef", "ghijkl"}, 10},
        FitCase{"WrappedLinesAreEvened",
                repeat("金", 12),
                {52, 20},
                {repeat("金", 6), repeat("金", 6)},
                10},
        FitCase{"AWordIsNotCutToAvoidShrinking", "abcdefghijkl", {52, 40}, {"abcdefghijkl"}, 8},
        FitCase{"WrapsWordsAtSpaces", "aaa bbb ccc", {40, 30}, {"aaa bbb", "ccc"}, 10},
        FitCase{"WrapsChineseBetweenCharacters",
                repeat("金", 20),
                {50, 40},
                {repeat("金", 10), repeat("金", 10)},
                10},
        // A closing mark stays with the character before it.
        FitCase{"ClosingMarksNeverOpenALine",
                "金币不够了！金币不够了！",
                {25, 40},
                {"金币不够", "了！金币", "不够了！"},
                10},
        FitCase{"AWordLongerThanALineIsSplit", "abcdefghij", {20, 100}, {"abcd", "efgh", "ij"}, 10},
        // 40 characters in 50 x 20: only at 60% do three lines fit the height.
        FitCase{"WrappedLinesTooTallShrinkFurther",
                repeat("字", 40),
                {50, 20},
                {repeat("字", 16), repeat("字", 16), repeat("字", 8)},
                6},
        // At half size 8 characters fit a line; the 8 lines still pass the box's height.
        FitCase{"NeverBelowHalfSize",
                repeat("字", 60),
                {20, 10},
                {repeat("字", 8), repeat("字", 8), repeat("字", 8), repeat("字", 8),
                 repeat("字", 8), repeat("字", 8), repeat("字", 8), repeat("字", 4)},
                5,
                0,
                {0, 30}},
        FitCase{"OneLineNeverShrinksForHeight", "abc", {100, 4}, {"abc"}, 10, 0, {0, 6}},
        FitCase{"SpacesAtAWrapAreDropped", "aa    bb", {20, 40}, {"aa", "bb"}, 10},
        FitCase{"EmptyTextHasNoLines", "", {100, 20}, {}, 10},
        // The skill cards' texts: lines break after the comma, not inside 花费.
        FitCase{"EvenedLinesBreakBetweenWords",
                "升级回复量，花费0游戏币",
                {45, 20},
                {"升级回复量，", "花费0游戏币"},
                10},
        // Without a minimum a number too wide shrinks, to half size at most, and stays whole.
        FitCase{"ANumberIsNeverSplit", "1234567890", {20, 40}, {"1234567890"}, 5, 0, {5, 0}},
        // The minimum size: the 40 characters above fit at 6, but 8 is the least allowed;
        // at 8 they take four evened lines and pass the box by 12.
        FitCase{"ShrinkingStopsAtTheMinimum",
                repeat("字", 40),
                {50, 20},
                {repeat("字", 10), repeat("字", 10), repeat("字", 10), repeat("字", 10)},
                8,
                8,
                {0, 12}},
        // Between two steps of shrinking: the minimum itself is tried, and there it fits.
        FitCase{"FitsAtTheMinimumBetweenSteps",
                repeat("字", 40),
                {50, 20},
                {repeat("字", 15), repeat("字", 15), repeat("字", 10)},
                6.5f,
                6.5f},
        FitCase{
            "ALongNumberStaysAtTheMinimum", "1234567890", {20, 40}, {"1234567890"}, 8, 8, {20, 0}},
        FitCase{"AskedBelowTheMinimumIsSetAtIt", "金币", {100, 20}, {"金币"}, 12, 12},
        // A minimum below half size changes nothing.
        FitCase{"AMinimumUnderHalfSizeIsNoLimit",
                repeat("字", 40),
                {50, 20},
                {repeat("字", 16), repeat("字", 16), repeat("字", 8)},
                6,
                4}),
    [](const ::testing::TestParamInfo<FitCase>& tp) { return tp.param.name; });

struct WrapCase {
    std::string name, text;
    float maxWidth;  // characters are 5 wide
    std::vector<std::string> lines;
    bool splitAWord = false;
    int weakBreaks = 0;
    bool wideNumber = false;
    friend void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }
};

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

// Lines break where a reader would: the words are the game's own (render/Words.inc).
TEST_P(WrapTest, BreaksWhereAReaderWould) {
    const WrapCase& c = GetParam();
    TextLayout t = TextLayout::wrap(Label::parseMarkup(c.text, kWhite), c.maxWidth, 10, halfWidth);
    EXPECT_EQ(lineTexts(t), c.lines);
    EXPECT_EQ(t.splitAWord, c.splitAWord);
    EXPECT_EQ(t.weakBreaks, c.weakBreaks);
    EXPECT_EQ(t.wideNumber, c.wideNumber);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WrapTest,
    ::testing::Values(
        WrapCase{"BetweenWords", "升级花费", 15, {"升级", "花费"}},
        WrapCase{"NeverInsideHuafei", "全选花费", 15, {"全选", "花费"}},
        // 游戏 is a word too: the longest word wins.
        WrapCase{"NeverInsideYouxibi", "需要游戏币", 20, {"需要", "游戏币"}},
        WrapCase{"NeverInsideShengji", "自动升级", 15, {"自动", "升级"}},
        WrapCase{"AfterPunctuation", "升级力量，花费游戏币", 30, {"升级力量，", "花费游戏币"}},
        WrapCase{"AWordLongerThanALineIsSplit", "游戏币", 10, {"游戏", "币"}, true},
        // Split as a last resort, still no closing mark opens a line.
        WrapCase{"ASplitKeepsItsClosingMark", "游戏币！", 15, {"游戏", "币！"}, true},
        WrapCase{"ANumberGoesWithWhatItCounts", "花费1000金币", 35, {"花费", "1000金币"}},
        WrapCase{
            "ANumberLeavesItsWordOnlyAsALastResort", "1000金币", 25, {"1000", "金币"}, false, 1},
        WrapCase{"ANumberIsNeverSplit", "12345678", 20, {"12345678"}, false, 0, true},
        // The colon stays with what it closes, the number stays whole: only the word is cut.
        WrapCase{"AWideNumberInAWordIsKeptWhole",
                 "金币:12345678",
                 20,
                 {"金", "币:12345678"},
                 true,
                 0,
                 true},
        WrapCase{"OpeningMarksNeverEndALine", "升级（主动技能）", 15, {"升级", "（主动", "技能）"}},
        WrapCase{"ANarrowOpeningMarkStaysWithItsNumber",
                 "飞刀(10级后会追踪)",
                 30,
                 {"飞刀(10级", "后会追踪)"}}),
    [](const ::testing::TestParamInfo<WrapCase>& tp) { return tp.param.name; });

TEST(TextLayoutTest, AWordInTwoColoursStaysTogether) {
    const glm::vec4 green{0x55 / 255.0f, 1, 0, 1};
    TextLayout t = TextLayout::wrap(Label::parseMarkup("全选<color='#55FF00'>花</color>费", kWhite),
                                    15, 10, halfWidth);
    ASSERT_EQ(lineTexts(t), (std::vector<std::string>{"全选", "花费"}));
    ASSERT_EQ(t.lines[1].pieces.size(), 2u);
    EXPECT_EQ(t.lines[1].pieces[0].color, green);
    EXPECT_EQ(t.lines[1].pieces[1].color, kWhite);
    EXPECT_FLOAT_EQ(t.lines[1].width, 10.0f);
}

TEST(TextLayoutTest, ColoursFollowTheirTextAcrossAWrap) {
    const glm::vec4 green{0x55 / 255.0f, 1, 0, 1};
    auto runs = Label::parseMarkup("cost <color='#55FF00'>12 gold</color>!", kWhite);
    TextLayout t = TextLayout::wrap(runs, 40, 10, halfWidth);
    ASSERT_EQ(t.lines.size(), 2u);
    ASSERT_EQ(t.lines[0].pieces.size(), 2u);
    EXPECT_EQ(t.lines[0].pieces[0].text, "cost ");
    EXPECT_EQ(t.lines[0].pieces[0].color, kWhite);
    EXPECT_EQ(t.lines[0].pieces[1].text, "12");
    EXPECT_EQ(t.lines[0].pieces[1].color, green);
    // The "!" belongs to the word it closes, though it is in another colour.
    ASSERT_EQ(t.lines[1].pieces.size(), 2u);
    EXPECT_EQ(t.lines[1].pieces[0].text, "gold");
    EXPECT_EQ(t.lines[1].pieces[0].color, green);
    EXPECT_EQ(t.lines[1].pieces[1].text, "!");
    EXPECT_EQ(t.lines[1].pieces[1].color, kWhite);
}

TEST(TextLayoutTest, WithoutAWidthOnlyLineBreaksBreak) {
    TextLayout t =
        TextLayout::wrap(Label::parseMarkup(repeat("长", 50) + "\n\nx", kWhite), 0, 10, halfWidth);
    ASSERT_EQ(t.lines.size(), 3u);
    EXPECT_EQ(t.lineText(1), "");
    EXPECT_FLOAT_EQ(t.width(), 250.0f);
    EXPECT_FLOAT_EQ(t.height(), 30.0f);
}

}  // namespace
