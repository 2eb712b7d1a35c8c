/*
 * Runs SqliteStore against real files in a temporary folder and checks that what the game wrote
 * comes back, whatever happened to the file in between. Most tests write through one store, close
 * it, change the files on disk, and open the path again to compare entries, notices and the files
 * kept aside. A store has to be closed before its path is opened again, because a second open is
 * refused as busy, hence the many inner blocks and reset() calls. Fixtures derived from
 * SqliteStoreTest add tables of cases for missing, foreign, outdated and damaged saves. The last
 * test kills a writing process and looks for half-written batches.
 */
#include "StoreValues.h"
#include "platform/native/SqliteStore.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qm {
namespace {

namespace fs = std::filesystem;
using Value = Store::Value;

// Exact, so -0.0 and NaN count: the file must give back the very bits the game wrote.
bool sameBits(const Value& a, const Value& b) {
    // An Int 3 and a Float 3.0 are different values here, so a store that lost the kind would be
    // caught.
    if (a.kind != b.kind) return false;
    if (a.kind == Store::Kind::Int) return a.i == b.i;
    // The byte comparison tells -0.0 from 0.0, which == would call equal. Two NaNs match even when
    // their bits differ.
    return std::memcmp(&a.f, &b.f, sizeof a.f) == 0 || (std::isnan(a.f) && std::isnan(b.f));
}

// Binary mode and a whole-buffer copy keep zero bytes and line ends as they are, so two results
// can be compared byte for byte.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Compares a file with the bytes it should hold, without printing kilobytes of them.
::testing::AssertionResult holds(const std::string& path, const std::string& expected) {
    if (!fs::exists(path)) return ::testing::AssertionFailure() << path << " is missing";
    const std::string actual = readBytes(path);
    if (actual == expected) return ::testing::AssertionSuccess();
    // If one content is the beginning of the other, the count stops at the shorter length, and
    // that is the position reported.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure()
           << path << " holds " << actual.size() << " bytes, expected " << expected.size()
           << ", first difference at byte " << at;
}

// Truncates first, so an existing longer file leaves no tail behind the new bytes.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The bytes depend only on size and seed, so a test can call this again to get the expected
// content instead of keeping it. The pattern starts with the seed and repeats every 13 bytes,
// since 13 * 7 = 91. Different seeds tell the files of one test apart.
std::string garbage(size_t size, char seed) {
    std::string s;
    for (size_t i = 0; i < size; ++i) s += static_cast<char>(seed + i * 7 % 91);
    return s;
}

// Changes a file through a connection of its own, past the store. The ASSERT leaves only this
// helper, so the calling test goes on after a failed open.
void execSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Some tests call this while a store has the file open, so a lock held for a moment is waited
    // out for up to five seconds instead of failing the statement.
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// What a separate connection sees committed in the file, integers only.
std::map<std::string, int64_t> committedInts(const std::string& path) {
    std::map<std::string, int64_t> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    // The statement stays null when the prepare fails, for example because the table is missing.
    // The loop is then skipped and the result is an empty map beside the recorded failure.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        rows[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
            sqlite3_column_int64(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Gives each test a new folder of its own and the path of a save in it that does not exist yet.
// The helpers open stores, read copies and list what a recovery left in the folder.
class SqliteStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the template has to be a writable string and
        // holds the real folder name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "qm-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/prefs.sqlite3";
    }
    void TearDown() override {
        // The error_code form does not throw, so a folder that cannot be removed does not fail a
        // test that has already finished.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Opens a file that must be healthy: no error, nothing to tell.
    std::unique_ptr<SqliteStore> openHealthy(const std::string& path) {
        auto r = SqliteStore::open(path);
        EXPECT_TRUE(r.store) << r.error;
        // front() is evaluated only when the expectation fails, which means that the list has at
        // least one notice.
        EXPECT_TRUE(r.notices.empty()) << r.notices.front();
        // The store is a member of a local result, which a plain return would try to copy, so it
        // is moved out. It is null after a failed open, and callers check for that.
        return std::move(r.store);
    }

    // The entries are copied before the local store is destroyed. On return the path is closed
    // again, and the caller may open or change it.
    std::map<std::string, Value> entriesAfterReopen(const std::string& path) {
        auto store = openHealthy(path);
        if (!store) return {};
        return {store->entries().begin(), store->entries().end()};
    }

    // Opens a copy of a save file elsewhere, so a backup can be read the way a restore would.
    std::map<std::string, Value> entriesOfCopy(const std::string& file) {
        // Each copy gets a numbered folder, so whatever the opened store makes beside its file
        // stays away from the backup under test and from earlier probes.
        const std::string probe = dir_ + "/probe-" + std::to_string(++probes_);
        fs::create_directories(probe);
        fs::copy_file(file, probe + "/copy.sqlite3");
        return entriesAfterReopen(probe + "/copy.sqlite3");
    }

    // Names in the folder that start with prefix and, when dated, go on with exactly
    // YYYYMMDD-HHMMSS and maybe a -N counter.
    std::vector<std::string> names(const std::string& prefix, bool dated = false) const {
        // Without dated the prefix alone decides, so companions of a kept file are listed too.
        // With it, only names whose whole remainder is a stamp count.
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            if (dated && !isStamp(name.substr(prefix.size()))) continue;
            found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // Accepts "20260101-000000" and "20260101-000000-2". It refuses "20260101-000000-wal", so a
    // log moved along with its file is not counted as a second kept file.
    static bool isStamp(const std::string& s) {
        if (s.size() < 15 || s[8] != '-') return false;
        for (size_t i = 0; i < 15; ++i) {
            // isdigit takes an unsigned char value or EOF, so a negative char has to be cast
            // first.
            if (i != 8 && !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        }
        if (s.size() == 15) return true;
        // A length of 16 is a dash with no counter behind it.
        if (s[15] != '-' || s.size() == 16) return false;
        for (size_t i = 16; i < s.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        }
        return true;
    }

    std::string dir_;
    std::string path_;
    // Number of the last folder made by entriesOfCopy.
    int probes_ = 0;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(SqliteStoreTest, ValuesComeBackAfterReopenWithTheirKindsAndExactBits) {
    // The float cases sit where a detour through text or rounding would show: the smallest
    // denormal, both ends of the range, negative zero and the infinities. SQLite turns a NaN bound
    // as a double into NULL, so the last case fails if the store hands it over unchanged.
    const std::vector<std::pair<std::string, Value>> cases = {
        {"int.zero", intValue(0)},
        {"int.negative", intValue(-42)},
        {"int.min", intValue(std::numeric_limits<int32_t>::min())},
        {"int.max", intValue(std::numeric_limits<int32_t>::max())},
        {"float.whole", floatValue(3.0f)},
        {"float.half", floatValue(0.5f)},
        {"float.negativeFraction", floatValue(-2.75f)},
        {"float.tenth", floatValue(0.1f)},
        {"float.tiny", floatValue(-1e-30f)},
        {"float.denormal", floatValue(std::numeric_limits<float>::denorm_min())},
        {"float.max", floatValue(FLT_MAX)},
        {"float.lowest", floatValue(-FLT_MAX)},
        {"float.negativeZero", floatValue(-0.0f)},
        {"float.infinity", floatValue(std::numeric_limits<float>::infinity())},
        {"float.minusInfinity", floatValue(-std::numeric_limits<float>::infinity())},
        {"float.nan", floatValue(std::nanf(""))},
    };
    {
        auto store = openHealthy(path_);
        ASSERT_TRUE(store);
        for (const auto& [key, v] : cases) {
            if (v.kind == Store::Kind::Int) store->setInt(key, v.i);
            if (v.kind == Store::Kind::Float) store->setFloat(key, v.f);
        }
        store->endFrame();
        // A later frame changes a key's kind; the newer kind must be what is kept.
        store->setInt("changes.kind", 7);
        store->endFrame();
        store->setFloat("changes.kind", 7.25f);
        store->endFrame();
    }
    auto store = openHealthy(path_);
    ASSERT_TRUE(store);
    // One more than the table, for the key "changes.kind" that was written twice under different
    // kinds.
    ASSERT_EQ(store->entries().size(), cases.size() + 1);
    for (const auto& [key, v] : cases) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(store->hasKey(key));
        EXPECT_TRUE(sameBits(store->entries().at(key), v));
    }
    EXPECT_TRUE(sameBits(store->entries().at("changes.kind"), floatValue(7.25f)));
    // Reading a key as the other kind gives the caller's default and does not convert: 0.5 is not
    // read as 0, nor -42 as -42.0.
    EXPECT_EQ(store->getInt("float.half", -1), -1);
    EXPECT_EQ(store->getFloat("int.negative", 9.5f), 9.5f);
}

TEST_F(SqliteStoreTest, DeleteAllThenSetsInOneFrameLeavesExactlyTheSets) {
    {
        auto store = openHealthy(path_);
        ASSERT_TRUE(store);
        // No frame is ended here, so closing the store has to be enough to write these values.
        for (const char* key : {"coins", "gems", "wave", "x"}) store->setInt(key, 5);
    }
    {
        auto store = openHealthy(path_);
        ASSERT_TRUE(store);
        // The order within the frame counts: the delete covers the keys already in the file, and
        // the sets after it must survive. Applied the other way round, the save would end up
        // empty.
        store->deleteAll();
        store->setInt("x", 1);
        store->setFloat("speed", 1.5f);
        store->endFrame();
    }
    auto entries = entriesAfterReopen(path_);
    // Two entries mean that coins, gems and wave are gone, while x is back with its new value 1
    // instead of the old 5.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(sameBits(entries.at("x"), intValue(1)));
    EXPECT_TRUE(sameBits(entries.at("speed"), floatValue(1.5f)));
}

// A commit refused by the file must leave it exactly as before (the delete-all included), be
// reported, and succeed later with everything the game wrote meanwhile.
TEST_F(SqliteStoreTest, FailedCommitChangesNothingIsReportedAndIsRetried) {
    {
        auto store = openHealthy(path_);
        ASSERT_TRUE(store);
        store->setInt("a", 1);
        store->setInt("b", 2);
    }
    auto store = openHealthy(path_);
    ASSERT_TRUE(store);
    // The mutex guards the list between the error sink and the test, so the sink may run on
    // another thread. The reader below takes a copy under the same lock.
    std::mutex m;
    std::vector<std::string> messages;
    store->setErrorSink([&](const std::string& msg) {
        std::lock_guard<std::mutex> lk(m);
        messages.push_back(msg);
    });
    auto messagesSoFar = [&] {
        std::lock_guard<std::mutex> lk(m);
        return messages;
    };
    // ABORT undoes only the statement that raised it. The delete-all and the insert of x therefore
    // stay out of the file only if the store rolls back its whole transaction.
    execSql(path_,
            "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'boom' "
            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");

    store->deleteAll();
    store->setInt("x", 5);
    store->setInt("boom", 6);
    store->flush();
    const std::map<std::string, int64_t> before = {{"a", 1}, {"b", 2}};
    EXPECT_EQ(committedInts(path_), before);
    ASSERT_EQ(messagesSoFar().size(), 1u);
    EXPECT_TRUE(contains(messagesSoFar()[0], "refused by the test")) << messagesSoFar()[0];
    EXPECT_TRUE(contains(messagesSoFar()[0], path_)) << messagesSoFar()[0];
    // The values in memory stay ahead of the file after a refused commit: x can be read and a is
    // gone, although the file still holds a and b.
    EXPECT_EQ(store->getInt("x", 0), 5);
    EXPECT_FALSE(store->hasKey("a"));

    // Still refused: the same failure is not reported again every frame.
    store->setInt("y", 7);
    store->flush();
    EXPECT_EQ(committedInts(path_), before);
    EXPECT_EQ(messagesSoFar().size(), 1u);

    execSql(path_, "DROP TRIGGER refuse");
    // This flush has to bring everything outstanding, not just z: the delete-all that removes a
    // and b, then x, boom and y from the two refused attempts.
    store->setInt("z", 8);
    store->flush();
    const std::map<std::string, int64_t> after = {{"boom", 6}, {"x", 5}, {"y", 7}, {"z", 8}};
    EXPECT_EQ(committedInts(path_), after);
    ASSERT_EQ(messagesSoFar().size(), 2u);
    EXPECT_TRUE(contains(messagesSoFar()[1], "works again")) << messagesSoFar()[1];
    // Closes the store first, as the reopen below would otherwise be refused as busy.
    store.reset();
    EXPECT_EQ(entriesAfterReopen(path_).size(), after.size());
}

TEST_F(SqliteStoreTest, KeysWithQuotesAndSqlTextAreOnlyData) {
    // The key with a zero byte is built with its length of 10, since a plain literal would end at
    // that byte. The last literal is split in two because the letters "de" would otherwise be read
    // as more digits of the hex escape before them.
    const std::vector<std::string> keys = {
        "it's",
        "\"double\"",
        "'); DROP TABLE prefs; --",
        "a' OR '1'='1",
        "x\"; DELETE FROM prefs WHERE 1=1; --",
        "100% _matches_ * ?",
        "",
        "line\nbreak",
        std::string("nul\0inside", 10),
        "\xc3\xbcnic\xc3\xb6"
        "de \xe2\x9c\x93",
    };
    {
        auto store = openHealthy(path_);
        ASSERT_TRUE(store);
        // The value is the key's index, so two keys that were mixed up or cut short would show in
        // the comparison below.
        for (size_t i = 0; i < keys.size(); ++i) store->setInt(keys[i], static_cast<int32_t>(i));
    }
    auto entries = entriesAfterReopen(path_);
    ASSERT_EQ(entries.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(entries.count(keys[i]), 1u);
        EXPECT_TRUE(sameBits(entries.at(keys[i]), intValue(static_cast<int32_t>(i))));
    }
}

TEST_F(SqliteStoreTest, SecondOpenIsBusyAndTheFirstStoreKeepsSaving) {
    auto first = openHealthy(path_);
    ASSERT_TRUE(first);
    first->setInt("coins", 10);
    first->flush();
    // Taken after the flush, so a difference later can only come from the refused open.
    const std::string bytes = readBytes(path_);

    auto second = SqliteStore::open(path_);
    EXPECT_FALSE(second.store);
    EXPECT_TRUE(second.busy);
    EXPECT_TRUE(contains(second.error, path_)) << second.error;
    EXPECT_TRUE(contains(second.error, "in use")) << second.error;
    EXPECT_TRUE(holds(path_, bytes));

    // Another process is refused the same way.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto r = SqliteStore::open(path_);
        // _exit ends the child without running destructors, so its inherited copy of first is not
        // closed and the test folder is not removed under the parent. The code 0 means refused as
        // busy.
        _exit(!r.store && r.busy ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process was not refused as busy";

    // The refused attempts must not have disturbed the lock or the connection of the first store,
    // so it has to be able to commit once more.
    first->setInt("gems", 3);
    first->flush();
    first.reset();
    auto entries = entriesAfterReopen(path_);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(sameBits(entries.at("coins"), intValue(10)));
    EXPECT_TRUE(sameBits(entries.at("gems"), intValue(3)));
}

TEST_F(SqliteStoreTest, MissingFoldersAreCreated) {
    // None of a, b and c exists yet, so the open has to create the whole chain and not just the
    // last folder.
    const std::string nested = dir_ + "/a/b/c/prefs.sqlite3";
    {
        auto store = openHealthy(nested);
        ASSERT_TRUE(store);
        store->setInt("coins", 1);
    }
    EXPECT_TRUE(fs::is_regular_file(nested));
    EXPECT_EQ(entriesAfterReopen(nested).size(), 1u);
}

// Problems of the surroundings are errors, not damage: nothing is moved or replaced.
TEST_F(SqliteStoreTest, UnusablePathsAreRefusedWithoutTouchingAnything) {
    const std::string fileAsFolder = dir_ + "/plain-file";
    writeBytes(fileAsFolder, "keep me");
    const std::string folderAsFile = dir_ + "/folder";
    fs::create_directories(folderAsFile + "/inside");
    // A path to open and a text that the error has to contain, so that the player can tell what
    // was meant.
    struct Case {
        std::string path;
        std::string mentions;
    };
    // In the first case a plain file stands where a folder is needed, and in the second a folder
    // stands where the save should be.
    const std::vector<Case> cases = {
        {fileAsFolder + "/prefs.sqlite3", fileAsFolder},
        {folderAsFile, folderAsFile},
        {"", "save file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = SqliteStore::open(c.path);
        EXPECT_FALSE(r.store);
        EXPECT_FALSE(r.busy);
        EXPECT_TRUE(contains(r.error, c.mentions)) << r.error;
        // The error is kept to a single line.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
    EXPECT_EQ(readBytes(fileAsFolder), "keep me");
    EXPECT_TRUE(fs::is_directory(folderAsFile + "/inside"));
    // The check of the path has to come before the lock file is made, or the refusal would leave
    // one behind.
    EXPECT_FALSE(fs::exists(folderAsFile + ".lock"));
    for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_FALSE(contains(e.path().filename().string(), "damaged")) << e.path();
    }
}

// Only a regular file is a save: a device, a FIFO or a socket in its place is refused as it
// is (a FIFO must not even hang the start), and nothing is made or moved beside it.
TEST_F(SqliteStoreTest, WhatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    // The path to open, the words the error uses for its type, and the type bits that must still
    // be there afterwards.
    struct Case {
        std::string path;
        const char* kind;
        mode_t type;
    };
    std::vector<Case> cases;
    const std::string fifo = dir_ + "/fifo.sqlite3";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    cases.push_back({fifo, "a FIFO", S_IFIFO});
    const std::string socketPath = dir_ + "/socket.sqlite3";
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less leaves room for the terminating zero that strcpy writes into the fixed array.
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0)
        << std::strerror(errno);
    cases.push_back({socketPath, "a socket", S_IFSOCK});
    // /dev/null itself, reached through a link, as "--store /dev/null" would name it.
    const std::string toNull = dir_ + "/null.sqlite3";
    fs::create_symlink("/dev/null", toNull);
    cases.push_back({toNull, "a character device", S_IFCHR});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = SqliteStore::open(c.path);
        EXPECT_FALSE(r.store);
        EXPECT_FALSE(r.busy);
        EXPECT_TRUE(contains(r.error, c.kind)) << r.error;
        EXPECT_TRUE(contains(r.error, "not a regular file")) << r.error;
        struct stat st;
        // stat follows the symbolic link, so for the last case it reports the device itself and
        // shows that it was not replaced by a file.
        ASSERT_EQ(stat(c.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    }
    close(sock);
    // A store that resolves the link and then locks would put its lock file beside the device,
    // outside the test folder.
    EXPECT_FALSE(fs::exists("/dev/null.lock"));
    EXPECT_TRUE(names("/dev/null.damaged").empty());
    for (const auto& e : fs::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(contains(name, "damaged") || contains(name, ".lock")) << name;
    }
}

// The lock sits on a name: two games on two hard links of one file would both run, so a save
// with a second link is refused under either name, saying why, and left as it is.
TEST_F(SqliteStoreTest, ASaveWithASecondHardLinkIsRefusedUnderEitherName) {
    {
        auto store = openHealthy(path_);
        ASSERT_TRUE(store);
        store->setInt("coins", 3);
    }
    const std::string other = dir_ + "/other.sqlite3";
    // Both names now lead to one file with a link count of 2, while a lock file named after the
    // path would differ between them.
    fs::create_hard_link(path_, other);
    const std::string bytes = readBytes(path_);
    for (const std::string& p : {path_, other}) {
        SCOPED_TRACE(p);
        auto r = SqliteStore::open(p);
        EXPECT_FALSE(r.store);
        EXPECT_FALSE(r.busy);
        EXPECT_TRUE(contains(r.error, p + " has 2 hard links")) << r.error;
        EXPECT_TRUE(contains(r.error, "symbolic link")) << r.error;
    }
    EXPECT_TRUE(holds(path_, bytes));
    EXPECT_TRUE(holds(other, bytes));
    EXPECT_TRUE(names("prefs.sqlite3.damaged").empty());
    // Removing the second name brings the link count back to 1, and the same file opens again with
    // its value.
    fs::remove(other);
    auto entries = entriesAfterReopen(path_);
    ASSERT_EQ(entries.count("coins"), 1u);
    EXPECT_EQ(entries.at("coins").i, 3);
}

// The save file is gone and something is left beside it: the backup carries the run on and
// stays as it was, a damaged backup goes aside, and a new run names what is kept.
struct MissingCase {
    const char* name;
    bool backup;                      // a healthy backup holding coins 7 (the save itself had 8)
    bool damagedBackup;               // garbage in the backup's place
    bool strayLog;                    // the lost file's write-ahead log is still there
    bool keptCopy;                    // an older damaged copy lies beside it
    int coins;                        // what the run holds after the start, -1 for nothing
    std::vector<std::string> notice;  // the parts of the one notice, "" for none
};

void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name;
}

class MissingSaveTest : public SqliteStoreTest,
                        public ::testing::WithParamInterface<MissingCase> {};

// One run saves coins 7 at a save moment, which makes the backup, and then coins 8 without one.
// The number found after the start therefore shows its source: 7 comes from the backup, and 8
// could only come from the lost file or its log.
TEST_P(MissingSaveTest, StartsFromWhatIsLeftAndLosesNothing) {
    const MissingCase& mc = GetParam();
    const std::string backup = path_ + ".backup";
    std::string log;
    {
        auto store = openHealthy(path_);
        ASSERT_TRUE(store);
        store->setInt("coins", 7);
        store->markSaveMoment();
        store->flush();
        store->setInt("coins", 8);
        store->flush();
        // The log is read while the store is still open, because a clean close copies it into the
        // main file and removes it.
        log = readBytes(path_ + "-wal");
    }
    fs::remove(path_);
    if (!mc.backup) fs::remove(backup);
    // The damaged backup replaces the healthy one in place, which is why its table row has both
    // flags set.
    if (mc.damagedBackup) writeBytes(backup, garbage(3000, 'B'));
    if (mc.strayLog) writeBytes(path_ + "-wal", log);
    const std::string kept = path_ + ".damaged-20260101-000000";
    if (mc.keptCopy) writeBytes(kept, garbage(2000, 'k'));
    // Read before the open, so the comparisons below show whether the start changed the backup or
    // moved it whole.
    const std::string backupBytes = fs::exists(backup) ? readBytes(backup) : "";

    auto r = SqliteStore::open(path_);
    ASSERT_TRUE(r.store) << r.error;
    const auto& entries = r.store->entries();
    if (mc.coins < 0) {
        EXPECT_TRUE(entries.empty());
    } else {
        ASSERT_EQ(entries.count("coins"), 1u);
        EXPECT_EQ(entries.at("coins").i, mc.coins);
    }
    if (mc.notice.empty()) {
        EXPECT_TRUE(r.notices.empty()) << r.notices.front();
    } else {
        ASSERT_EQ(r.notices.size(), 1u);
        for (const std::string& part : mc.notice)
            EXPECT_TRUE(contains(r.notices[0], part)) << r.notices[0] << "\nlacks: " << part;
    }
    // Going on from the backup must copy it and not use it up, so it can serve another time.
    if (mc.backup && !mc.damagedBackup) {
        EXPECT_TRUE(holds(backup, backupBytes));
    }
    if (mc.damagedBackup) {
        auto aside = names("prefs.sqlite3.backup.damaged-", true);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(holds(dir_ + "/" + aside[0], backupBytes));
        EXPECT_TRUE(contains(r.notices[0], aside[0])) << r.notices[0];
    }
    if (mc.strayLog) {
        // The log of the lost file is kept, never replayed into the file that took its name.
        auto logs = names("prefs.sqlite3.damaged-");
        // The names are listed without the dated check, because a companion's suffix behind the
        // stamp would not pass isStamp.
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_TRUE(holds(dir_ + "/" + logs[0], log));
    }
    if (mc.keptCopy) {
        EXPECT_TRUE(holds(kept, garbage(2000, 'k')));
    }
    // It saves, and the next start finds everything in order.
    r.store->setInt("after", 1);
    // The reopen goes through openHealthy, so it also proves that the notices of the first start
    // are not repeated.
    r.store.reset();
    EXPECT_EQ(entriesAfterReopen(path_).count("after"), 1u);
}

// With the stray log the result is still 7. Replaying that log would have brought 8, or pages that
// do not belong to the new file. With nothing left at all, the start is an ordinary first run and
// says nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingSaveTest,
    ::testing::Values(MissingCase{"HealthyBackup",
                                  true,
                                  false,
                                  false,
                                  false,
                                  7,
                                  {"was missing", "goes on from the backup"}},
                      MissingCase{"HealthyBackupAndAStrayLog",
                                  true,
                                  false,
                                  true,
                                  false,
                                  7,
                                  {"was missing", "goes on from the backup"}},
                      MissingCase{"DamagedBackup",
                                  true,
                                  true,
                                  false,
                                  false,
                                  -1,
                                  {"was missing", "is damaged", "empty save"}},
                      MissingCase{"NoBackupButAnOlderDamagedCopy",
                                  false,
                                  false,
                                  false,
                                  true,
                                  -1,
                                  {"a new run starts", "prefs.sqlite3.damaged-20260101-000000",
                                   "rename it to prefs.sqlite3"}},
                      MissingCase{"NothingAtAll", false, false, false, false, -1, {}}),
    [](const ::testing::TestParamInfo<MissingCase>& c) { return std::string(c.param.name); });

// A backup that is no copy of this file's run (another file's, or ahead of the file) would be
// replaced by the next save moment: it is kept aside, named, and the file plays on.
class OtherBackupTest : public SqliteStoreTest, public ::testing::WithParamInterface<bool> {};

// True puts the backup of a different save in place, and false puts this save's own backup with a
// commit count ahead of the file. Either way the file itself is sound, so the run goes on with its
// 5 coins.
TEST_P(OtherBackupTest, IsKeptAsideAndNamedInsteadOfReplaced) {
    const bool another = GetParam();
    const std::string backup = path_ + ".backup";
    {
        auto store = openHealthy(path_);
        ASSERT_TRUE(store);
        store->setInt("coins", 5);
        store->markSaveMoment();
    }
    if (another) {
        const std::string other = dir_ + "/other/prefs.sqlite3";
        {
            auto store = openHealthy(other);
            ASSERT_TRUE(store);
            store->setInt("coins", 900);
            store->markSaveMoment();
        }
        // copy_file refuses to overwrite an existing file, so the file's own backup has to go
        // first.
        fs::remove(backup);
        fs::copy_file(other + ".backup", backup);
    } else {
        // user_version is where the commit count is kept. The file has seen only a few commits, so
        // 1000 makes the backup look like a later state of the same run.
        execSql(backup, "PRAGMA user_version = 1000");
    }
    const std::string bytes = readBytes(backup);
    auto r = SqliteStore::open(path_);
    ASSERT_TRUE(r.store) << r.error;
    EXPECT_EQ(r.store->getInt("coins", 0), 5);
    auto kept = names("prefs.sqlite3.backup.kept-", true);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(holds(dir_ + "/" + kept[0], bytes));
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_TRUE(contains(r.notices[0], another ? "another save file" : "a later run"))
        << r.notices[0];
    EXPECT_TRUE(contains(r.notices[0], kept[0])) << r.notices[0];
    EXPECT_TRUE(contains(r.notices[0], "rename it to prefs.sqlite3")) << r.notices[0];
    // The file's own backup follows at its next save moment; the kept one stays.
    r.store->setInt("coins", 6);
    // The save moment is carried out by the close on the next line, without a flush of its own.
    r.store->markSaveMoment();
    r.store.reset();
    EXPECT_EQ(entriesOfCopy(backup).at("coins").i, 6);
    EXPECT_TRUE(holds(dir_ + "/" + kept[0], bytes));
    EXPECT_EQ(entriesAfterReopen(path_).at("coins").i, 6);
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherBackupTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& c) {
                             return std::string(c.param ? "AnotherFilesBackup" : "ABackupAhead");
                         });

// A recovery killed after the damaged file went aside left the replacement, ready, under its
// own name: the next start puts it in place, and the damaged file's log, which the kill left
// behind, joins the damaged file. One killed earlier is simply done again.
TEST_F(SqliteStoreTest, ARecoveryStoppedHalfwayIsTakenUpByTheNextStart) {
    const std::string ready = path_ + ".recovered";
    {
        auto store = openHealthy(dir_ + "/elsewhere/prefs.sqlite3");
        ASSERT_TRUE(store);
        store->setInt("coins", 41);
    }
    // The other store is closed by now, so its main file holds everything and can be copied
    // without a log.
    fs::copy_file(dir_ + "/elsewhere/prefs.sqlite3", ready);
    const std::string kept = path_ + ".damaged-20260101-000000";
    // The dated file and the log still under the old name are what a kill between the two moves
    // leaves behind.
    writeBytes(kept, garbage(5000, 'd'));
    writeBytes(path_ + "-wal", garbage(3000, 'w'));
    {
        auto r = SqliteStore::open(path_);
        ASSERT_TRUE(r.store) << r.error;
        // Finishing an interrupted recovery is silent.
        EXPECT_TRUE(r.notices.empty()) << r.notices.front();
        EXPECT_EQ(r.store->getInt("coins", 0), 41);
    }
    EXPECT_FALSE(fs::exists(ready));
    // The log goes to the name of the damaged file it belongs to. Left under the old name, it
    // would lie beside the replacement as if it were that file's log.
    EXPECT_TRUE(holds(kept + "-wal", garbage(3000, 'w')));
    EXPECT_TRUE(holds(kept, garbage(5000, 'd')));

    // Killed before the damaged file went aside: the file in place decides, the rest goes.
    writeBytes(ready, garbage(100, 'r'));
    // This time the save is in place, so the leftover replacement is dropped unread. Its garbage
    // causes no notice, as openHealthy checks.
    auto entries = entriesAfterReopen(path_);
    EXPECT_EQ(entries.at("coins").i, 41);
    EXPECT_FALSE(fs::exists(ready));
}

// The commit count in the header wraps at 2^31: what still reads well in a damaged file is
// kept over the backup unless the backup was made after it, the nearer way round the circle.
struct SerialCase {
    // The two commit counts to write, and whether the row that reads well in the damaged file
    // should win over the backup's value.
    uint32_t damaged, backup;
    bool keptFromDamaged;
};

void PrintTo(const SerialCase& c, std::ostream* os) {
    *os << "damaged " << c.damaged << ", backup " << c.backup;
}

class SerialWrapTest : public SqliteStoreTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialWrapTest, TheNewerOfTheDamagedFileAndTheBackupWins) {
    // The table is spelled out because this file is made with plain SQL and not through a store.
    // Its columns have to match what the store expects, or the layout would count as the damage.
    const std::string layout =
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value NOT NULL);";
    const std::string source = dir_ + "/source/prefs.sqlite3";
    {
        auto store = openHealthy(source);
        ASSERT_TRUE(store);
        store->setInt("coins", 120);
        store->markSaveMoment();
    }
    fs::copy_file(source + ".backup", path_ + ".backup");
    // Overwrites the real commit count of the backup with the one from the table.
    execSql(path_ + ".backup", "PRAGMA user_version = " + std::to_string(GetParam().backup));
    // One row that reads wrong damages the file; the other reads well.
    execSql(path_, layout + "INSERT INTO prefs VALUES('coins', 0, 500);" +
                       "INSERT INTO prefs VALUES('bad', 0, 'lots');" +
                       "PRAGMA user_version = " + std::to_string(GetParam().damaged));
    auto r = SqliteStore::open(path_);
    ASSERT_TRUE(r.store) << r.error;
    // 500 can only come from the damaged file and 120 only from the backup.
    EXPECT_EQ(r.store->getInt("coins", 0), GetParam().keptFromDamaged ? 500 : 120);
    // The first notice names the damage, the second the backup, and the third tells which of the
    // two won for the values that read well.
    ASSERT_EQ(r.notices.size(), 3u);
    EXPECT_TRUE(contains(r.notices[2], GetParam().keptFromDamaged ? "kept from the damaged file"
                                                                  : "the backup is newer"))
        << r.notices[2];
}

// From 0x7ffffff0 it is 16 steps to the wrap and 5 more to 5, so 5 is 21 commits later, although
// it is the smaller number. In the same way 0 comes one step after 0x7fffffff. Equal counts go to
// the damaged file.
INSTANTIATE_TEST_SUITE_P(Cases, SerialWrapTest,
                         ::testing::Values(SerialCase{10, 9, true}, SerialCase{9, 10, false},
                                           SerialCase{7, 7, true}, SerialCase{5, 0x7ffffff0u, true},
                                           SerialCase{0x7ffffff0u, 5, false},
                                           SerialCase{0, 0x7fffffffu, true}));

TEST_F(SqliteStoreTest, DefaultPathFollowsXdgDataHomeThenHome) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // The environment belongs to the whole process, so both variables are put back for the tests
    // that follow. The optional keeps unset apart from set, and the text is copied because setenv
    // may invalidate the pointer from getenv.
    std::vector<Saved> saved;
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
        const char* v = getenv(name);
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    struct Case {
        std::optional<std::string> xdg;
        std::string home;
        std::string expected;
    };
    // The second case has a slash at the end of the folder, which must not be doubled in the
    // result. XDG_DATA_HOME goes before HOME when both are given.
    const std::vector<Case> cases = {
        {std::string("/data/xdg"), "/home/p", "/data/xdg/quellmark/prefs.sqlite3"},
        {std::string("/data/xdg/"), "/home/p", "/data/xdg/quellmark/prefs.sqlite3"},
        {std::nullopt, "/home/p", "/home/p/.local/share/quellmark/prefs.sqlite3"},
        {std::string(""), "/home/p", "/home/p/.local/share/quellmark/prefs.sqlite3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? "XDG_DATA_HOME=" + *c.xdg : "XDG_DATA_HOME unset");
        if (c.xdg) {
            setenv("XDG_DATA_HOME", c.xdg->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        setenv("HOME", c.home.c_str(), 1);
        EXPECT_EQ(SqliteStore::defaultPath(), c.expected);
    }
    for (const auto& s : saved) {
        if (s.value) {
            setenv(s.name, s.value->c_str(), 1);
        } else {
            unsetenv(s.name);
        }
    }
}

TEST_F(SqliteStoreTest, BackupIsRefreshedAtMostOncePerIntervalAtSaveMoments) {
    // The test moves this clock by hand, so no interval has to be waited out. It is atomic so that
    // the store may read it from another thread.
    std::atomic<int64_t> nowMs{1000};
    auto clock = [&] {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load()));
    };
    const std::string backup = path_ + ".backup";
    // Reads the backup through a copy, so looking at it neither locks nor changes it. The result
    // is -1 if it has no coins.
    auto backupCoins = [&] {
        auto entries = entriesOfCopy(backup);
        return entries.count("coins") ? entries.at("coins").i : -1;
    };
    {
        auto store = openHealthy(path_);
        ASSERT_TRUE(store);
        store->setClock(clock);
        store->setBackupInterval(std::chrono::seconds(60));

        store->setInt("coins", 1);
        store->flush();
        EXPECT_FALSE(fs::exists(backup)) << "only save moments make backups";

        store->setInt("coins", 2);
        store->markSaveMoment();
        store->flush();
        EXPECT_EQ(backupCoins(), 2) << "the first save moment makes a backup";

        // One millisecond short of the 60 seconds since the first backup, which was made at 1000.
        nowMs += 59999;
        store->setInt("coins", 3);
        store->markSaveMoment();
        store->flush();
        EXPECT_EQ(backupCoins(), 2) << "a second save moment within the interval";

        // Now exactly 60 seconds have passed, and that already counts: the limit itself belongs to
        // the next interval.
        nowMs += 1;
        store->setInt("coins", 4);
        store->markSaveMoment();
        store->flush();
        EXPECT_EQ(backupCoins(), 4) << "a save moment once the interval has passed";

        // Ten minutes pass, but an elapsed interval alone makes no backup. A save moment has to be
        // marked.
        nowMs += 600000;
        store->setInt("coins", 5);
        store->flush();
        EXPECT_EQ(backupCoins(), 4) << "a frame without a save moment";
    }
    // A new run makes its first backup at once, whatever the clock says.
    auto store = openHealthy(path_);
    ASSERT_TRUE(store);
    store->setClock(clock);
    store->setBackupInterval(std::chrono::seconds(60));
    store->setInt("coins", 6);
    store->markSaveMoment();
    store->flush();
    EXPECT_EQ(backupCoins(), 6);
    // The backup must not leave its temporary file in the folder.
    EXPECT_TRUE(names("prefs.sqlite3.backup.tmp").empty());
}

// How the save file was damaged.
enum class Damage {
    Garbage,
    GarbageWithLog,
    // Cut to half its size.
    Truncated,
    TruncatedWithLog,
    // The table has the right name but other columns.
    WrongLayout,
    // A row whose kind is none of those the store knows.
    UnknownKind,
    // A row of the integer kind that holds text.
    TextForInt,
    // A file of zero bytes. SQLite itself would open it as a new, empty database, so the store has
    // to notice this case.
    Empty,
    OtherDatabase,
    KeyChangedInTable,
    KeyChangedInIndex,
    // A sound file with the write-ahead log of another save beside it.
    ForeignLog
};

// gtest takes this as the last part of the test's name, where only letters, digits and underscores
// are allowed.
std::string damageName(const ::testing::TestParamInfo<Damage>& info) {
    switch (info.param) {
        case Damage::Garbage:
            return "Garbage";
        case Damage::GarbageWithLog:
            return "GarbageWithLog";
        case Damage::Truncated:
            return "Truncated";
        case Damage::TruncatedWithLog:
            return "TruncatedWithLog";
        case Damage::WrongLayout:
            return "WrongLayout";
        case Damage::UnknownKind:
            return "UnknownKind";
        case Damage::TextForInt:
            return "TextForInt";
        case Damage::Empty:
            return "Empty";
        case Damage::OtherDatabase:
            return "OtherDatabase";
        case Damage::KeyChangedInTable:
            return "KeyChangedInTable";
        case Damage::KeyChangedInIndex:
            return "KeyChangedInIndex";
        case Damage::ForeignLog:
            return "ForeignLog";
    }
    return "Unknown";
}

// damage() builds the damaged save for the current parameter and records two things: the exact
// bytes in original_, and the values a recovery may or must bring back in wrote_, spoiled_ and
// mustSalvage_. The expect helpers compare the result of an open with those records, so damage()
// has to run before that open.
class DamagedSaveTest : public SqliteStoreTest, public ::testing::WithParamInterface<Damage> {
  protected:
    // Leaves a damaged file at path_ (and maybe a log beside it) and remembers its bytes.
    void damage() {
        const std::string layout =
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value NOT NULL);";
        switch (GetParam()) {
            case Damage::Garbage:
                writeBytes(path_, garbage(5000, 'a'));
                break;
            case Damage::GarbageWithLog:
                writeBytes(path_, garbage(5000, 'a'));
                writeBytes(path_ + "-wal", garbage(3000, 'w'));
                writeBytes(path_ + "-shm", garbage(32768, 's'));
                break;
            case Damage::Truncated:
            case Damage::TruncatedWithLog: {
                // Runs before the store below opens the same path, and closes its own store first.
                fillWithSlots();
                std::string log;
                if (GetParam() == Damage::TruncatedWithLog) {
                    // Committed frames not yet copied into the file, as after a crash; the
                    // check must not copy them in either.
                    auto store = openHealthy(path_);
                    ASSERT_TRUE(store);
                    store->setInt("upgrade.level.slot-7", 70);
                    store->flush();
                    // Has to be read before the block ends, since the close removes the log. The
                    // assertion after the block checks that it did.
                    log = readBytes(path_ + "-wal");
                    ASSERT_FALSE(log.empty());
                }
                ASSERT_FALSE(fs::exists(path_ + "-wal"));
                const auto size = fs::file_size(path_);
                // More than four pages of 4096 bytes, so cutting the file in half takes whole
                // pages away and not just the tail of one.
                ASSERT_GT(size, 16384u);
                fs::resize_file(path_, size / 2);
                // The log goes back beside the shortened file, as if the run had crashed before
                // the file was cut.
                if (!log.empty()) writeBytes(path_ + "-wal", log);
                break;
            }
            case Damage::WrongLayout:
                execSql(path_,
                        "CREATE TABLE prefs(name TEXT, amount INTEGER);"
                        "INSERT INTO prefs VALUES('coins', 3)");
                break;
            case Damage::UnknownKind:
                execSql(path_, layout + "INSERT INTO prefs VALUES('coins', 7, 3)");
                break;
            case Damage::TextForInt:
                execSql(path_, layout + "INSERT INTO prefs VALUES('coins', 0, 'lots')");
                break;
            case Damage::Empty:
                writeBytes(path_, "");
                break;
            case Damage::OtherDatabase:
                execSql(path_,
                        "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);"
                        "INSERT INTO notes VALUES(1, 'groceries')");
                break;
            case Damage::KeyChangedInTable:
            case Damage::KeyChangedInIndex: {
                // One letter of a key changes in one b-tree page: each page stays well formed,
                // so only the full check sees that table and index disagree.
                saveThreeKeys();
                const bool inIndex = GetParam() == Damage::KeyChangedInIndex;
                // The key column is a TEXT PRIMARY KEY, for which SQLite keeps an automatic index
                // beside the table. Each key is therefore stored twice, on two different pages.
                const int page = rootPage(inIndex ? "sqlite_autoindex_prefs_1" : "prefs");
                std::string bytes = readBytes(path_);
                // SQLite numbers its pages from 1, so page 3 begins at byte 2 * 4096 = 8192. The
                // search starts there and must hit within that page, or the other copy of the key
                // would be changed.
                const size_t from = static_cast<size_t>(page - 1) * 4096;
                const size_t at = bytes.find("coins", from);
                ASSERT_NE(at, std::string::npos);
                ASSERT_LT(at, from + 4096);
                // "coins" becomes "coinz". The length stays the same, so the cell sizes and
                // offsets in the page remain valid.
                bytes[at + 4] = 'z';
                writeBytes(path_, bytes);
                spoiled_ = {"coins"};
                break;
            }
            case Damage::ForeignLog: {
                saveThreeKeys();
                // Another save's log, left by a crash, copied beside this one.
                const std::string other = dir_ + "/other/prefs.sqlite3";
                auto store = openHealthy(other);
                ASSERT_TRUE(store);
                // These values, 999 and 1, differ from the 500 and 57 of the save itself. They
                // would show if the foreign log were replayed.
                store->setInt("coins", 999);
                store->setInt("stage", 1);
                store->flush();
                // Copied while the other store is still open, because its close would empty the
                // log into its own file.
                fs::copy_file(other + "-wal", path_ + "-wal");
                break;
            }
        }
        // The bytes are taken after the stores of the cases above have closed, so they are what
        // the next open finds. A companion that does not exist gets no entry.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if (fs::exists(path_ + suffix)) original_[suffix] = readBytes(path_ + suffix);
        }
    }

