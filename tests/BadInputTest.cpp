// Input the game must refuse with a clear, short error instead of running nothing or running
// for ever: out-of-range seconds and frame counts, folders given as scripts, runaway lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ProcessUtil.h"

namespace qm {
namespace {

using qm::testing::runGame;

struct BadInput {
    const char* name;
    std::string args;
    std::string script;  // on stdin when not empty
    std::string says;    // the error holds this
};

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, IsRefusedWithExitCodeTwoAndAShortMessage) {
    const BadInput& c = GetParam();
    auto r = runGame("--store :memory: " + c.args, c.script);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // One line, and never the whole of a long input.
    EXPECT_LT(r.err.size(), 300u) << r.err.substr(0, 300);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err.substr(0, 300);
}

const std::string kLongLine(10 * 1024 * 1024, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadInput{"RunPastTheFrameCount", "--script -", "load\nrun 1e18\n", "0 to 1e17"},
        BadInput{"RunFarPastTheFrameCount", "--script -", "load\nrun 1e30\n", "0 to 1e17"},
        BadInput{"RunNotANumber", "--script -", "run nan\n", "run expects seconds"},
        BadInput{"SecondsNan", "--headless --seconds nan", "", "0 to 1e17"},
        BadInput{"SecondsHuge", "--headless --seconds 1e300", "", "0 to 1e17"},
        BadInput{"SecondsNegative", "--headless --seconds -1", "", "--seconds"},
        BadInput{"ScreenshotSecondsInfinite", "--screenshot x.png --seconds inf", "", "0 to 1e17"},
        BadInput{"ScriptIsAFolder", "--script /", "", "it is a folder"},
        BadInput{"ScriptIsMissing", "--script /nonexistent/quellmark.qms", "", "cannot read"},
        BadInput{"SeedNegative", "--script -", "seed -1\n", "0 to 4294967295"},
        BadInput{"SeedPastThirtyTwoBits", "--script -", "seed 4294967296\n", "0 to 4294967295"},
        BadInput{"FramesNegative", "--script -", "frames -3\n", "frames expects"},
        BadInput{"RunawayUnknownLine", "--script -", kLongLine + "\n", "unknown command"},
        BadInput{"RunawayArgument", "--script -", "store-int k " + kLongLine + "\n",
                 "store-int expects"},
        BadInput{"NulInsideAWord", "--script -", std::string("load\nstore-int gu\0anka 5\n", 25),
                 "stdin:2: the line holds a NUL byte"}),
    [](const ::testing::TestParamInfo<BadInput>& c) { return std::string(c.param.name); });

// The script's seed takes what --seed takes: the same run from the same number.
TEST(SeedRange, AScriptSeedAboveTwoToTheThirtyOneMatchesTheFlag) {
    auto byScript = runGame("--store :memory: --script -", "seed 3000000000\nload\nrun 3\ndump\n");
    auto byFlag = runGame("--store :memory: --seed 3000000000 --script -", "load\nrun 3\ndump\n");
    ASSERT_EQ(byScript.code, 0) << byScript.err;
    ASSERT_EQ(byFlag.code, 0) << byFlag.err;
    EXPECT_EQ(byScript.out, byFlag.out);
}

}  // namespace
}  // namespace qm
