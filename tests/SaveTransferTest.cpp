// Taking a run out and bringing one in on the command line: the same dump on the other store,
// every bad code refused with the save untouched, a save in use refused, the old run kept
// aside, and an import killed at any moment leaving the old run or the new one.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessUtil.h"
#include "app/SaveCommands.h"
#include "platform/SaveCode.h"
#include "platform/native/SqliteStore.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::runGame;
using testing::TempDir;

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

// A run played on a store by a script: its setup and a few seconds of play.
void play(const std::string& store, const std::string& setup) {
    testing::Ran r = runGame("--store " + quoted(store) + " --script -", setup + "load\nrun 3\n");
    ASSERT_EQ(r.code, 0) << r.err;
}

// What a launch on the store shows: the dump right after loading.
std::string dumpOf(const std::string& store) {
    testing::Ran r = runGame("--store " + quoted(store) + " --script -", "load\ndump\n");
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

// rfind with position 0 tests for a prefix without searching the rest of the name. Directory order
// is unspecified, so callers can rely on the number of files but not on which comes first.
std::vector<std::string> keptAside(const TempDir& dir, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind(name + ".replaced-", 0) == 0)
            out.push_back(e.path().string());
    return out;
}

// BadCodeTest leans on these values: fujixuanze must be stored as an int, since one row changes
// only its number, and guanka 31 is the same number the wrong-kind row stores as a float.
const char* const kRunA =
    "store-int quedingkaishi 1\nstore-int wuqixuanze 2\nstore-int nandu 2\n"
    "store-int fujixuanze 3\nstore-int guanka 31\nstore-int jinbi 7777\n"
    "store-int zhujidengji 25\nstore-int huoyantandengji 12\nstore-int zongkejidian 9\n"
    "store-float zonggongtime 640.5\n";
const char* const kRunB =
    "store-int quedingkaishi 1\nstore-int wuqixuanze 1\nstore-int nandu 1\n"
    "store-int guanka 4\nstore-int jiqiangdengji 3\n";

TEST(SaveTransferTest, ARunExportedFromOneStoreGivesTheSameDumpOnAnotherAndTheOldRunIsKept) {
    TempDir dir;
    const std::string a = dir.file("a.sqlite3"), b = dir.file("b.sqlite3");
    play(a, kRunA);
    play(b, kRunB);
    const std::string before = dumpOf(b);

    // Through a file, and through stdout and stdin.
    testing::Ran out = runGame("--store " + quoted(a) + " --export-save " + dir.file("run.qmsave"));
    ASSERT_EQ(out.code, 0) << out.err;
    EXPECT_NE(out.out.find("stage 31, level 25,"), std::string::npos) << out.out;
    testing::Ran in =
        runGame("--store " + quoted(b) + " --import-save " + quoted(dir.file("run.qmsave")));
    ASSERT_EQ(in.code, 0) << in.err;
    EXPECT_EQ(dumpOf(b), dumpOf(a));
    EXPECT_NE(in.out.find("the run it replaced is kept as " + b + ".replaced-"), std::string::npos)
        << in.out;

    // The run it replaced opens as it was.
    std::vector<std::string> aside = keptAside(dir, "b.sqlite3");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(dumpOf(aside[0]), before);

    testing::Ran piped = runGame("--store " + quoted(a) + " --export-save -");
    ASSERT_EQ(piped.code, 0) << piped.err;
    // The first line break has to be the last character, so a summary line like the one printed
    // when exporting to a file may not appear here.
    EXPECT_EQ(piped.out.find('\n'), piped.out.size() - 1) << "stdout holds the code alone";
    const std::string c = dir.file("c.sqlite3");
    // Nothing has opened c.sqlite3 before, so the import has to create the store, and with no run
    // in it no copy is due.
    testing::Ran fromStdin = runGame("--store " + quoted(c) + " --import-save -", piped.out);
    ASSERT_EQ(fromStdin.code, 0) << fromStdin.err;
    EXPECT_EQ(dumpOf(c), dumpOf(a));
    EXPECT_TRUE(keptAside(dir, "c.sqlite3").empty()) << "an empty save has nothing to keep";
}

struct BadCode {
    const char* name;
    std::string (*make)(const std::string& good);
    const char* says;
};

void PrintTo(const BadCode& c, std::ostream* os) {
    *os << c.name;
}

// Decodes the sound code, changes its contents and encodes them again. The checksum is made for
// the changed contents, so a row built this way gets past it and tests the check of kinds, ranges
// and keys.
std::string reencoded(const std::string& good, void (*change)(savecode::Contents&)) {
    savecode::Decoded d = savecode::fromText(good);
    EXPECT_EQ(d.problem, savecode::Problem::None) << d.message;
    change(d.contents);
    std::string error;
    return savecode::toText(d.contents, error) + "\n";
}