    // A real save of many pages, closed cleanly so all of it is in the main file.
    void fillWithSlots() {
        auto store = openHealthy(path_);
        ASSERT_TRUE(store);
        // 400 rows fill enough pages for the cut. mustSalvage_ stays false, since which rows
        // survive depends on the pages that are lost.
        for (int i = 0; i < 400; ++i) {
            store->setInt("upgrade.level.slot-" + std::to_string(i), i);
            wrote_["upgrade.level.slot-" + std::to_string(i)] = intValue(i);
        }
    }

    // A small save, newer than the backup: several commits, closed cleanly.
    void saveThreeKeys() {
        auto store = openHealthy(path_);
        ASSERT_TRUE(store);
        // Coins is 500 here and 120 in the backup, so the comparison can tell where a value came
        // from.
        wrote_ = {{"coins", intValue(500)}, {"stage", intValue(57)}, {"gold", intValue(9)}};
        for (const auto& [key, v] : wrote_) {
            store->setInt(key, v.i);
            store->flush();
        }
        mustSalvage_ = true;
    }

    // Gives the page on which the named table or index begins, or 0 with a recorded failure if
    // there is none. With three rows the whole tree fits on that one page. Page 1 holds the
    // schema, so a real result is greater than 1.
    int rootPage(const std::string& name) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &stmt,
                           nullptr);
        sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        int page = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        EXPECT_GT(page, 1);
        return page;
    }

    // Every sound value of the damaged file is still there (or, where it could not be told
    // from damage, may be), over the backup's, and nothing else came in.
    void expectKeptWhatReadsWell(const Store::Values& entries,
                                 const std::map<std::string, Value>& backup) {
        // Starts from the backup and lays the file's sound values over it where they must come
        // back. After a changed key with a healthy backup, that is coins 120, because its own row
        // was hit, speed -1.25 from the backup, and stage 57 and gold 9 from the file.
        std::map<std::string, Value> expected = backup;
        for (const auto& [key, v] : wrote_) {
            if (spoiled_.count(key)) continue;
            if (mustSalvage_) expected[key] = v;
        }
        for (const auto& [key, v] : expected) {
            SCOPED_TRACE("key " + key);
            auto it = entries.find(key);
            ASSERT_NE(it, entries.end());
            // A value from the file is accepted as well as the expected one, because a truncated
            // file may give back more than the test can demand.
            const bool fromFile =
                wrote_.count(key) && !spoiled_.count(key) && sameBits(it->second, wrote_.at(key));
            EXPECT_TRUE(fromFile || sameBits(it->second, v));
        }
        // Other keys may appear only if the damaged file held them with the same bits, such as
        // slots that survived the cut. A key "coinz" or a value from a foreign log fails here.
        for (const auto& [key, v] : entries) {
            if (expected.count(key)) continue;
            SCOPED_TRACE("extra key " + key);
            ASSERT_TRUE(wrote_.count(key) && !spoiled_.count(key));
            EXPECT_TRUE(sameBits(v, wrote_.at(key)));
        }
    }

    // A real backup, made by a store at its save moment.
    void makeHealthyBackup() {
        // The backup comes from a save in another folder, so making it does not touch the damaged
        // file at path_.
        const std::string source = dir_ + "/source/prefs.sqlite3";
        {
            auto store = openHealthy(source);
            ASSERT_TRUE(store);
            store->setInt("coins", 120);
            store->setFloat("speed", -1.25f);
            store->markSaveMoment();
        }
        fs::copy_file(source + ".backup", path_ + ".backup");
    }

    // The damaged file and its log were moved aside whole, under one dated name.
    std::string expectKeptAside(const std::vector<std::string>& notices) {
        auto kept = names("prefs.sqlite3.damaged-", true);
        EXPECT_EQ(kept.size(), 1u);
        // Without exactly one kept file there is no name to compare, and kept[0] might not exist.
        if (kept.size() != 1) return {};
        const std::string keptPath = dir_ + "/" + kept[0];
        // Log and shared-memory file must share the kept file's new name, with just the suffix
        // added, so that SQLite would still find them together.
        for (const auto& [suffix, bytes] : original_) {
            SCOPED_TRACE("companion '" + suffix + "'");
            EXPECT_TRUE(holds(keptPath + suffix, bytes));
        }
        EXPECT_FALSE(notices.empty());
        if (!notices.empty()) {
            EXPECT_TRUE(contains(notices[0], path_ + " is damaged")) << notices[0];
            EXPECT_TRUE(contains(notices[0], keptPath)) << notices[0];
        }
        return keptPath;
    }

    // The store that came out of the recovery saves normally from then on.
    void expectSavesNormally(std::unique_ptr<SqliteStore> store) {
        // Writes one value, closes, and opens again without notices. This shows that the recovery
        // is complete and does not start over each time.
        ASSERT_TRUE(store);
        store->setInt("after", 1);
        store.reset();
        auto entries = entriesAfterReopen(path_);
        EXPECT_EQ(entries.count("after"), 1u);
    }

    // Bytes of the damaged save by suffix, where the empty suffix is the main file.
    std::map<std::string, std::string> original_;
    // The values the damaged file held, those whose rows were hit, and whether all the
    // others must come back (a truncated file may lose more than one can tell).
    std::map<std::string, Value> wrote_;
    // Keys that may not be taken from the damaged file, even though wrote_ lists them.
    std::set<std::string> spoiled_;
    bool mustSalvage_ = false;
};

