// The save against what a hostile day brings: the process killed at any moment of running
// play, a full disk, another path to the same file, a lock held by another program to the end,
// and signals in every mode the game runs in.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ProcessUtil.h"
#include "core/LuoJi.h"
#include "platform/native/SqliteStore.h"
#include "run/AutoPlayer.h"
#include "run/Session.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class Folder {
  public:
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "qm-reliable-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A store that must open as it was left: no notice of damage, nothing recovered.
std::unique_ptr<SqliteStore> openClean(const std::string& path) {
    auto r = SqliteStore::open(path);
    EXPECT_TRUE(r.store) << r.error;
    for (const std::string& n : r.notices) ADD_FAILURE() << "unexpected notice: " << n;
    return std::move(r.store);
}

// ---- Killed while playing ----

// The key the child counts its frames in, written in the same frame as the game's own writes.
const char* const kFrameKey = "reliability.frames";

// The child plays on a real save with the autoplayer (which also finishes and restarts runs,
// so delete-all batches come too). After every few frames it saves as a save moment does,
// makes it durable and tells the parent the frame count it saved: a save moment that the
// file must keep whatever happens next.
[[noreturn]] void playAndReport(const std::string& path, int reportFd) {
    auto r = SqliteStore::open(path);
    if (!r.store || !r.notices.empty()) _exit(3);
    {
        Session session(*r.store, 11);
        AutoPlayer player(session, 11);
        player.attach();
        session.load();
        int32_t frames = r.store->getInt(kFrameKey, 0);
        for (long frame = 0;; ++frame) {
            session.frames(1);
            r.store->setInt(kFrameKey, ++frames);
            if (frame % 20 == 0) {
                if (LuoJi* l = LuoJi::Luoji11()) l->Baocun();
                r.store->flush();
                if (write(reportFd, &frames, sizeof frames) != static_cast<ssize_t>(sizeof frames))
                    _exit(4);
            } else {
                r.store->endFrame();
            }
        }
    }
}