class BadCodeTest : public ::testing::TestWithParam<BadCode> {};

// Each row sets up its own pair of stores and spoils a fresh export of a. The exit code and
// message show the refusal; b's dump and the absence of a kept copy show that b was left alone.
TEST_P(BadCodeTest, IsRefusedWithExitTwoAndTheSaveUntouched) {
    TempDir dir;
    const std::string a = dir.file("a.sqlite3"), b = dir.file("b.sqlite3");
    play(a, kRunA);
    play(b, kRunB);
    const std::string before = dumpOf(b);
    testing::Ran good = runGame("--store " + quoted(a) + " --export-save -");
    ASSERT_EQ(good.code, 0) << good.err;

    // The unnamed stream is closed at the end of this statement, so the whole file is written out
    // before the game is started to read it. Binary mode keeps the bytes as made.
    std::ofstream(dir.file("bad.qmsave"), std::ios::binary) << GetParam().make(good.out);
    testing::Ran r =
        runGame("--store " + quoted(b) + " --import-save " + quoted(dir.file("bad.qmsave")));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_EQ(dumpOf(b), before);
    EXPECT_TRUE(keptAside(dir, "b.sqlite3").empty());
}

INSTANTIATE_TEST_SUITE_P(
    SaveTransferTest, BadCodeTest,
    ::testing::Values(
        BadCode{"OneChangedByte",
                [](const std::string& good) {
                    std::string code = good;
                    // Swaps in another character of the alphabet, so it takes the checksum to
                    // tell. The index needs a code longer than 100 characters, which the ten keys
                    // of kRunA give.
                    code[100] = code[100] == 'x' ? 'y' : 'x';
                    return code;
                },
                "its checksum does not match"},
        BadCode{"Cut", [](const std::string& good) { return good.substr(0, good.size() / 2); },
                "the code is cut off"},
        BadCode{"UnknownVersion",
                [](const std::string& good) {
                    std::string bytes, why;
                    savecode::unbase64url(good, bytes, why);
                    // Offset 4 holds the format version. The checksum no longer fits either, so
                    // the expected message shows that the version is looked at first.
                    bytes[4] = 9;
                    return savecode::base64url(bytes);
                },
                "format version 9"},
        BadCode{"WrongKind",
                [](const std::string& good) {
                    return reencoded(good, [](savecode::Contents& c) {
                        Store::Value v;
                        v.kind = Store::Kind::Float;
                        v.f = 31.0f;
                        c.values["guanka"] = v;
                    });
                },
                "'guanka' should hold a whole number"},
        BadCode{"OutOfRange",
                [](const std::string& good) {
                    return reencoded(good,
                                     [](savecode::Contents& c) { c.values["fujixuanze"].i = 7; });
                },
                "'fujixuanze' holds 7, out of its range 0 to 6"},
        BadCode{"UnknownKey",
                [](const std::string& good) {
                    return reencoded(good,
                                     [](savecode::Contents& c) { c.values["somethingElse"] = {}; });
                },
                "does not know: 'somethingElse'"},
        BadCode{"NotACode", [](const std::string&) { return std::string("\x89PNG\r\n"); },
                "is not part of a save code"}),
    [](const ::testing::TestParamInfo<BadCode>& p) { return std::string(p.param.name); });

TEST(SaveTransferTest, ASaveInUseIsRefusedWithExitOneAndAMissingFileWithTwo) {
    TempDir dir;
    const std::string a = dir.file("a.sqlite3");
    play(a, kRunA);
    testing::Ran code = runGame("--store " + quoted(a) + " --export-save -");
    ASSERT_EQ(code.code, 0);
    {
        // Keeps the store open in this process to the end of the block while runGame() starts
        // another one on it. The code passed in is sound, so the exit code 1 is about the hold and
        // not the code.
        auto held = SqliteStore::open(a);
        ASSERT_TRUE(held.store) << held.error;
        EXPECT_EQ(runGame("--store " + quoted(a) + " --import-save -", code.out).code, 1);
        EXPECT_EQ(runGame("--store " + quoted(a) + " --export-save -").code, 1);
    }
    testing::Ran missing =
        runGame("--store " + quoted(a) + " --import-save " + quoted(dir.file("none.qmsave")));
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
    testing::Ran unwritable =
        runGame("--store " + quoted(a) + " --export-save " + quoted(dir.file("no/such/x")));
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_TRUE(keptAside(dir, "a.sqlite3").empty());
}

// ---- Killed while importing ----

