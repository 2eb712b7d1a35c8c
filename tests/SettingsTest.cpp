// The player's settings file beside the save: every setting kept, lines it does not know left
// as they are, and a file that does not read moved aside whole while the defaults take over.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessUtil.h"
#include "front/Settings.h"

using namespace qm;
using namespace qm::testing;

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> damagedCopies(const TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("settings.ini.damaged-", 0) == 0)
            out.push_back(e.path().string());
    return out;
}

void expectDefaults(const Settings& s) {
    EXPECT_TRUE(s.soundOn());
    EXPECT_EQ(s.language(), "zh");
    EXPECT_EQ(s.notation(), Notation::Full);
    EXPECT_EQ(s.textSize(), TextSize::Normal);
    EXPECT_EQ(s.musicVolume(), Settings::kDefaultMusic);
    EXPECT_EQ(s.effectsVolume(), 100);
    EXPECT_FALSE(s.colourSafe());
}

TEST(SettingsTest, TheFileSitsBesideTheSave) {
    EXPECT_EQ(Settings::pathBeside("/home/p/.local/share/quellmark/prefs.sqlite3"),
              "/home/p/.local/share/quellmark/settings.ini");
    EXPECT_EQ(Settings::pathBeside("save.db"), "settings.ini");
    EXPECT_EQ(Settings::pathBeside(":memory:"), "");
}

TEST(SettingsTest, EverySettingIsKeptAndLinesItDoesNotKnowStay) {
    TempDir dir;
    std::string path = dir.file("settings.ini");
    std::ofstream(path) << "# mine\nvolume=7\nsound=on\n";
    Settings s(path);
    ASSERT_EQ(s.load(), "");
    expectDefaults(s);
    s.setSoundOn(false);
    s.setLanguage("en");
    s.setNotation(Notation::Scientific);
    s.setTextSize(TextSize::Larger);
    s.setMusicVolume(130);  // held to 100
    s.setEffectsVolume(30);
    s.setColourSafe(true);
    ASSERT_EQ(s.save(), "");
    EXPECT_EQ(slurp(path),
              "# mine\nvolume=7\nsound=off\nlanguage=en\nnotation=scientific\n"
              "text-size=larger\nmusic=100\neffects=30\ncolour-safe=on\n");

    Settings again(path);
    ASSERT_EQ(again.load(), "");
    EXPECT_FALSE(again.soundOn());
    EXPECT_EQ(again.language(), "en");
    EXPECT_EQ(again.notation(), Notation::Scientific);
    EXPECT_EQ(again.textSize(), TextSize::Larger);
    EXPECT_EQ(again.musicVolume(), 100);
    EXPECT_EQ(again.effectsVolume(), 30);
    EXPECT_TRUE(again.colourSafe());
    EXPECT_EQ(again.keptAside(), "");

    Settings fresh(dir.file("none.ini"));
    EXPECT_EQ(fresh.load(), "");
    expectDefaults(fresh);
}

struct Damaged {
    const char* name;
    std::string text;
    const char* says;  // what the message says is wrong
};

void PrintTo(const Damaged& d, std::ostream* os) {
    *os << d.name;
}

class DamagedSettingsTest : public ::testing::TestWithParam<Damaged> {};