TEST_P(DamagedSaveTest, GoesOnFromAHealthyBackup) {
    damage();
    makeHealthyBackup();
    const std::string backupBytes = readBytes(path_ + ".backup");
    auto r = SqliteStore::open(path_);
    ASSERT_TRUE(r.store) << r.error;
    expectKeptAside(r.notices);
    // The third notice, about values kept from the file, is certain only where they must come
    // back. A truncated save may or may not have it, so the lower limit is 2.
    ASSERT_GE(r.notices.size(), 2u);
    EXPECT_TRUE(contains(r.notices[1], "from the backup " + path_ + ".backup")) << r.notices[1];
    if (mustSalvage_) {
        ASSERT_EQ(r.notices.size(), 3u);
        EXPECT_TRUE(contains(r.notices[2], "kept from the damaged file")) << r.notices[2];
    }
    expectKeptWhatReadsWell(r.store->entries(),
                            {{"coins", intValue(120)}, {"speed", floatValue(-1.25f)}});
    // The recovery reads the backup but must leave it byte for byte as it was.
    EXPECT_TRUE(holds(path_ + ".backup", backupBytes));
    expectSavesNormally(std::move(r.store));
}

TEST_P(DamagedSaveTest, StartsEmptyWithoutABackup) {
    damage();
    auto r = SqliteStore::open(path_);
    ASSERT_TRUE(r.store) << r.error;
    expectKeptAside(r.notices);
    ASSERT_GE(r.notices.size(), 2u);
    EXPECT_TRUE(contains(r.notices[1], "no backup")) << r.notices[1];
    EXPECT_TRUE(contains(r.notices[1], "empty")) << r.notices[1];
    // With no backup to build on, what reads well in the file still counts. After a changed key,
    // stage 57 and gold 9 come back while coins is missing.
    expectKeptWhatReadsWell(r.store->entries(), {});
    expectSavesNormally(std::move(r.store));
}

