/*
 * Runs the game's binary as a separate process with one command line after another, and checks its
 * exit code, its output, its error text and the save it leaves behind. Most cases go through
 * runGame and read the state back from the JSON line a dump prints on stdout; the two that stop
 * the game with a signal fork and exec it themselves, to have its process id. A save has one
 * holder at a time, so a store opened here must be closed before the game starts on the same path,
 * and the game must have ended before the store is opened again.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "ProcessUtil.h"
#include "platform/native/SqliteStore.h"

using namespace qm;
using namespace qm::testing;
using nlohmann::json;

namespace {

// A save file holding these keys, written and closed as a finished game leaves it.
void seedSave(const std::string& path, const std::map<std::string, int32_t>& ints) {
    // The store closes when this function returns, and that matters: a game started while it was
    // open would be refused with "in use".
    SqliteStore::OpenResult seed = SqliteStore::open(path);
    ASSERT_TRUE(seed.store) << seed.error;
    for (const auto& [key, value] : ints) seed.store->setInt(key, value);
    seed.store->flush();
}

// The same keys as the opening lines of a script, before its first load.
std::string seedScript(const std::map<std::string, int32_t>& ints) {
    // {{"nandu", 1}, {"guanka", 9}} becomes "store-int guanka 9\nstore-int nandu 1\n": the map
    // puts the keys in alphabetical order, whatever order the caller wrote them in.
    std::string lines;
    for (const auto& [key, value] : ints)
        lines += "store-int " + key + " " + std::to_string(value) + "\n";
    return lines;
}

// The last line that is not empty, parsed, so earlier output does not matter. With no such line
// the parse throws, and the test fails there.
json lastJson(const std::string& out) {
    std::string line, last;
    std::istringstream in(out);
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return json::parse(last);
}

// The words of a text that start with the prefix and go on in letters, digits, '-' and '_'.
std::set<std::string> wordsFrom(const std::string& text, const std::string& prefix) {
    std::set<std::string> out;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        // A match in the middle of a longer word is not a start. The cast is needed because
        // isalnum is undefined for a negative char, which a byte of UTF-8 text can be.
        if (at > 0 &&
            (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
            continue;
        size_t end = at + prefix.size();
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                     text[end] == '-' || text[end] == '_'))
            ++end;
        // The prefix on its own is no word: "--seconds 5" gives "--seconds", while a lone "--"
        // followed by a space gives nothing.
        if (end > at + prefix.size()) out.insert(text.substr(at, end - at));
    }
    return out;
}

// The manual page as text: roff's escaped hyphens read as hyphens.
std::string manualPage() {
    std::string page = readFile(std::string(QM_SOURCE_DIR) + "/data/quellmark.6");
    // Erases the backslash alone, so "\-\-store" becomes "--store" and can be matched against the
    // flags of --help. The search goes on from the same place, where the hyphen now stands.
    for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    return page;
}

// Every variable the game's sources read by name.
std::set<std::string> variablesRead() {
    // The prefixes begin with the opening quote, so a name counts where it starts a string literal
    // and not where a comment mentions it; substr(1) then drops the quote. The directories are not
    // searched recursively, which is why platform/native is listed beside platform: a new source
    // directory has to be added here.
    std::set<std::string> names;
    for (const char* dir : {"app", "front", "platform", "platform/native", "render", "run"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(QM_SOURCE_DIR) + "/" + dir))
            if (entry.is_regular_file())
                for (const char* prefix : {"\"QUELLMARK_", "\"XDG_"})
                    for (const std::string& w : wordsFrom(readFile(entry.path()), prefix))
                        names.insert(w.substr(1));
    return names;
}

TEST(CommandLineTest, HelpAndTheManualPageNameEveryFlagVariableAndExitCode) {
    Ran help = runGame("--help");
    ASSERT_EQ(help.code, 0) << help.err;
    const std::string page = manualPage();
    const std::set<std::string> flags = wordsFrom(help.out, "--");
    // The fixed list keeps the comparison below from passing on nothing: if the scan found no
    // flags in either text, two empty sets would still be equal.
    for (const char* flag :
         {"--store", "--headless", "--seconds", "--seed", "--script", "--screenshot", "--autoplay",
          "--verbose", "--log", "--version", "--export-save", "--import-save", "--layout"})
        EXPECT_EQ(flags.count(flag), 1u) << flag;
    // The page documents exactly the flags there are.
    EXPECT_EQ(wordsFrom(page, "--"), flags);
    // The same guard for the variables: the names listed must turn up in the sources, or the loop
    // after them could run over an empty set and check nothing.
    const std::set<std::string> variables = variablesRead();
    for (const char* v : {"QUELLMARK_FONT", "QUELLMARK_AD_MEDIA_KEY", "XDG_DATA_HOME",
                          "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        EXPECT_EQ(variables.count(v), 1u) << v;
    for (const std::string& v : variables) {
        EXPECT_NE(help.out.find(v), std::string::npos) << v << " is not in --help";
        EXPECT_NE(page.find(v), std::string::npos) << v << " is not in the manual page";
    }
    for (const char* file : {"prefs.sqlite3", "settings.ini", "ads.conf", "crash.log"}) {
        EXPECT_NE(help.out.find(file), std::string::npos) << file;
        EXPECT_NE(page.find(file), std::string::npos) << file;
    }
    for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  128+N "})
        EXPECT_NE(help.out.find(code), std::string::npos) << code;
    // The codes as roff source: .B sets its words in bold, .BI alternates bold and italic, so 128+
    // is bold and N italic.
    for (const char* code : {"\n.B 0\n", "\n.B 1\n", "\n.B 2\n", "\n.BI 128+ N\n"})
        EXPECT_NE(page.find(code), std::string::npos) << code;
    EXPECT_NE(page.find("\"Quellmark " QM_VERSION "\""), std::string::npos)
        << "the page's heading names another version";
}

TEST(CommandLineTest, VersionNamesTheCommitAndTheBuildDay) {
    Ran version = runGame("--version");
    EXPECT_EQ(version.code, 0);
    const std::string head = "quellmark " QM_VERSION " (commit ";
    // rfind with position 0 looks only at the start, so this asks whether the output begins with
    // the head.
    ASSERT_EQ(version.out.rfind(head, 0), 0u) << version.out;
    const std::string rest = version.out.substr(head.size());
    const size_t comma = rest.find(", built ");
    ASSERT_NE(comma, std::string::npos) << version.out;
    const std::string commit = rest.substr(0, comma);
    // Either the word "unknown" or exactly twelve lowercase hex digits; a shorter or longer hash
    // fails.
    EXPECT_TRUE(
        commit == "unknown" ||
        (commit.size() == 12 && commit.find_first_not_of("0123456789abcdef") == std::string::npos))
        << commit;
    // Skips the eight characters of ", built ". What is left is ten characters of date, then ")"
    // and the newline, twelve in all; that size is asserted before the fixed positions are read.
    const std::string day = rest.substr(comma + 8);
    // YYYY-MM-DD)
    ASSERT_EQ(day.size(), 12u) << day;
    EXPECT_EQ(day.substr(10), ")\n");
    EXPECT_EQ(day[4], '-');
    EXPECT_EQ(day[7], '-');
}

// A command line and a piece of text its error message must contain.
struct BadCase {
    std::string args, mentions;
};
class BadFlagsTest : public ::testing::TestWithParam<BadCase> {};

// Every bad command line ends with code 2 and an empty stdout, so a caller reading the output
// never takes an error for a result.
TEST_P(BadFlagsTest, ABadCommandLineSaysWhatIsWrongAndExitsTwo) {
    Ran r = runGame(GetParam().args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

// Where a flag lacks its partner, the message must name the missing one: --headless alone has to
// mention --seconds, and --seconds alone --headless. Flags that run on their own are refused in
// company, and a bad value is reported with its flag or with the value itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFlagsTest,
    ::testing::Values(
        BadCase{"--frobnicate", "--frobnicate"},
        BadCase{"--store :memory: --headless", "--seconds"},
        BadCase{"--store :memory: --seconds 3", "--headless"},
        BadCase{"--store :memory: --headless --seconds -1", "--seconds"},
        BadCase{"--store :memory: --headless --seconds abc", "--seconds"},
        BadCase{"--store :memory: --script /nonexistent/x.qms", "/nonexistent/x.qms"},
        BadCase{"--store '' --headless --seconds 1", "--store"},
        BadCase{"--store :memory: --import-save x --headless --seconds 1",
                "--import-save runs on its own"},
        BadCase{"--export-save - --script -", "--export-save runs on its own"},
        BadCase{"--export-save a --import-save b", "excludes"},
        BadCase{"--store :memory: --lang fr --screenshot x.png", "--lang is zh or en, not \"fr\""},
        BadCase{"--store :memory: --lang en --headless --seconds 1", "--lang goes with"}));

// --lang shows another language and changes nothing else: each text of the screen differs in
// English (a Chinese character left in one has no English form), and the play under the
// picture dumps the same.
TEST(CommandLineTest, LangShowsEveryTextInEnglishAndThePlayIsTheSame) {
    // The two scripts play alike, but only the second dumps, before and after the button press.
    // Its output is what the two languages are compared on; the first serves the layout report.
    TempDir dir;
    const std::string script = dir.file("menu.qms"), dumping = dir.file("dumping.qms");
    // Each stream is a temporary, closed at the end of its statement, so the scripts are complete
    // on disk before the game reads them.
    std::ofstream(script) << "load\nrun 2\npress MenuBT\nframes 1\n";
    std::ofstream(dumping) << "load\nrun 2\ndump\npress MenuBT\nframes 1\ndump\n";
    std::map<std::string, std::string> shown[2];
    std::string dumps[2];
    // Index 0 is the run without --lang, which shows Chinese, and index 1 the English one.
    for (int english = 0; english < 2; ++english) {
        const std::string lang = english ? " --lang en" : "";
        Ran layout = runGame("--store :memory: --layout 360x640 --script " + script + lang);
        ASSERT_EQ(layout.code, 0) << layout.err;
        const json report = lastJson(layout.out);
        for (const json& t : report["texts"])
            shown[english][t["name"].get<std::string>()] = t["text"];
        Ran shot = runGame("--store :memory: --screenshot " + dir.file("shot.png") +
                           " --size 360x640 --script " + dumping + lang);
        ASSERT_EQ(shot.code, 0) << shot.err;
        dumps[english] = shot.out;
    }
    // A Chinese character's UTF-8 lead byte (U+3000 to U+9FFF).
    auto chinese = [](const std::string& text) {
        // Continuation bytes lie between 0x80 and 0xBF, so they cannot be taken for a lead byte.
        // The cast matters because a plain char may be signed, and then no byte would compare as
        // 0xE3 or more.
        return std::any_of(text.begin(), text.end(), [](char c) {
            auto b = static_cast<unsigned char>(c);
            return b >= 0xE3 && b <= 0xE9;
        });
    };
    // An almost empty report would let the loop below pass with little or nothing compared.
    ASSERT_GT(shown[0].size(), 5u);
    for (const auto& [name, zh] : shown[0]) {
        // Checked before the lookup, since operator[] would add an empty text for a missing name.
        ASSERT_TRUE(shown[1].count(name)) << name << " is not shown in English";
        const std::string& en = shown[1][name];
        if (chinese(zh))
            EXPECT_NE(en, zh) << name;
        else
            EXPECT_EQ(en, zh) << name;  // a number alone, written in full in both
        EXPECT_FALSE(chinese(en)) << name << " \"" << en << "\"";
    }
    // Two empty dumps would be equal too, so the play must have printed something.
    EXPECT_FALSE(dumps[0].empty());
    EXPECT_EQ(dumps[0], dumps[1]);
}

// The in-memory store starts empty, so these are the game's own starting values. After five
// seconds the one screen shown is still up and there are no enemies.
TEST(CommandLineTest, AHeadlessRunOfAFirstLaunchReportsTheStartingRun) {
    Ran r = runGame("--store :memory: --headless --seconds 5");
    ASSERT_EQ(r.code, 0) << r.err;
    json dump = lastJson(r.out);
    const json& f = dump["fields"];
    EXPECT_EQ(f["guanka"], 1);
    EXPECT_EQ(f["jinbi"], 100);
    EXPECT_EQ(f["youxibi"], 1);
    EXPECT_EQ(f["chengbaorongliang"], 10000);
    EXPECT_EQ(f["jinkuangjinbi"], 10);
    EXPECT_EQ(f["jinkuangjinbiZong"], 1000);
    for (const char* price :
         {"jinkuangCDHuafei", "jinkuanghuifulianghuafei", "jinkuangZongjinbishengjihuafei",
          "chengbaofacheCDhuafei", "chezaihuafei", "chengbaoronglianghuafei"})
        EXPECT_EQ(f[price], 12) << price;
    EXPECT_EQ(dump["shown"], json::array({"wuqixuanzejiemian"}));
    EXPECT_EQ(dump["timeScale"], 1.0);
    EXPECT_EQ(dump["counts"]["heroes"], 1);
    EXPECT_EQ(dump["counts"]["enemies"], 0);
    for (const char* section : {"store", "labels", "enemies", "heroes", "messages", "log"})
        EXPECT_TRUE(dump.contains(section)) << section;
}

TEST(CommandLineTest, AScriptErrorNamesItsLineAndExitsTwo) {
    Ran r = runGame("--store :memory: --script -", "# a comment\nload\nframes ten\ndump\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("stdin:3:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ten"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());  // the dump after the bad line never ran
}

TEST(CommandLineTest, ARelaunchResumesWhatWasSaved) {
    TempDir dir;
    std::string store = "--store '" + dir.file("prefs.sqlite3") + "'";
    Ran first =
        runGame(store + " --script -", seedScript({{"quedingkaishi", 1}}) +
                                           "load\nframes 1\ncall LuoJi.Ceshi01\nrun 2.5\ndump\n");
    ASSERT_EQ(first.code, 0) << first.err;
    // This reads the dump's "store" section, the saved value, and not the live field; a first
    // launch starts at 1.
    EXPECT_EQ(lastJson(first.out)["store"]["youxibi"], 1001);  // the wave start saved the coins
    Ran second = runGame(
        store + " --headless --seconds 0.05");  // the tech tree reads before its first frame
    ASSERT_EQ(second.code, 0) << second.err;
    json dump = lastJson(second.out);
    EXPECT_EQ(dump["fields"]["youxibi"], 1001);
    EXPECT_EQ(dump["fields"]["quedingkaishi"], 1);
    // With quedingkaishi saved as 1 no screen is up, unlike on a first launch.
    EXPECT_EQ(dump["shown"], json::array());
    // The end of the script saved the run and the tech tree.
    EXPECT_EQ(dump["fields"]["zongkejidian"], 10);
}

TEST(CommandLineTest, SigtermEndsAHeadlessRunInOrderAndSavesIt) {
    TempDir dir;
    std::string path = dir.file("prefs.sqlite3");
    // An ASSERT inside a helper leaves only the helper. Without this wrapper the test would go on
    // with a save that was never written.
    ASSERT_NO_FATAL_FAILURE(seedSave(path, {{"quedingkaishi", 1}, {"jinbi", 4321}}));
    // exec, so the signal reaches the game and not a shell.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // No shell splits this argument, so the path needs no quotes.
        std::string arg = "--store=" + path;
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execl(QM_BINARY, QM_BINARY, arg.c_str(), "--headless", "--seconds", "1000000",
              static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves at once, so the child does not run on into the
        // parent's remaining tests or flush its buffers a second time.
        _exit(127);
    }
    // Gives the game time to open the save and play a little. The limit of 1000000 seconds is
    // there so that the signal ends the run and not the clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // The game must have exited by itself after catching the signal; being killed by it would make
    // this false. SIGTERM is 15, so the code is 143.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    SqliteStore::OpenResult after = SqliteStore::open(path);
    ASSERT_TRUE(after.store) << after.error;
    EXPECT_TRUE(after.notices.empty());
    // What the run had when it was stopped, not what it started with.
    EXPECT_GE(after.store->getInt("jinbi", 0), 4321);
    // The seed did not set this key, so a value above 1 can only have been written by the run.
    EXPECT_GT(after.store->getFloat("zonggongtime", 0), 1.0f);
}

TEST(CommandLineTest, AKilledGameComesBackWithItsLastTimedSave) {
    TempDir dir;
    std::string path = dir.file("prefs.sqlite3");
    int toGame[2], fromGame[2];
    ASSERT_EQ(pipe(toGame), 0);
    ASSERT_EQ(pipe(fromGame), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(toGame[0], 0);
        dup2(fromGame[1], 1);
        // The child gives up the ends it does not use. If it kept the write end of its own input,
        // that input could never come to an end.
        close(toGame[1]);
        close(fromGame[0]);
        std::string arg = "--store=" + path;
        execl(QM_BINARY, QM_BINARY, arg.c_str(), "--script", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must close its copy of the game's output end, or the read loop below would wait
    // for ever if the game died without a dump.
    close(toGame[0]);
    close(fromGame[1]);
    // 40 s of running play; the stage's tanks keep it from clearing, so only the timed
    // saves (and the first wave start) store the run. The script then waits for more input.
    // Stage 9's eighteen tanks outlast their own reflected shots, and a stout hero outlasts
    // the tanks.
    const std::string script = seedScript({{"quedingkaishi", 1},
                                           {"wuqixuanze", 1},
                                           {"nandu", 1},
                                           {"guanka", 9},
                                           {"xueliangdengji", 1000}}) +
                               "load\nrun 40\ndump\n";
    // The write end stays open after this. Closing it would end the script, and the end of a
    // script saves the run, which would hide what the timed saves kept.
    ASSERT_EQ(write(toGame[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
    std::string out;
    char buf[4096];
    // One read may bring only part of the dump, so the pieces are joined until the newline that
    // ends it. End of input or an error leaves the loop, and the check after it reports what did
    // arrive.
    while (out.find('\n') == std::string::npos) {
        ssize_t n = read(fromGame[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ASSERT_NE(out.find("\"fields\""), std::string::npos) << out;
    json live = json::parse(out.substr(0, out.find('\n')));
    // SIGKILL cannot be caught, so the game gets no chance to save on its way out.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(toGame[1]);
    close(fromGame[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    SqliteStore::OpenResult after = SqliteStore::open(path);
    ASSERT_TRUE(after.store) << after.error;
    EXPECT_TRUE(after.notices.empty());  // healthy: nothing moved aside
    float played = live["fields"]["zonggongtime"].get<float>();
    // The default of -1 makes a missing key fail the lower bound below.
    float saved = after.store->getFloat("zonggongtime", -1);
    EXPECT_NEAR(played, 40.0f, 0.1f);
    // With 40 seconds played, the saved time must be at least 9.5 and below 35: a save made at 30
    // passes, one made at the kill would not.
    EXPECT_GE(saved, played - 30.0f - 0.5f);  // at most half a minute lost
    EXPECT_LT(saved, played - 5.0f);          // and the unsaved end really is lost
    EXPECT_EQ(after.store->getInt("quedingkaishi", 0), 1);
}

TEST(CommandLineTest, ABusySaveIsRefusedAndTheFirstGoesOnUnharmed) {
    TempDir dir;
    std::string path = dir.file("prefs.sqlite3");
    SqliteStore::OpenResult held = SqliteStore::open(path);
    ASSERT_TRUE(held.store) << held.error;
    held.store->setInt("guanka", 9);
    held.store->flush();
    Ran r = runGame("--store '" + path + "' --headless --seconds 1");
    // Code 1, where a bad command line gives 2: the flags were right, but the save could not be
    // opened.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("in use"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    held.store->setInt("guanka", 10);
    held.store->flush();
    EXPECT_EQ(held.store->getInt("guanka", 0), 10);
    // Lets go of the save, so the next game can open it and show that the 10 written after the
    // refusal reached the disk.
    held.store.reset();
    Ran after = runGame("--store '" + path + "' --headless --seconds 0");
    ASSERT_EQ(after.code, 0) << after.err;
    EXPECT_EQ(lastJson(after.out)["fields"]["guanka"], 10);
}

TEST(CommandLineTest, ADamagedSaveIsKeptAsideReportedAndTheGameStartsAfresh) {
    TempDir dir;
    std::string path = dir.file("prefs.sqlite3");
    const std::string garbage = "this is not a save file, just some bytes\n";
    std::ofstream(path, std::ios::binary) << garbage;
    Ran r = runGame("--store '" + path + "' --headless --seconds 0");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    bool kept = false;
    // The name goes on after "damaged-", so the file is found by how its name starts. A companion
    // "-wal" file, SQLite's write-ahead log, is passed over because it would not hold the original
    // bytes.
    for (auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().find("prefs.sqlite3.damaged-") == 0 &&
            entry.path().filename().string().find("-wal") == std::string::npos) {
            EXPECT_EQ(readFile(entry.path()), garbage);
            kept = true;
        }
    // The loop alone would pass if no such file were there.
    EXPECT_TRUE(kept);
    json dump = lastJson(r.out);
    EXPECT_EQ(dump["fields"]["guanka"], 1);
    // The damage must also be in the log the game keeps and dumps, not only on stderr.
    bool logged = false;
    for (const json& line : dump["log"])
        logged |= line.get<std::string>().find("damaged") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
