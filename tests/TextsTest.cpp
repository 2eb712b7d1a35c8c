// The table of the player's texts in every language, and how a text and its numbers are
// shown in a language and a notation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/Texts.h"

using namespace qm;

namespace {

// Positions of the languages in the table's head line, counted from 0. The first test ties both to
// their codes, so a change in column order shows up there first.
const int kZh = 0, kEn = 1;

TEST(TextsTableTest, TheGamesTableReadsWholeAndEveryRowHasEveryLanguage) {
    const Texts& t = Texts::game();
    std::string all;
    // Gathers every fault into one message, so a single run lists all the rows to mend.
    for (const std::string& p : t.problems()) all += "\n  " + p;
    EXPECT_TRUE(t.problems().empty()) << all;
    // At least two, so a further language can be added without touching this test; it also guards
    // the index on the next line.
    ASSERT_GE(t.codes().size(), 2u);
    EXPECT_EQ(t.codes()[0], "zh");
    EXPECT_EQ(t.languageOf("en"), kEn);
    EXPECT_EQ(t.languageOf("fr"), -1);
    EXPECT_EQ(t.name(kZh), "中文");
    EXPECT_EQ(t.name(kEn), "English");
    // A table that reads as nearly empty might report no problems, so the number of rows is
    // checked as well.
    EXPECT_GT(t.rows(), 200u);
}

// One faulty row and a part of the message it must cause. The rest of the message is free to
// change.
struct BadTable {
    const char* name;
    const char* rows;  // after a good head
    const char* problem;
};

// GoogleTest finds this by the argument's type and prints the name in place of the raw bytes, so
// it has to live in the same namespace as BadTable.
void PrintTo(const BadTable& b, std::ostream* os) {
    *os << b.name;
}

class TextsProblemTest : public ::testing::TestWithParam<BadTable> {};

// Each fault a row can have is found and named, and the rows round it still read.
TEST_P(TextsProblemTest, ARowThatDoesNotReadIsNamed) {
    const BadTable& b = GetParam();
    Texts t(std::string("@code\tzh\ten\n金币:{}\tGold: {}\n") + b.rows + "\n返回\tBack\n");
    // Exactly one problem: a fault must not spill over into the rows after it. As an ASSERT it
    // also stops the test before an empty list is indexed.
    ASSERT_EQ(t.problems().size(), 1u) << b.name;
    EXPECT_NE(t.problems()[0].find(b.problem), std::string::npos) << t.problems()[0];
    EXPECT_NE(t.problems()[0].find("line 3"), std::string::npos) << t.problems()[0];
    // In the SecondRow case this also shows that the first row for a text wins, since the later
    // one would give Money.
    EXPECT_EQ(t.show("金币:5", kEn, Notation::Full), "Gold: 5");
    EXPECT_EQ(t.show("返回", kEn, Notation::Full), "Back");
}

// The first two cases differ by one tab: without it the row has 1 language, with it there are 2
// and the second is empty. The number cases show that each placeholder of the key must come back
// in the translation, with none added, and that a time cannot be turned into a plain number.
INSTANTIATE_TEST_SUITE_P(
    Rows, TextsProblemTest,
    ::testing::Values(BadTable{"MissingLanguage", "等级:{}", "1 languages, not 2"},
                      BadTable{"EmptyLanguage", "等级:{}\t", "no en"},
                      BadTable{"LostNumber", "等级:{}\tLevel",
                               "each number of the game's text once"},
                      BadTable{"ExtraNumber", "等级:{}\tLevel {} {1}",
                               "a placeholder the game's text does not have"},
                      BadTable{"NumberForATime", "时间:{t}\tTime: {}",
                               "a placeholder the game's text does not have"},
                      BadTable{"LostWords", "本地广告 · {s}\tLocal advert", "each {s}"},
                      BadTable{"DigitsInTheKey", "难度1\tDifficulty 1", "writes its numbers as {}"},
                      BadTable{"MarkupInTheKey", "<color='#FFFFFF'>难度{}</color>\tDifficulty {}",
                               "colour mark-up stays out"},
                      BadTable{"Unclosed", "难度{\tDifficulty {}", "without its \"}\""},
                      BadTable{"NoPlaceholder", "难度{x}\tDifficulty {}", "is no placeholder"},
                      BadTable{"SecondRow", "金币:{}\tMoney: {}", "a second row"},
                      BadTable{"OneFormOnly", "等级:{}\tLevel {| level}", "its two forms"},
                      BadTable{"FormsInTheKey", "等级:{|级|级}\tLevel {}", "without {|one|more}"}),
    [](const ::testing::TestParamInfo<BadTable>& p) { return std::string(p.param.name); });

// Without the head line there are no languages to show a row in, so the text comes back unchanged
// even though a fitting row is there.
TEST(TextsProblemTest, ATableWithoutItsLanguagesSaysSo) {
    Texts t("金币:{}\tGold: {}\n");
    ASSERT_EQ(t.problems().size(), 2u);
    EXPECT_NE(t.problems()[0].find("@code"), std::string::npos);
    EXPECT_EQ(t.show("金币:5", kEn, Notation::Full), "金币:5");
}

// A text as the game writes it, and what the player should see for a language index and a
// notation.
struct Shown {
    const char* name;
    const char* text;
    int language;
    Notation notation;
    const char* expected;
};

void PrintTo(const Shown& s, std::ostream* os) {
    *os << s.name;
}

class TextsShowTest : public ::testing::TestWithParam<Shown> {};

// Runs on the game's real table, so rewording a row used below means changing its case too; the
// problem tests build small tables of their own.
TEST_P(TextsShowTest, ShowsTheTextInTheLanguageAndNotation) {
    const Shown& s = GetParam();
    EXPECT_EQ(Texts::game().show(s.text, s.language, s.notation), s.expected) << s.name;
}

// Short numbers start at 10000, so 9999 stays while 12000 becomes 12K. Numbers are matched to
// their placeholders, not to their order: the level text holds 6, 60, 1 in Chinese and 6, 1, 60 in
// English. The count also picks the word form, 1 coin but 12 coins. A time of 3725.5 s is 1 hour,
// 2 minutes and 5 seconds, and 86400 s reads 24:00:00 because hours do not roll over into days.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextsShowTest,
    ::testing::Values(
        // The game's own language with its numbers in full is the game's text, byte for byte.
        Shown{"ChineseFullIsUntouched", "金币:123456789", kZh, Notation::Full, "金币:123456789"},
        Shown{"UnknownTextStays", "没有这一行", kEn, Notation::Full, "没有这一行"},
        Shown{"English", "金币:123456789", kEn, Notation::Full, "Gold: 123456789"},
        Shown{"ChineseShort", "金币:123456789", kZh, Notation::Short, "金币:1.23亿"},
        Shown{"EnglishShort", "金币:123456789", kEn, Notation::Short, "Gold: 123M"},
        Shown{"Scientific", "金币:123456789", kEn, Notation::Scientific, "Gold: 1.23e8"},
        Shown{"SmallNumbersStay", "金币:9999", kZh, Notation::Short, "金币:9999"},
        Shown{"LinesAndSeveralNumbers", "升级血量,花费12000游戏币\n当前血量：345678", kEn,
              Notation::Short, "Upgrade HP for 12K coins\nHP now: 345K"},
        Shown{"Reordered", "6.每60秒等级+1", kEn, Notation::Full, "6. Level +1 every 60 s"},
        Shown{"OneCoin", "购买等级\n1游戏币", kEn, Notation::Full, "Buy a level\n1 coin"},
        Shown{"Coins", "购买等级\n12游戏币", kEn, Notation::Short, "Buy a level\n12 coins"},
        Shown{"ManyCoinsShort", "购买等级\n1234567游戏币", kEn, Notation::Short,
              "Buy a level\n1.23M coins"},
        Shown{"Decimals", "游戏\n速度x1.5", kEn, Notation::Full, "Game\nspeed x1.5"},
        // Play time: as the game writes it in full, h:mm:ss when numbers are short.
        Shown{"TimeInFull", "总共用时：3725.5秒", kEn, Notation::Full, "Play time: 3725.5 s"},
        Shown{"TimeShortChinese", "总共用时：3725.5秒", kZh, Notation::Short, "总共用时：1:02:05"},
        Shown{"TimeScientific", "时间:59.9", kEn, Notation::Scientific, "Time: 0:00:59"},
        Shown{"TimeAmongOtherNumbers",
              "到达关卡：12\n用时：86400.0秒\n本局科技点：+30000\n击败boss：1", kEn,
              Notation::Short,
              "Stage reached: 12\nTime: 24:00:00\nTech points this run: +30K\nBosses beaten: 1"},
        // Colour mark-up stays round its words.
        Shown{"MarkupKept", "<color='#55FF00'>难度2</color>", kEn, Notation::Full,
              "<color='#55FF00'>Difficulty 2</color>"},
        Shown{"DamageNumber", "<color='#FF1600'>-1234567</color>", kZh, Notation::Short,
              "<color='#FF1600'>-123万</color>"},
        Shown{"CompanionGain", "<color='#55FF00'>金币+50000</color>", kEn, Notation::Short,
              "<color='#55FF00'>Gold +50K</color>"},
        // A text built round words: the words are shown in the language too.
        Shown{"WordsInside", "提示：下一局多升级机枪（现在3级）", kEn, Notation::Full,
              "Tip: next run, level up machine gun more (level 3 now)"},
        Shown{"WordsThatAreData", "本地广告 · Quellmark 2", kEn, Notation::Full,
              "Local advert · Quellmark 2"},
        // Lines the table does not know as a whole go one by one; a file name stays, numbers
        // and all.
        Shown{"DataLineStays", "存档文件：\n/home/p/quellmark-20260102-123456.qmsave", kEn,
              Notation::Short, "Save file:\n/home/p/quellmark-20260102-123456.qmsave"},
        Shown{"PageNoticeWithItsData",
              "设置无法读取，已恢复为默认设置；原来的设置保存为：\nquellmark-settings.damaged-"
              "20261226-065800 (/settings.ini line 1: sound is \"on\" or \"off\")",
              kEn, Notation::Short,
              "The settings could not be read and are back to their defaults; the old ones are "
              "kept as:\nquellmark-settings.damaged-20261226-065800 (/settings.ini line 1: sound "
              "is \"on\" or \"off\")"},
        Shown{"NestedStatusLine",
              "[Ads status] Banner广告 Loaded 完毕! ad != null: True Thread On MainThread: "
              "True | Time: 12/23/2026 20:45",
              kEn, Notation::Full,
              "[Ads status] Banner ad loaded! ad != null: True Thread On MainThread: True | "
              "Time: 12/23/2026 20:45"}),
    [](const ::testing::TestParamInfo<Shown>& p) { return std::string(p.param.name); });

