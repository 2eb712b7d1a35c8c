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
};

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, SetsTheTextIntoItsBox) {
    const FitCase& c = GetParam();
    TextLayout t = TextLayout::fit(Label::parseMarkup(c.text, kWhite), c.box, 10.0f, halfWidth);
    std::vector<std::string> lines;
    for (size_t i = 0; i < t.lines.size(); ++i) lines.push_back(t.lineText(i));
    EXPECT_EQ(lines, c.lines);
    EXPECT_FLOAT_EQ(t.lineHeight, c.lineHeight);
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
                5},
        FitCase{"OneLineNeverShrinksForHeight", "abc", {100, 4}, {"abc"}, 10},
        FitCase{"SpacesAtAWrapAreDropped", "aa    bb", {20, 40}, {"aa", "bb"}, 10},
        FitCase{"EmptyTextHasNoLines", "", {100, 20}, {}, 10}),
    [](const ::testing::TestParamInfo<FitCase>& tp) { return tp.param.name; });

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