TEST_P(DamagedSaveTest, StartsEmptyWhenTheBackupIsDamagedToo) {
    const std::string backupBytes = garbage(4096, 'B');
    damage();
    // Writing garbage here gives the recovery a backup that exists but cannot be used, which has
    // to be told apart from having none.
    writeBytes(path_ + ".backup", backupBytes);
    auto r = SqliteStore::open(path_);
    ASSERT_TRUE(r.store) << r.error;
    expectKeptAside(r.notices);
    expectKeptWhatReadsWell(r.store->entries(), {});
    auto keptBackups = names("prefs.sqlite3.backup.damaged-", true);
    // Both damaged files are kept, each under its own prefix, so neither overwrites the other and
    // the player loses nothing.
    ASSERT_EQ(keptBackups.size(), 1u);
    EXPECT_TRUE(holds(dir_ + "/" + keptBackups[0], backupBytes));
    ASSERT_GE(r.notices.size(), 2u);
    EXPECT_TRUE(contains(r.notices[1], "backup " + path_ + ".backup is damaged too"))
        << r.notices[1];
    EXPECT_TRUE(contains(r.notices[1], keptBackups[0])) << r.notices[1];
    EXPECT_TRUE(contains(r.notices[1], "empty")) << r.notices[1];
    expectSavesNormally(std::move(r.store));
}

