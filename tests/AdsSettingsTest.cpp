/*
 * Checks how the advert registration is assembled from defaults, a settings file and environment
 * variables, and that refused values are reported without being shown. The first tests call
 * AdSettings directly with a made-up environment and temporary directories. The command line tests
 * then run the whole game, with the variables set in the test process, and read its JSON dumps. A
 * refused setting leaves the earlier value in place and adds one entry to the problems, so the
 * tests check both together.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ProcessUtil.h"
#include "app/AdSettings.h"

namespace qm::testing {
namespace {

// Made-up values of the accepted lengths, 64 and 18 characters. The tests search the output for
// their opening characters, so these should not resemble ordinary text.
const std::string kKey = "Ab12Cd34Ef56Gh78Ij90Kl12Mn34Op56Qr78St90Uv12Wx34Yz56Ab78Cd90Ef12";
const std::string kClient = "Zz9Yy8Xx7Ww6Vv5Uu4";

// The map is copied into the closure. Callers pass temporaries, and the returned pointers stay
// valid only as long as that copy lives.
AdSettings::Env envOf(const std::map<std::string, std::string>& vars) {
    return [vars](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// The temporary directory is empty, so a settings file of the user running the tests cannot
// influence the result.
TEST(AdSettings, WithoutAFileTheGamesOwnIdsAndNamesHold) {
    TempDir dir;
    AdSettings s = AdSettings::load(envOf({{"XDG_CONFIG_HOME", dir.path().string()}}));
    EXPECT_TRUE(s.problems.empty()) << joined(s.problems);
    EXPECT_EQ(s.game.mediaId, 1007662);
    EXPECT_EQ(s.game.mediaName, "Quellmark");
    EXPECT_EQ(s.game.rewardName, "Quellmark");
    EXPECT_EQ(s.game.mediaKey, "");
    EXPECT_EQ(s.sample.mediaId, 1000007);
    // XDG_CONFIG_HOME is used as it stands, while HOME gets .config added to it.
    EXPECT_EQ(AdSettings::path(envOf({{"XDG_CONFIG_HOME", "/c"}})), "/c/quellmark/ads.conf");
    EXPECT_EQ(AdSettings::path(envOf({{"HOME", "/h"}})), "/h/.config/quellmark/ads.conf");
}

TEST(AdSettings, TheFileSetsValuesAndTheEnvironmentOverridesThem) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "quellmark");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before load reads it. The lines vary on purpose: with and without blanks around the equals
    // sign, a whole-line comment and one after a value.
    std::ofstream(dir.path() / "quellmark" / "ads.conf") << "# the game's registration\n"
                                                         << "media_id = 42\n"
                                                         << "media_name = Tanks  # a comment\n"
                                                         << "media_key=" << kKey << "\n"
                                                         << "channel = mine\n"
                                                         << "client_id = " << kClient << "\n"
                                                         << "sample_reward_name = gem\n";
    AdSettings s = AdSettings::load(envOf({{"XDG_CONFIG_HOME", dir.path().string()},
                                           {"QUELLMARK_AD_MEDIA_ID", "77"},
                                           {"QUELLMARK_AD_CHANNEL", "env"}}));
    EXPECT_TRUE(s.problems.empty()) << joined(s.problems);
    // The variable wins over the 42 in the file, and the channel likewise becomes "env". Settings
    // without a variable keep what the file gave them.
    EXPECT_EQ(s.game.mediaId, 77);
    EXPECT_EQ(s.game.mediaName, "Tanks");
    EXPECT_EQ(s.game.mediaKey, kKey);
    EXPECT_EQ(s.game.channel, "env");
    EXPECT_EQ(s.game.clientId, kClient);
    EXPECT_EQ(s.sample.rewardName, "gem");
}

struct BadLine {
    const char* line;
    const char* problem;
};

class AdSettingsBadLines : public ::testing::TestWithParam<BadLine> {};

// The good first line shows that a bad one does not undo what was read before it, and makes the
// expected line number 2 rather than 1.
TEST_P(AdSettingsBadLines, AreReportedByLineWithoutTheirValueAndTheDefaultKept) {
    std::istringstream in(std::string("media_name = Kept\n") + GetParam().line + "\n");
    AdSettings s = AdSettings::defaults();
    s.read(in, "ads.conf");
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_EQ(s.problems[0], std::string("ads.conf line 2: ") + GetParam().problem);
    EXPECT_EQ(s.game.mediaName, "Kept");
    EXPECT_EQ(s.game.mediaId, 1007662);
    EXPECT_EQ(s.game.mediaKey, "");
    EXPECT_EQ(s.game.clientId, "");
    // What was written never comes back in the report.
    std::string value = GetParam().line;
    // Takes what follows the equals sign, or the whole line when there is none, since then all of
    // it might be a misplaced value.
    value = value.substr(value.find('=') == std::string::npos ? 0 : value.find('=') + 1);
    // Very short values are passed over: " -5" is only three characters, and "channel =" leaves
    // nothing, on which substr(1) would throw. For the others substr(1) drops the first character,
    // normally the blank after the equals sign.
    if (value.size() > 3) {
        EXPECT_EQ(s.problems[0].find(value.substr(1)), std::string::npos);
    }
}

// The cases cover a word for a number, a negative number, wrong lengths, a forbidden character, an
// unknown name, a line without an equals sign, an empty value and control characters. The vertical
// tab sits in the middle of its value, where trimming blanks at the ends would not remove it.
INSTANTIATE_TEST_SUITE_P(
    Lines, AdSettingsBadLines,
    ::testing::Values(
        BadLine{"media_id = twelve", "media_id expects a positive whole number"},
        BadLine{"media_id = -5", "media_id expects a positive whole number"},
        BadLine{"media_key = Ab12Cd34Ef56Gh78", "media_key must be 64 letters and digits"},
        BadLine{"media_key = Ab12Cd34Ef56Gh78Ij90Kl12Mn34Op56Qr78St90Uv12Wx34Yz56Ab78Cd9!",
                "media_key must be 64 letters and digits"},
        BadLine{"client_id = Zz9Yy8Xx7Ww6Vv5Uu", "client_id must be 18 letters and digits"},
        BadLine{"secret_thing = Zz9Yy8Xx7Ww6", "unknown setting \"secret_thing\""},
        BadLine{"Zz9Yy8Xx7Ww6Vv5Uu4Tt", "expects NAME = VALUE"},
        BadLine{"channel =",
                "channel expects a text of 1 to 64 characters, none of them a "
                "control character"},
        BadLine{"channel = a\x1b[31mred",
                "channel expects a text of 1 to 64 characters, none of "
                "them a control character"},
        BadLine{"media_name = two\vlines",
                "media_name expects a text of 1 to 64 characters, none "
                "of them a control character"}));

// A runaway line is quoted by a short excerpt only.
TEST(AdSettings, AHugeUnknownNameIsQuotedShort) {
    std::istringstream in(std::string(50000, 'x') + " = 1\n");
    AdSettings s = AdSettings::defaults();
    s.read(in, "ads.conf");
    ASSERT_EQ(s.problems.size(), 1u);
    // Of the 50000 characters, 40 are quoted, followed by three dots.
    EXPECT_EQ(s.problems[0],
              "ads.conf line 1: unknown setting \"" + std::string(40, 'x') + "...\"");
}

// A device or a FIFO where the file should be must neither fill the memory nor hold the
// start; a file past the size limit is not read either. The defaults hold, and it is said.
TEST(AdSettings, WhatIsNoSettingsFileIsNotRead) {
    // Each case supplies a way to create something at the settings path and a phrase the problem
    // must contain. The directory is made first, because none of the makers creates it.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"zero",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"huge",
         [](const std::filesystem::path& p) {
             // The padding alone is as large as the limit, so the first line pushes the file past
             // it. That line is a valid setting, so the default id checked below proves that the
             // beginning was not used either.
             std::ofstream(p) << "media_id = 42\n" << std::string(AdSettings::kMostBytes, '#');
         },
         "larger than 64 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "quellmark");
        c.make(dir.path() / "quellmark" / "ads.conf");
        AdSettings s = AdSettings::load(envOf({{"XDG_CONFIG_HOME", dir.path().string()}}));
        ASSERT_EQ(s.problems.size(), 1u) << joined(s.problems);
        EXPECT_NE(s.problems[0].find(c.why), std::string::npos) << s.problems[0];
        EXPECT_EQ(s.game.mediaId, 1007662);
    }
}

// The text rule for the file holds for variables too. The problem begins with the variable's name,
// there being no file or line to point to.
TEST(AdSettings, AControlCharacterFromTheEnvironmentIsRefusedToo) {
    AdSettings s = AdSettings::defaults();
    s.readEnvironment(envOf({{"QUELLMARK_AD_CHANNEL", "line\nbreak"}}));
    EXPECT_EQ(s.problems, std::vector<std::string>{"QUELLMARK_AD_CHANNEL expects a text of 1 to 64 "
                                                   "characters, none of them a control character"});
    EXPECT_EQ(s.game.channel, "local");
}

// One refused variable does not stop the rest from being read: the client id set alongside it is
// still taken.
TEST(AdSettings, ABadEnvironmentValueIsNamedButNotRepeated) {
    AdSettings s = AdSettings::defaults();
    s.readEnvironment(envOf(
        {{"QUELLMARK_AD_MEDIA_KEY", "short0key0value"}, {"QUELLMARK_AD_CLIENT_ID", kClient}}));
    EXPECT_EQ(s.problems,
              std::vector<std::string>{"QUELLMARK_AD_MEDIA_KEY must be 64 letters and digits"});
    EXPECT_EQ(s.game.mediaKey, "");
    EXPECT_EQ(s.game.clientId, kClient);
}

// The whole game from the command line: settings from the environment and a file, and the
// recorded advert scenario, whose dumps show what the player earned.
class AdsCommandLine : public ::testing::Test {
  protected:
    TempDir dir;
    // Stays empty when the variable was not set, which TearDown takes as the sign to remove it
    // rather than restore it.
    std::string configHome;  // the test process's own, put back afterwards
    void SetUp() override {
        if (const char* was = std::getenv("XDG_CONFIG_HOME")) configHome = was;
        // These change the test process's own environment, from which the game started by runGame
        // takes them. That is why TearDown has to undo each one.
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        setenv("QUELLMARK_AD_MEDIA_KEY", kKey.c_str(), 1);
        setenv("QUELLMARK_AD_CLIENT_ID", kClient.c_str(), 1);
    }
    void TearDown() override {
        if (configHome.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        unsetenv("QUELLMARK_AD_MEDIA_KEY");
        unsetenv("QUELLMARK_AD_CLIENT_ID");
    }
    // Treats each output line as one JSON document. Anything else printed there makes the parse
    // throw, so the tests also require that standard output carries dumps alone.
    static std::vector<nlohmann::json> dumps(const std::string& out) {
        std::vector<nlohmann::json> all;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) all.push_back(nlohmann::json::parse(line));
        return all;
    }
};

TEST_F(AdsCommandLine, WatchingAdvertsPaysWhatTheButtonsPromise) {
    std::string script = std::string(QM_TEST_SCRIPTS) + "/../scenarios/ads-rewards.qms";
    Ran r = runGame("--store :memory: --script '" + script + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<nlohmann::json> d = dumps(r.out);
    // The checks below index the dumps by position, so a wrong count must end the test here.
    ASSERT_EQ(d.size(), 4u);
    // The button marks and plays; the advert is up.
    EXPECT_EQ(d[0]["shown"], nlohmann::json::array({"adScreen"}));
    EXPECT_EQ(d[0]["store"].count("shuangbeijinbitime"), 0u);
    // Watched to the end: 1800 s, stored at once.
    EXPECT_EQ(d[1]["store"]["shuangbeijinbitime"], 1800.0);
    // A skipped video pays nothing more.
    EXPECT_EQ(d[2]["shown"], nlohmann::json::array());
    // The running timer has dropped below 1800 by now, while the store still holds the amount
    // written when the reward was paid. A second payment would have raised one or the other.
    EXPECT_LT(d[2]["fields"]["shuangbeijinbitime"].get<double>(), 1800.0);
    EXPECT_EQ(d[2]["store"]["shuangbeijinbitime"], 1800.0);
    // Two select-all videos: three free uses, not six.
    EXPECT_EQ(d[3]["labels"]["mianfeiquanxuantxt"], "免费全选\n剩余3次");
    // Searching for just the opening characters also catches a value that was printed cut short.
    EXPECT_EQ(r.out.find(kKey.substr(0, 12)), std::string::npos);
    EXPECT_EQ(r.err.find(kKey.substr(0, 12)), std::string::npos);
    EXPECT_EQ(r.out.find(kClient.substr(0, 8)), std::string::npos);
}

TEST_F(AdsCommandLine, ABadSettingsFileIsReportedAndTheGamePlaysOn) {
    std::filesystem::create_directories(dir.path() / "quellmark");
    // The added letter makes the id 19 characters long, one more than allowed. The file is
    // reported even though the environment supplies a valid client id as well.
    std::ofstream(dir.path() / "quellmark" / "ads.conf") << "client_id = " << kClient << "X\n";
    Ran r = runGame("--store :memory: --ads-test --script -",
                    "store-int quedingkaishi 1\nstore-int wuqixuanze 1\nstore-int nandu "
                    "1\nstore-int fujixuanze 1\nload\nframes 60\npress adsTestOpen\ndump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("ads.conf line 1: client_id must be 18 letters and digits"),
              std::string::npos)
        << r.err;
    // The refused id and the valid one from the environment begin with the same eight characters,
    // so this one search covers both.
    EXPECT_EQ(r.err.find(kClient.substr(0, 8)), std::string::npos);
    std::vector<nlohmann::json> d = dumps(r.out);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["shown"].dump().find("adsTestPanel") != std::string::npos, true);
    EXPECT_EQ(r.out.find(kKey.substr(0, 12)), std::string::npos);
}

}  // namespace
}  // namespace qm::testing