std::map<std::string, Store::Value> valuesOf(const std::string& path) {
    auto r = SqliteStore::open(path);
    EXPECT_TRUE(r.store) << r.error;
    for (const std::string& n : r.notices) ADD_FAILURE() << "unexpected notice: " << n;
    if (!r.store) return {};
    // Copies the entries out; the store is closed when r goes out of scope, which leaves it free
    // for the next process that imports into it.
    return {r.store->entries().begin(), r.store->entries().end()};
}

bool same(const std::map<std::string, Store::Value>& x,
          const std::map<std::string, Store::Value>& y) {
    // With equal sizes checked first, j cannot run past its end while i is walked. Both maps are
    // sorted by key, so equal maps match pair by pair.
    if (x.size() != y.size()) return false;
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
        if (i->first != j->first || !(i->second == j->second)) return false;
    return true;
}

// The child imports the two runs in turn, as the command line does, until it is killed; after
// each import it tells the parent which run it finished.
[[noreturn]] void importForEver(const std::string& store, const std::string& a,
                                const std::string& b, int reportFd) {
    std::istringstream none;
    std::ostringstream out, err;
    for (char turn = 0;; turn ^= 1) {
        // _exit ends the child without running the test program's exit handlers or flushing stdio
        // buffers copied by fork. The codes 3 and 4 tell the parent whether the import or the
        // report failed.
        if (importSave(store, turn ? b : a, none, out, err) != 0) _exit(3);
        out.str("");
        if (write(reportFd, &turn, 1) != 1) _exit(4);
    }
}

TEST(SaveTransferTest, AnImportKilledAtAnyMomentLeavesTheOldRunOrTheNewOneNeverAMix) {
    TempDir dir;
    const std::string store = dir.file("prefs.sqlite3");
    const std::string a = dir.file("a.sqlite3"), b = dir.file("b.sqlite3");
    play(a, kRunA);
    play(b, kRunB);
    ASSERT_EQ(runGame("--store " + quoted(a) + " --export-save " + dir.file("a.qmsave")).code, 0);
    ASSERT_EQ(runGame("--store " + quoted(b) + " --export-save " + dir.file("b.qmsave")).code, 0);
    play(store, "store-int guanka 60\nstore-int nandu 3\nstore-int quedingkaishi 1\n");
    // Read after the last play() on each store, since playing may change what is stored. These
    // opens are closed again before the first fork, so no SQLite connection is carried into a
    // child.
    const auto runA = valuesOf(a), runB = valuesOf(b), first = valuesOf(store);
    ASSERT_FALSE(same(runA, runB));

    std::mt19937 rng(24);
    int sawA = 0, sawB = 0, sawFirst = 0;
    // A round starts from the store the last kill left, so damage from one would carry into the
    // next import. The first run can be seen only until an import has landed.
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(reports[0]);
            importForEver(store, dir.file("a.qmsave"), dir.file("b.qmsave"), reports[1]);
        }
        // With the parent's copy of the write end closed, the child holds the only one. If it ends
        // early, read() returns 0 and the wait stops at once instead of running to its time.
        close(reports[1]);
        // From the first moments of an import to well into the tenth.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % 60000);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{reports[0], POLLIN, 0};
            char turn;
            // Waits about a millisecond at a time, so the deadline is overrun by little. The
            // byte's value is not used; reading it only tells a report from the end of the pipe.
            if (poll(&p, 1, 1) == 1 && read(reports[0], &turn, 1) != 1) break;
        }
        kill(pid, SIGKILL);
        int status = 0;
        // Reaping the child before the store is opened makes sure that it is gone and its locks
        // with it.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        close(reports[0]);
        // A child that had already exited keeps its own exit status in spite of the kill, so 3 or
        // 4 shows up here.
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the importer stopped by itself: " << WEXITSTATUS(status);
        const auto now = valuesOf(store);
        const bool isA = same(now, runA), isB = same(now, runB), isFirst = same(now, first);
        EXPECT_TRUE(isA || isB || isFirst) << "a mix of runs: " << now.size() << " keys";
        sawA += isA;
        sawB += isB;
        sawFirst += isFirst;
    }
    // Every run kept aside is whole too; a copy cut short never takes a name.
    for (const std::string& copy : keptAside(dir, "prefs.sqlite3")) {
        const auto kept = valuesOf(copy);
        EXPECT_TRUE(same(kept, runA) || same(kept, runB) || same(kept, first)) << copy;
    }
    std::cout << "after 30 kills: " << sawFirst << " times the first run, " << sawA
              << " times run A, " << sawB << " times run B\n";
    // If each kill came before the first import was done, the checks above would have seen only
    // the first run and proved nothing.
    EXPECT_GT(sawA + sawB, 0) << "no import ever finished before a kill";
}

}  // namespace
}  // namespace qm