INSTANTIATE_TEST_SUITE_P(AllDamages, DamagedSaveTest,
                         ::testing::Values(Damage::Garbage, Damage::GarbageWithLog,
                                           Damage::Truncated, Damage::TruncatedWithLog,
                                           Damage::WrongLayout, Damage::UnknownKind,
                                           Damage::TextForInt, Damage::Empty, Damage::OtherDatabase,
                                           Damage::KeyChangedInTable, Damage::KeyChangedInIndex,
                                           Damage::ForeignLog),
                         damageName);

TEST_F(SqliteStoreTest, DamagedAgainSoonAfterKeepsBothDamagedFiles) {
    const std::string first = garbage(5000, 'a');
    const std::string second = garbage(5000, 'b');
    writeBytes(path_, first);
    // The returned store is a temporary, destroyed at the end of this statement. The path is
    // therefore closed before the next garbage is written to it.
    ASSERT_TRUE(SqliteStore::open(path_).store);
    writeBytes(path_, second);
    ASSERT_TRUE(SqliteStore::open(path_).store);
    auto kept = names("prefs.sqlite3.damaged-", true);
    // Two recoveries can fall within the same second, when both files would get the same stamp.
    // The second then needs a counter to avoid replacing the first.
    ASSERT_EQ(kept.size(), 2u);
    // Sorted names put the plain stamp before its -2 and an earlier second before a later.
    EXPECT_TRUE(holds(dir_ + "/" + kept[0], first));
    EXPECT_TRUE(holds(dir_ + "/" + kept[1], second));
}