TEST(KilledWhilePlaying, EverySaveMomentThatWasMadeDurableSurvivesAndNothingGoesBack) {
    Folder dir;
    const std::string path = dir.file("prefs.sqlite3");
    {
        // A confirmed run, so the game plays from the first frame.
        auto store = openClean(path);
        ASSERT_TRUE(store);
        store->setInt("quedingkaishi", 1);
        store->setInt("wuqixuanze", 1);
        store->setInt("nandu", 1);
    }
    std::mt19937 rng(20261223);
    int32_t before = 0;
    const int kKills = 40;
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(reports[0]);
            playAndReport(path, reports[1]);
        }
        close(reports[1]);
        // Let it start, then kill it at a random moment of play.
        const auto until = Clock::now() + std::chrono::milliseconds(150 + rng() % 500);
        int32_t durable = before;
        while (Clock::now() < until) {
            pollfd p{reports[0], POLLIN, 0};
            if (poll(&p, 1, 5) == 1) {
                int32_t v = 0;
                if (read(reports[0], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) break;
                durable = v;
            }
        }
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        close(reports[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the player stopped by itself: " << WEXITSTATUS(status);

        auto store = openClean(path);
        ASSERT_TRUE(store);
        const int32_t now = store->getInt(kFrameKey, -1);
        EXPECT_GE(now, durable) << "a save moment made durable was lost";
        EXPECT_GE(now, before) << "the save went back in time";
        before = now;
    }
    EXPECT_GT(before, 0) << "no frame was ever saved";
}

// ---- A full disk ----

// A small file system of its own, where one can be made (root, and mounting allowed).
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& at, const char* size = "1m") : at_(at) {
        fs::create_directories(at_);
        const std::string options = std::string("size=") + size;
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // Writes a filler until the disk is full.
    void fill() {
        std::ofstream out(at_ + "/filler", std::ios::binary);
        std::string block(4096, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
        }
    }
    // Fills all but about that many bytes.
    void fillLeaving(uint64_t room) {
        struct statvfs vfs;
        ASSERT_EQ(::statvfs(at_.c_str(), &vfs), 0);
        const uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
        ASSERT_GT(free, room);
        std::ofstream out(at_ + "/filler", std::ios::binary);
        std::string block(4096, 'f');
        for (uint64_t left = free - room; left >= block.size(); left -= block.size())
            ASSERT_TRUE(out.write(block.data(), static_cast<std::streamsize>(block.size())));
    }
    void makeRoom() { fs::remove(at_ + "/filler"); }
    bool makeReadOnly() {
        return ::mount("tmpfs", at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
    }

  private:
    std::string at_;
    bool mounted_ = false;
    std::string why_;
};

TEST(FullDisk, AFailedSaveIsKeptWholeRetriedAndLandsOnceThereIsRoom) {
    Folder dir;
    SmallDisk disk(dir.file("disk"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot make a small file system here (" << disk.why()
                     << "); the full-disk case needs root and tmpfs mounts";
    const std::string path = dir.file("disk/prefs.sqlite3");
    std::vector<std::string> reports;
    std::mutex reportsMutex;
    {
        auto store = openClean(path);
        ASSERT_TRUE(store);
        store->setRetryInterval(std::chrono::milliseconds(50));
        store->setErrorSink([&](const std::string& m) {
            std::lock_guard<std::mutex> lk(reportsMutex);
            reports.push_back(m);
        });
        store->setInt("guanka", 7);
        store->markSaveMoment();
        store->flush();
        ASSERT_EQ(store->saveProblem(), "");

        disk.fill();
        // One batch big enough that it cannot fit: it must land whole or not at all.
        for (int i = 0; i < 400; ++i)
            store->setInt("slot-" + std::to_string(i) + std::string(200, 'k'), i);
        store->setInt("guanka", 8);
        store->flush();
        EXPECT_NE(store->saveProblem(), "") << "a save that did not fit was called done";
        {
            // The file on disk still holds the last save whole.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT count(*), max(CASE key WHEN 'guanka' THEN value END) "
                               "FROM prefs",
                               -1, &stmt, nullptr);
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
            EXPECT_EQ(sqlite3_column_int(stmt, 1), 7);
            sqlite3_finalize(stmt);
            sqlite3_close(db);
        }

        disk.makeRoom();
        // No new writes: the store must get there by itself.
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (store->saveProblem() != "" && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(store->saveProblem(), "") << "saving never came back once there was room";
        store->setErrorSink(nullptr);
    }
    {
        std::lock_guard<std::mutex> lk(reportsMutex);
        ASSERT_GE(reports.size(), 2u);
        EXPECT_TRUE(contains(reports.front(), "kept and retried")) << reports.front();
        EXPECT_TRUE(contains(reports.back(), "works again")) << reports.back();
    }
    auto store = openClean(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getInt("guanka", 0), 8);
    EXPECT_EQ(store->entries().size(), 401u);
}

// Room for the save and a small log is enough for ever: the log is folded into the file and
// cut back as it goes, so it never takes the room the next commits need.
TEST(FullDisk, ANearlyFullDiskKeepsSavingCommitAfterCommit) {
    Folder dir;
    SmallDisk disk(dir.file("disk"), "2m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot make a small file system here (" << disk.why() << ")";
    const std::string path = dir.file("disk/prefs.sqlite3");
    auto store = openClean(path);
    ASSERT_TRUE(store);
    // About the game's own save: 66 keys.
    auto keyName = [](int k) { return "upgrade.level.slot-" + std::to_string(k); };
    for (int k = 0; k < 66; ++k) store->setInt(keyName(k), 0);
    store->flush();
    ASSERT_EQ(store->saveProblem(), "");
    disk.fillLeaving(200 * 1024);
    const int kCommits = 3000;
    int saved = 0;
    for (int n = 1; n <= kCommits; ++n) {
        for (int k = 0; k < 66; k += 3) store->setInt(keyName(k), n);
        store->flush();
        if (!store->saveProblem().empty()) break;
        saved = n;
    }
    EXPECT_EQ(saved, kCommits) << "saving stopped: " << store->saveProblem();
    std::error_code ec;
    EXPECT_LT(fs::file_size(path + "-wal", ec), 200u * 1024);
    store.reset();
    auto again = openClean(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getInt(keyName(0), -1), saved);
}

// No room at all, not even for the log's index: the start is refused, says why, and the save
// stays as it was.
TEST(FullDisk, AStartWithNoRoomAtAllIsRefusedAndSaysTheDiskIsFull) {
    Folder dir;
    SmallDisk disk(dir.file("disk"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot make a small file system here (" << disk.why() << ")";
    const std::string path = dir.file("disk/prefs.sqlite3");
    {
        auto store = openClean(path);
        ASSERT_TRUE(store);
        store->setInt("guanka", 6);
    }
    const std::string bytes = qm::testing::readFile(path);
    disk.fill();
    auto r = SqliteStore::open(path);
    EXPECT_FALSE(r.store);
    EXPECT_TRUE(contains(r.error, "the disk holding it is full")) << r.error;
    EXPECT_EQ(qm::testing::readFile(path), bytes);
    disk.makeRoom();
    auto again = openClean(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getInt("guanka", 0), 6);
}

TEST(ReadOnlySave, IsRefusedAtTheStartInsteadOfPlayingWithoutSaving) {
    Folder dir;
    SmallDisk disk(dir.file("disk"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot make a small file system here (" << disk.why() << ")";
    const std::string path = dir.file("disk/prefs.sqlite3");
    {
        auto store = openClean(path);
        ASSERT_TRUE(store);
        store->setInt("guanka", 6);
    }
    const std::string bytes = qm::testing::readFile(path);
    ASSERT_TRUE(disk.makeReadOnly()) << std::strerror(errno);
    auto r = SqliteStore::open(path);
    EXPECT_FALSE(r.store);
    EXPECT_TRUE(contains(r.error, "cannot be written")) << r.error;
    EXPECT_EQ(qm::testing::readFile(path), bytes);
}

// ---- One save, one process ----

TEST(OneSaveOneStore, EveryPathToTheSameFileIsRefusedWhileItIsHeld) {
    Folder dir;
    const std::string path = dir.file("prefs.sqlite3");
    auto first = openClean(path);
    ASSERT_TRUE(first);
    first->setInt("guanka", 3);
    first->flush();
    fs::create_directories(dir.file("elsewhere"));
    fs::create_symlink(path, dir.file("elsewhere/link.sqlite3"));
    fs::create_symlink("../elsewhere/link.sqlite3", dir.file("elsewhere/chain.sqlite3"));
    const std::string paths[] = {
        dir.file("elsewhere/link.sqlite3"),
        dir.file("elsewhere/chain.sqlite3"),
        dir.file("elsewhere/../prefs.sqlite3"),
        dir.file("./prefs.sqlite3"),
    };
    for (const std::string& other : paths) {
        SCOPED_TRACE(other);
        auto r = SqliteStore::open(other);
        EXPECT_FALSE(r.store);
        EXPECT_TRUE(r.busy) << r.error;
    }
    first.reset();
    // Released, the link opens the very file, and its backup and lock sit beside it.
    auto viaLink = openClean(dir.file("elsewhere/chain.sqlite3"));
    ASSERT_TRUE(viaLink);
    EXPECT_EQ(viaLink->getInt("guanka", 0), 3);
    EXPECT_EQ(viaLink->path(), fs::canonical(path).string());
    EXPECT_FALSE(fs::exists(dir.file("elsewhere/link.sqlite3.lock")));
}

TEST(OneSaveOneStore, ALinkToASaveNotMadeYetLeadsToTheSameLock) {
    Folder dir;
    const std::string path = dir.file("saves/prefs.sqlite3");
    fs::create_directories(dir.file("saves"));
    fs::create_symlink(path, dir.file("dangling.sqlite3"));
    auto viaLink = openClean(dir.file("dangling.sqlite3"));
    ASSERT_TRUE(viaLink);
    auto direct = SqliteStore::open(path);
    EXPECT_FALSE(direct.store);
    EXPECT_TRUE(direct.busy) << direct.error;
}

// ---- The game as a process ----

struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};

Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int in[2], out[2], err[2];
    Child c;
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        std::string bin = QM_BINARY;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    c.in = in[1];
    c.out = out[0];
    c.err = err[0];
    return c;
}

// Reads what the child wrote on fd until it holds `until` or the time is up.
std::string readUntil(int fd, const std::string& until, std::chrono::milliseconds most) {
    std::string got;
    const auto end = Clock::now() + most;
    while (Clock::now() < end && (until.empty() || !contains(got, until))) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) != 1) continue;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// Waits for the child's end; -1 if it did not end in time (then it is killed).
int waitEnd(Child& c, std::chrono::milliseconds most, std::string* err = nullptr) {
    const auto end = Clock::now() + most;
    int status = 0;
    std::string errText;
    for (;;) {
        // Both pipes are drained: a child blocked on a full pipe would look hung.
        errText += readUntil(c.err, "", std::chrono::milliseconds(10));
        readUntil(c.out, "", std::chrono::milliseconds(10));
        pid_t done = waitpid(c.pid, &status, WNOHANG);
        if (done == c.pid) break;
        if (Clock::now() >= end) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            status = -1;
            break;
        }
    }
    errText += readUntil(c.err, "", std::chrono::milliseconds(50));
    if (err) *err = errText;
    for (int fd : {c.in, c.out, c.err})
        if (fd >= 0) close(fd);
    c.in = c.out = c.err = -1;
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void say(Child& c, const std::string& text) {
    ASSERT_EQ(write(c.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

struct SignalCase {
    const char* name;
    std::vector<std::string> args;  // the save file is added
    std::string input;              // sent on stdin, which stays open
    std::string ready;              // stdout or stderr holds this once it plays
    int sig;
};

class SignalsEndEveryMode : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalsEndEveryMode, InOrderAndSaved) {
    const SignalCase& sc = GetParam();
    Folder dir;
    const std::string path = dir.file("prefs.sqlite3");
    std::vector<std::string> args = sc.args;
    args.push_back("--store");
    args.push_back(path);
    std::vector<std::string> env;
    if (contains(sc.name, "Window")) {
        if (system("command -v Xvfb >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "Xvfb is not installed; the window's signal case needs a display";
    }
    pid_t xvfb = -1;
    if (contains(sc.name, "Window")) {
        // A display of its own, numbered so that parallel runs do not meet.
        const std::string display = ":" + std::to_string(200 + getpid() % 700);
        env.push_back("DISPLAY=" + display);
        // The display libraries keep a few allocations to the end of the process; their leak
        // report would hide the exit code this test is about.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        xvfb = fork();
        if (xvfb == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "800x1400x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (!fs::exists(socket) && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::exists(socket)) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
            FAIL() << "Xvfb did not start";
        }
    }
    Child c = spawn(args, env);
    ASSERT_GT(c.pid, 0);
    if (!sc.input.empty()) say(c, sc.input);
    std::string seen;
    if (!sc.ready.empty()) {
        seen = readUntil(c.out, sc.ready, std::chrono::seconds(30));
        EXPECT_TRUE(contains(seen, sc.ready)) << "it never got going";
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    const auto sent = Clock::now();
    kill(c.pid, sc.sig);
    std::string err;
    const int code = waitEnd(c, std::chrono::seconds(20), &err);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    ASSERT_NE(code, -1) << "still running " << took.count() << " ms after the signal";
    EXPECT_EQ(code, 128 + sc.sig) << err;
    // The orderly end saved the run: the tech tree's keys are there.
    auto store = openClean(path);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->hasKey("kejijinbidengji"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SignalsEndEveryMode,
    ::testing::Values(
        SignalCase{"Headless", {"--headless", "--seconds", "1e9", "--autoplay"}, "", "", SIGTERM},
        SignalCase{"ScriptWaitingOnStdin", {"--script", "-"}, "load\ndump\n", "\"store\"", SIGINT},
        SignalCase{
            "ScriptInALongRun", {"--script", "-"}, "load\ndump\nrun 1e17\n", "\"store\"", SIGTERM},
        SignalCase{"Screenshot", {"--screenshot", "/dev/null", "--seconds", "1e9"}, "", "", SIGINT},
        SignalCase{"Window", {"--size", "360x640"}, "", "", SIGTERM}),
    [](const ::testing::TestParamInfo<SignalCase>& c) { return std::string(c.param.name); });

TEST(FinalSave, ALockHeldToTheEndIsReportedAndFailsTheRun) {
    Folder dir;
    const std::string path = dir.file("prefs.sqlite3");
    {
        auto store = openClean(path);
        ASSERT_TRUE(store);
        store->setInt("guanka", 4);
    }
    // Another program writes to the file and does not let go.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Child c = spawn({"--store", path, "--script", "-"});
    say(c, "load\nstore-int guanka 9\ndump\n");
    close(c.in);
    c.in = -1;
    const std::string out = readUntil(c.out, "\n", std::chrono::seconds(30));
    std::string err;
    const int code = waitEnd(c, std::chrono::seconds(30), &err);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(code, 1) << err;
    EXPECT_TRUE(contains(out, "\"guanka\":9")) << "the dump was cut off: " << out.substr(0, 200);
    EXPECT_TRUE(contains(err, "could not be saved")) << err;
    auto store = openClean(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getInt("guanka", 0), 4) << "the last save that worked was not kept";
}

}  // namespace
}  // namespace qm