// The message names the file, the line and what is wrong; the file is kept aside byte for
// byte; the defaults hold and are written anew, so the next start reads them cleanly.
TEST_P(DamagedSettingsTest, IsKeptAsideAndTheDefaultsTakeOver) {
    const Damaged& d = GetParam();
    TempDir dir;
    std::string path = dir.file("settings.ini");
    std::ofstream(path, std::ios::binary) << d.text;
    Settings s(path);
    std::string message = s.load();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("line 2"), std::string::npos) << message;
    EXPECT_NE(message.find(d.says), std::string::npos) << message;
    expectDefaults(s);
    std::vector<std::string> aside = damagedCopies(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0], s.keptAside());
    EXPECT_NE(message.find(aside[0]), std::string::npos) << message;
    EXPECT_EQ(slurp(aside[0]), d.text);

    Settings next(path);
    EXPECT_EQ(next.load(), "");
    expectDefaults(next);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettingsTest,
    ::testing::Values(
        Damaged{"Sound", "effects=20\nsound=loud\n", "sound is \"on\" or \"off\", not \"loud\""},
        Damaged{"Language", "sound=on\nlanguage=fr\n", "language is \"zh\" or \"en\""},
        Damaged{"Notation", "sound=on\nnotation=roman\n", "\"full\", \"short\" or \"scientific\""},
        Damaged{"TextSize", "sound=on\ntext-size=huge\n", "\"normal\", \"large\" or \"larger\""},
        Damaged{"VolumeTooLoud", "sound=on\nmusic=101\n", "a percentage from 0 to 100"},
        Damaged{"VolumeNotANumber", "sound=on\neffects=-5\n", "a percentage from 0 to 100"},
        Damaged{"ColourSafe", "sound=on\ncolour-safe=yes\n", "\"on\" or \"off\""},
        Damaged{"NotKeyValue", "sound=on\njust some words\n", "is not key=value"},
        Damaged{"NotText", std::string("sound=on\n\x01\x02\xff\xfe\0zz\n", 17),
                "this is not text"}),
    [](const ::testing::TestParamInfo<Damaged>& p) { return std::string(p.param.name); });

// Kept aside twice in the same second, neither copy is lost.
TEST(SettingsTest, TwoDamagedFilesInASecondAreBothKept) {
    TempDir dir;
    std::string path = dir.file("settings.ini");
    for (const char* text : {"sound=x\n", "sound=y\n"}) {
        std::ofstream(path) << text;
        Settings s(path);
        EXPECT_NE(s.load(), "");
    }
    std::vector<std::string> aside = damagedCopies(dir);
    ASSERT_EQ(aside.size(), 2u);
    std::string both = slurp(aside[0]) + slurp(aside[1]);
    EXPECT_NE(both.find("sound=x"), std::string::npos);
    EXPECT_NE(both.find("sound=y"), std::string::npos);
}

// A damaged file that cannot be moved aside (here its damaged name would be too long for the
// file system) is left as it is and never written over.
TEST(SettingsTest, ADamagedFileThatCannotMoveIsNeverWrittenOver) {
    TempDir dir;
    std::string path = dir.file(std::string(240, 's') + ".ini");
    std::ofstream(path) << "volume=7\nsound=loud\n";
    Settings s(path);
    std::string message = s.load();
    EXPECT_NE(message.find("left as it is"), std::string::npos) << message;
    expectDefaults(s);
    s.setSoundOn(false);
    EXPECT_NE(s.save(), "");
    EXPECT_EQ(slurp(path), "volume=7\nsound=loud\n");
}

// A FIFO in the file's place would hold the start for ever, a device or a huge file fill the
// memory: neither is read, neither is moved aside, and neither is written over.
TEST(SettingsTest, WhatIsNoSettingsFileIsNotReadAndLeftAsItIs) {
    TempDir dir;
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.file("huge.ini");
    std::ofstream(huge) << std::string(Settings::kMostBytes + 1, '#');
    for (const auto& [path, why] : {std::pair<std::string, std::string>{fifo, "not a regular file"},
                                    {huge, "larger than 64 KB"}}) {
        SCOPED_TRACE(path);
        Settings s(path);
        std::string error = s.load();
        EXPECT_NE(error.find(why), std::string::npos) << error;
        EXPECT_TRUE(s.keptAside().empty());
        expectDefaults(s);
        EXPECT_NE(s.save(), "");
    }
    struct stat st;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(fs::file_size(huge), static_cast<uintmax_t>(Settings::kMostBytes + 1));
    EXPECT_TRUE(damagedCopies(dir).empty());
}

}  // namespace