// Every key of a batch carries the batch number, so a half-written batch would show as keys
// with different numbers (or, for a batch that starts with delete-all, as missing keys).
constexpr int kKeysPerBatch = 40;

std::string batchKey(int k) {
    return "tower.slot-" + std::to_string(k);
}

// Body of the child process. It leaves only through _exit, with a different code for each failure,
// because returning would run the rest of the test a second time in the child. The parent prints
// that code.
[[noreturn]] void writeBatchesForever(const std::string& path, int32_t first, int readyFd) {
    auto r = SqliteStore::open(path);
    if (!r.store) _exit(2);
    if (!r.notices.empty()) _exit(3);
    r.store->setErrorSink([](const std::string&) { _exit(4); });
    for (int32_t n = first;; ++n) {
        // Every fifth batch clears the table first. A kill between the delete and the sets would
        // then show as missing keys if the two were not one transaction.
        if (n % 5 == 0) r.store->deleteAll();
        for (int k = 0; k < kKeysPerBatch; ++k) r.store->setInt(batchKey(k), n);
        if (n % 50 == 0) r.store->markSaveMoment();
        if (n == first) {
            // The first batch is flushed before the parent is told, so at least one whole batch is
            // in the file whenever the kill comes.
            r.store->flush();
            if (write(readyFd, "r", 1) != 1) _exit(5);
        } else {
            r.store->endFrame();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// A batch number if every key holds the same one, else nullopt.
std::optional<int32_t> wholeBatch(const std::map<std::string, Value>& entries) {
    // The exact size also rules out extra keys, so the loop has to look only for the expected
    // ones.
    if (entries.size() != kKeysPerBatch) return std::nullopt;
    std::optional<int32_t> n;
    for (int k = 0; k < kKeysPerBatch; ++k) {
        auto it = entries.find(batchKey(k));
        if (it == entries.end() || it->second.kind != Store::Kind::Int) return std::nullopt;
        // The first key sets the number, and each later key has to agree with it.
        if (n && *n != it->second.i) return std::nullopt;
        n = it->second.i;
    }
    return n;
}

TEST_F(SqliteStoreTest, KilledWhileWritingLeavesOnlyWholeBatches) {
    // A fixed seed gives the same sequence of delays each time the test runs.
    std::mt19937 rng(1234);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round starts a million higher, at 1, 1000001 and so on. A result below first would
        // thus be a batch from an earlier round that came back.
        const int32_t first = round * 1000000 + 1;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            writeBatchesForever(path_, first, ready[1]);
        }
        // With the parent's copy closed, the child holds the only write end. If the child ends
        // early, poll reports the hang-up at once instead of waiting 30 seconds, and the exit
        // status below tells the reason.
        close(ready[1]);
        pollfd pfd{ready[0], POLLIN, 0};
        const bool started = poll(&pfd, 1, 30000) == 1;
        close(ready[0]);
        if (started) {
            // Between 20 and 199 milliseconds, so the kills land at different points of the
            // writing.
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 180));
        }
        // SIGKILL cannot be caught, so the child gets no chance to flush or close anything.
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(started) << "the writer process never got going";
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the writer process stopped by itself with " << WEXITSTATUS(status);

        // All rounds use the same path, so each child continues on the file that the last kill
        // left. The reopen must give no notice: an unfinished commit is ordinary and not damage.
        auto entries = entriesAfterReopen(path_);
        auto n = wholeBatch(entries);
        ASSERT_TRUE(n) << entries.size() << " keys, not one whole batch";
        EXPECT_GE(*n, first);
        // The backup is checked by the same measure, since the kill may also come while one is
        // being made. A child killed early may not have reached a save moment yet.
        if (fs::exists(path_ + ".backup")) {
            auto backup = entriesOfCopy(path_ + ".backup");
            EXPECT_TRUE(wholeBatch(backup)) << "backup: " << backup.size() << " keys";
        }
    }
}

}  // namespace
}  // namespace qm
