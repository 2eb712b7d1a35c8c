// Where the game keeps the player's files: the XDG base directories, folders only the player
// may enter, and the settings moved from where older versions kept them.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "ProcessUtil.h"
#include "front/Settings.h"
#include "platform/Xdg.h"
#include "platform/native/SqliteStore.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

xdg::Env envOf(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

struct XdgCase {
    const char* name;
    std::optional<std::string> value;  // of each XDG_*_HOME; unset when empty
    std::string data, config, state;
};
void PrintTo(const XdgCase& c, std::ostream* os) {
    *os << c.name;
}
class XdgFolders : public ::testing::TestWithParam<XdgCase> {};

TEST_P(XdgFolders, AbsolutePathsAreTakenAndAnythingElseFallsBackToTheHome) {
    const XdgCase& c = GetParam();
    std::map<std::string, std::string> vars{{"HOME", "/home/p"}};
    if (c.value)
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            vars[name] = *c.value;
    const xdg::Env env = envOf(vars);
    EXPECT_EQ(xdg::dataHome(env), c.data);
    EXPECT_EQ(xdg::configHome(env), c.config);
    EXPECT_EQ(xdg::stateHome(env), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XdgFolders,
    ::testing::Values(XdgCase{"unset", std::nullopt, "/home/p/.local/share", "/home/p/.config",
                              "/home/p/.local/state"},
                      XdgCase{"absolute", "/x", "/x", "/x", "/x"},
                      XdgCase{"trailingSlashes", "/x/y//", "/x/y", "/x/y", "/x/y"},
                      XdgCase{"empty", "", "/home/p/.local/share", "/home/p/.config",
                              "/home/p/.local/state"},
                      // A relative path would follow the working folder around: ignored.
                      XdgCase{"relative", "saves", "/home/p/.local/share", "/home/p/.config",
                              "/home/p/.local/state"},
                      XdgCase{"dotRelative", "./x", "/home/p/.local/share", "/home/p/.config",
                              "/home/p/.local/state"}),
    [](const ::testing::TestParamInfo<XdgCase>& i) { return std::string(i.param.name); });

TEST(XdgFolders, TheSaveTheSettingsAndTheAdSettingsFollowTheVariables) {
    // The process's own variables, as the test home set them.
    EXPECT_EQ(SqliteStore::defaultPath(),
              std::string(std::getenv("XDG_DATA_HOME")) + "/quellmark/prefs.sqlite3");
    EXPECT_EQ(xdg::configHome(), std::getenv("XDG_CONFIG_HOME"));
    EXPECT_EQ(xdg::stateHome(), std::getenv("XDG_STATE_HOME"));
}

TEST(PrivateFolders, MissingFoldersAreMadeForThePlayerAloneAndOthersAreLeftAlone) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    const fs::path deep = dir.path() / "a" / "b" / "c";
    ASSERT_EQ(xdg::makePrivateFolders(deep.string()), "");
    for (const fs::path& made : {dir.path() / "a", dir.path() / "a" / "b", deep})
        EXPECT_EQ(modeOf(made), 0700u) << made;
    EXPECT_EQ(modeOf(dir.path()), 0755u);
    // Again: nothing to do.
    EXPECT_EQ(xdg::makePrivateFolders(deep.string()), "");

    std::ofstream(dir.file("file")) << "x";
    const std::string why = xdg::makePrivateFolders(dir.file("file") + "/inside");
    EXPECT_NE(why.find(dir.file("file")), std::string::npos) << why;
}

TEST(PrivateFolders, TheSavesFolderIsMadeForThePlayerAlone) {
    TempDir dir;
    const fs::path folder = dir.path() / "saves" / "mine";
    {
        SqliteStore::OpenResult opened = SqliteStore::open((folder / "prefs.sqlite3").string());
        ASSERT_TRUE(opened.store) << opened.error;
    }
    EXPECT_EQ(modeOf(dir.path() / "saves"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
}

// ---- The settings file, brought from beside the save to the config folder ----

struct MoveCase {
    const char* name;
    std::optional<std::string> old, current;  // the files' texts before; none when unset
    bool blocked;                             // the config folder cannot be made
    bool moved;
    bool usesOld;  // the old file stays the one in use
};
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}
class SettingsMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(SettingsMove, NothingIsLostWhateverIsThere) {
    const MoveCase& c = GetParam();
    TempDir dir;
    const fs::path old = dir.path() / "data" / "quellmark" / "settings.ini";
    const fs::path config = dir.path() / "config";
    const fs::path current = config / "quellmark" / "settings.ini";
    fs::create_directories(old.parent_path());
    if (c.old) std::ofstream(old, std::ios::binary) << *c.old;
    if (c.current) {
        fs::create_directories(current.parent_path());
        std::ofstream(current, std::ios::binary) << *c.current;
    }
    if (c.blocked) std::ofstream(config) << "a file where the folder would go";

    Settings::Moved m = Settings::moveIn(old.string(), current.string());
    EXPECT_EQ(m.moved, c.moved);
    EXPECT_EQ(m.path, c.usesOld ? old.string() : current.string());
    EXPECT_EQ(m.problem.empty(), !c.blocked) << m.problem;
    if (c.moved) {
        EXPECT_FALSE(fs::exists(old));
        EXPECT_EQ(readFile(current), *c.old);
        EXPECT_EQ(modeOf(config), 0700u);
        EXPECT_EQ(modeOf(config / "quellmark"), 0700u);
        EXPECT_FALSE(fs::exists(current.string() + ".tmp"));
    } else {
        if (c.old) {
            EXPECT_EQ(readFile(old), *c.old);
        }
        if (c.current) {
            EXPECT_EQ(readFile(current), *c.current);
        }
        if (!c.current && !c.blocked) {
            EXPECT_FALSE(fs::exists(config));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsMove,
    ::testing::Values(MoveCase{"onlyTheOldOne", "# mine\nvolume=7\nsound=off\n", std::nullopt,
                               false, true, false},
                      // The new place has its own already: it wins, the old one is left as it is.
                      MoveCase{"both", "sound=off\n", "sound=on\n", false, false, false},
                      MoveCase{"none", std::nullopt, std::nullopt, false, false, false},
                      MoveCase{"onlyTheNewOne", std::nullopt, "sound=off\n", false, false, false},
                      // Nowhere to move it to: the old file stays in use, and the player is told.
                      MoveCase{"configFolderBlocked", "sound=off\n", std::nullopt, true, false,
                               true}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

TEST(SettingsMove, SavingMakesAMissingConfigFolderForThePlayerAlone) {
    TempDir dir;
    const fs::path file = dir.path() / "config" / "quellmark" / "settings.ini";
    Settings s(file.string());
    ASSERT_EQ(s.load(), "");
    s.setSoundOn(false);
    ASSERT_EQ(s.save(), "");
    EXPECT_EQ(readFile(file).rfind("sound=off\n", 0), 0u) << readFile(file);
    EXPECT_EQ(modeOf(dir.path() / "config"), 0700u);
}

// The game itself, started with the settings where older versions kept them: they move on
// the first start and the window plays with them.
TEST(SettingsMove, TheFirstStartOfTheWindowMovesTheOldSettings) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    const fs::path config = dir.path() / "config";
    fs::create_directories(data / "quellmark");
    const std::string text = "# kept by hand\nvolume=7\nsound=off\n";
    std::ofstream(data / "quellmark" / "settings.ini", std::ios::binary) << text;
    // A display that draws nowhere (asked for by name), no sound; stopped after a moment.
    Ran r = runGame("--store '" + dir.file("save.sqlite3") + "' --size 180x320 --verbose", "",
                    "XDG_DATA_HOME='" + data.string() + "' XDG_CONFIG_HOME='" + config.string() +
                        "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s TERM 3");
    EXPECT_NE(
        r.err.find("the settings moved to " + (config / "quellmark" / "settings.ini").string()),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(data / "quellmark" / "settings.ini"));
    EXPECT_EQ(readFile(config / "quellmark" / "settings.ini"), text);
    EXPECT_EQ(modeOf(config), 0700u);
    EXPECT_EQ(modeOf(config / "quellmark"), 0700u);
}

}  // namespace
}  // namespace qm::testing