// The number is given as text because its spelling matters: leading zeros, a decimal part or an
// exponent may have to survive or be rewritten.
struct Written {
    const char* written;
    int language;
    Notation notation;
    const char* expected;
};

// These cases have no names, so the input itself identifies a failure; the notation is printed as
// its number.
void PrintTo(const Written& w, std::ostream* os) {
    *os << w.written << " " << w.language << " " << static_cast<int>(w.notation);
}

class NotationTest : public ::testing::TestWithParam<Written> {};

// Three significant digits, cut and not rounded (a short number never shows more gold than
// there is), zeros trimmed; past the last unit, scientific.
TEST_P(NotationTest, WritesTheNumber) {
    const Written& w = GetParam();
    EXPECT_EQ(Texts::game().number(w.written, w.language, w.notation), w.expected);
}

// 19999 is 1.9999万 and is cut to 1.99万, where rounding would give 2万. Whole digits are not cut, so
// 99999999 is 9999万 with four of them. Chinese steps by ten thousand and English by a thousand, so
// the last units end at different sizes: 1234567890123456 is past the English T and turns
// scientific, while the Chinese case needs one digit more. Below 10000 the text stays exactly as
// written, even 00042.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NotationTest,
    ::testing::Values(Written{"10000", kZh, Notation::Short, "1万"},
                      Written{"19999", kZh, Notation::Short, "1.99万"},
                      Written{"123456", kZh, Notation::Short, "12.3万"},
                      Written{"99999999", kZh, Notation::Short, "9999万"},
                      Written{"2147483647", kZh, Notation::Short, "21.4亿"},
                      Written{"1234567890123", kZh, Notation::Short, "1.23万亿"},
                      Written{"12345678901234567", kZh, Notation::Short, "1.23e16"},
                      Written{"10000", kEn, Notation::Short, "10K"},
                      Written{"999999", kEn, Notation::Short, "999K"},
                      Written{"1000000", kEn, Notation::Short, "1M"},
                      Written{"2147483647", kEn, Notation::Short, "2.14B"},
                      Written{"1234567890123", kEn, Notation::Short, "1.23T"},
                      Written{"1234567890123456", kEn, Notation::Short, "1.23e15"},
                      Written{"1234567890123456", kZh, Notation::Scientific, "1.23e15"},
                      Written{"12345.678", kEn, Notation::Short, "12.3K"},
                      Written{"1e+20", kEn, Notation::Scientific, "1e20"},
                      Written{"1234.5", kEn, Notation::Short, "1234.5"},
                      Written{"00042", kEn, Notation::Short, "00042"},
                      Written{"123456", kEn, Notation::Full, "123456"}));

