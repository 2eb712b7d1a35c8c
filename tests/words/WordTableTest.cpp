// The word table against ICU: up to date with the game's texts, and read by the layout the
// way ICU cuts them; and the reading of string literals it is made from.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "WordTable.h"
#include "render/TextLayout.h"

using namespace qm;

namespace {

// The tests read the real source tree, whose path the build passes in as QM_SOURCE_DIR.
const std::filesystem::path kRoot = QM_SOURCE_DIR;

// Unlike the reader in WordTable.cpp this one doesn't throw: a table file that isn't there reads
// as empty, and the test below then lists every word as missing.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The separator goes in only once out has text, so 现有 and 游戏 with "/" give 现有/游戏.
std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : between) + p;
    return out;
}

// The whole text is compared first, so a change in the heading comment alone fails too, with both
// lists empty. The sets below serve only to name the words that differ.
TEST(WordTableTest, TheCommittedTableHoldsTheWordsOfEveryGameText) {
    const std::vector<std::string> words =
        words::tableWords(words::gameRuns(kRoot), words::gameTerms(kRoot));
    const std::string committed = readFile(kRoot / words::kTablePath);
    if (committed == words::tableText(words)) return;
    std::set<std::string> inFile;
    std::istringstream lines(committed);
    // A table line is a quote, the word, a quote and a comma, three bytes more than the word: the
    // line for 游戏 has 9 bytes, and substr(1, 6) gives the word back.
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 3 && line.front() == '"') inFile.insert(line.substr(1, line.size() - 3));
    std::vector<std::string> missing, stale;
    for (const std::string& w : words)
        if (!inFile.count(w)) missing.push_back(w);
    // binary_search needs words in ascending order, which tableWords ensures by returning the
    // contents of a set.
    for (const std::string& w : inFile)
        if (!std::binary_search(words.begin(), words.end(), w)) stale.push_back(w);
    ADD_FAILURE() << words::kTablePath << " is out of date; refresh it with\n  cmake --build "
                  << QM_BUILD_DIR << " --target words_table\nmissing: " << joined(missing, " ")
                  << "\nno longer used: " << joined(stale, " ");
}

// Longest match over the table gives ICU's own cut of every text the game has (the game's
// terms taken as words), so a line breaks where ICU finds a word boundary and nowhere else
// between Han characters.
TEST(WordTableTest, TheLayoutCutsEveryGameTextAsIcuDoes) {
    const std::vector<std::string> terms = words::gameTerms(kRoot);
    std::vector<std::string> differ;
    // Differences are collected rather than reported one by one, so a single failure shows each
    // run that is cut in two ways.
    for (const std::string& run : words::gameRuns(kRoot)) {
        std::vector<std::string> icu = words::cut(run, terms), ours = TextLayout::words(run);
        if (icu != ours) differ.push_back(joined(icu, "/") + " but " + joined(ours, "/"));
    }
    EXPECT_TRUE(differ.empty()) << "ICU cuts, the layout cuts:\n  " << joined(differ, "\n  ")
                                << "\na term in " << words::kTermsPath
                                << " settles which reading wins";
}

// The name becomes part of the test's name, so it must be unique in its suite and hold only
// letters, digits and underscores.
struct LiteralCase {
    const char* name;
    std::string source;
    std::vector<std::string> literals;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const LiteralCase& c, std::ostream* os) { *os << c.name; }
};

class LiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(LiteralTest, ReadsTheStringsACompilerWould) {
    EXPECT_EQ(words::stringLiterals(GetParam().source), GetParam().literals);
}

// The source in EscapesAreDecoded is a raw string, so the scanner itself meets the backslashes.
// There \x41 and \101 each become \x01 and not the letter A, and the x after them stays text.
INSTANTIATE_TEST_SUITE_P(
    Sources, LiteralTest,
    ::testing::Values(
        LiteralCase{"Plain", "l->text = \"升级金矿\";", {"升级金矿"}},
        LiteralCase{"EscapesAreDecoded",
                    R"(f("a\"b\\c\n游戏\u5E01", "\x41\101x");)",
                    {"a\"b\\c\n游戏币", "\x01\x01x"}},
        LiteralCase{"CommentsAreNotTexts",
                    "// \"注释\"\n/* \"也是\n注释\" */ g(\"文字\"); // 'x\n",
                    {"文字"}},
        LiteralCase{"NeighboursJoinAsTheCompilerJoinsThem",
                    "s = \"升级\" /* a */ \"金矿\"\n   \"了\"; t(\"x\", \"y\");",
                    {"升级金矿了", "x", "y"}},
        LiteralCase{
            "RawStrings", "a(R\"(花\"费)\"); b(u8R\"x(游)\"戏)x\");", {"花\"费", "游)\"戏"}},
        LiteralCase{"PrefixedStrings", "a(u8\"金币\", L\"宝箱\" \"里\");", {"金币", "宝箱里"}},
        LiteralCase{"CharactersAndDigitSeparatorsAreSkipped",
                    "c = '\"'; n = 1'000'000; d = 0x1'F; e = 1e+5; s = \"真\";",
                    {"真"}},
        LiteralCase{
            "AnApostropheInAnIdentifierLineIsNoLiteral", "#error can't\nf(\"好\");", {"好"}}),
    [](const ::testing::TestParamInfo<LiteralCase>& p) { return std::string(p.param.name); });

// An empty terms list leaves the whole run to ICU.
struct CutCase {
    const char* name;
    std::string run;
    std::vector<std::string> terms, words;
    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
};

class CutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTest, TermsAreWordsAndIcuCutsTheRest) {
    EXPECT_EQ(words::cut(GetParam().run, GetParam().terms), GetParam().words);
}

// TheLongestTermFirst lists the shorter term first on purpose: cut must sort 游戏币 (9 bytes) before
// 游戏 (6), or the run would start with 游戏. The expected words outside the terms rest on ICU's
// Chinese dictionary.
INSTANTIATE_TEST_SUITE_P(
    Runs, CutTest,
    ::testing::Values(
        CutCase{"IcuAlone", "现有游戏币", {}, {"现有", "游戏", "币"}},
        CutCase{"ATermJoinsIcusPieces", "现有游戏币", {"游戏币"}, {"现有", "游戏币"}},
        // ICU alone reads 科技/点到 ("touch on"): the term wins.
        CutCase{"ATermOutweighsIcusWord", "科技点到", {"科技点"}, {"科技点", "到"}},
        CutCase{"TheLongestTermFirst", "游戏币游戏", {"游戏", "游戏币"}, {"游戏币", "游戏"}}),
    [](const ::testing::TestParamInfo<CutCase>& p) { return std::string(p.param.name); });

// The comma, the digits, the newline and the full-width colon each end a run and are dropped,
// while 〇 counts as Han and stays in 当前〇.
TEST(WordTableTest, HanRunsEndAtEveryOtherCharacter) {
    EXPECT_EQ(words::hanRuns("升级血量,花费12游戏币\n当前〇：x"),
              (std::vector<std::string>{"升级血量", "花费", "游戏币", "当前〇"}));
}

}  // namespace