// Fractions are dropped, so 59.99 does not reach a minute; 360000 s shows that hours may take
// three digits, and a time below zero reads as zero.
TEST(NotationTest, AClockHasHoursMinutesAndSeconds) {
    EXPECT_EQ(Texts::clock(0), "0:00:00");
    EXPECT_EQ(Texts::clock(59.99), "0:00:59");
    EXPECT_EQ(Texts::clock(3725.5), "1:02:05");
    EXPECT_EQ(Texts::clock(360000), "100:00:00");
    EXPECT_EQ(Texts::clock(-5), "0:00:00");
}

// Lines are judged one by one. A path or a file name passes as data, but a single unknown line
// with words makes the whole text unknown, even after a line that is known.
TEST(TextsKnowTest, KnowsATextWhenEveryLineWithWordsHasAForm) {
    const Texts& t = Texts::game();
    EXPECT_TRUE(t.knows("金币:5"));
    EXPECT_TRUE(t.knows("<color='#FFFFFF'>难度3</color>"));
    EXPECT_TRUE(t.knows("存档文件：\n/tmp/x.qmsave"));
    EXPECT_TRUE(t.knows("quellmark-20260102.qmsave"));
    EXPECT_FALSE(t.knows("没有这一行"));
    EXPECT_FALSE(t.knows("金币:5\n没有这一行"));
}

}  // namespace
