// The log: a ring of its last lines, what the dump and tests read of it, what a crash and
// --log write of it, and --verbose.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "ProcessUtil.h"
#include "app/CrashLog.h"
#include "platform/Log.h"

namespace qm::testing {
namespace {

std::string line(uint64_t n) {
    return "line " + std::to_string(n);
}

// n lines, every tenth an error.
void fill(Log& log, uint64_t from, uint64_t to) {
    for (uint64_t n = from; n < to; ++n) (n % 10 == 0 ? log.error(line(n)) : log.debug(line(n)));
}

std::string texts(const std::vector<Log::Line>& lines) {
    std::string all;
    for (const Log::Line& l : lines) all += logText(l) + "\n";
    return all;
}

// What a log holding lines [from, to) writes.
std::string expected(uint64_t from, uint64_t to) {
    std::string all;
    for (uint64_t n = from; n < to; ++n) all += (n % 10 == 0 ? "error: " : "") + line(n) + "\n";
    return all;
}

// Equal texts, or where they part (the texts are thousands of lines long).
::testing::AssertionResult sameText(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    const size_t from = at > 40 ? at - 40 : 0;
    return ::testing::AssertionFailure()
           << "the texts part at byte " << at << " of " << got.size() << " (want " << want.size()
           << "): got \"" << got.substr(from, 120) << "\", want \"" << want.substr(from, 120)
           << "\"";
}

TEST(LogRing, KeepsTheLastLinesAndHandsTheUnreadOnesOnce) {
    Log log;
    fill(log, 0, 5);
    EXPECT_TRUE(sameText(texts(log.lines()), expected(0, 5)));
    EXPECT_TRUE(log.contains("line 3"));
    log.clear();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(log.contains("line 3"));
    // Read or not, the ring still has them for a crash.
    EXPECT_TRUE(sameText(texts(log.kept()), expected(0, 5)));

    // Past the ring's size the oldest go, for the readers and the ring alike.
    const uint64_t total = Log::kKeep + 1234;
    fill(log, 5, total);
    EXPECT_TRUE(sameText(texts(log.lines()), expected(total - Log::kKeep, total)));
    EXPECT_TRUE(sameText(texts(log.kept()), expected(total - Log::kKeep, total)));
    EXPECT_FALSE(log.contains(line(total - Log::kKeep - 1)));
    EXPECT_TRUE(log.contains(line(total - Log::kKeep)));
    log.clear();
    fill(log, total, total + 2);
    EXPECT_TRUE(sameText(texts(log.lines()), expected(total, total + 2)));
}

TEST(LogRing, TheSinkSeesEveryLineAsItIsWritten) {
    Log log;
    std::string seen;
    log.setSink([&](const Log::Line& l) { seen += logText(l) + "\n"; });
    fill(log, 0, Log::kKeep + 20);
    EXPECT_TRUE(sameText(seen, expected(0, Log::kKeep + 20)));
}

TEST(LogRing, WriteKeptGivesWhatTheRingHolds) {
    TempDir dir;
    for (uint64_t total : {uint64_t{0}, uint64_t{3}, uint64_t{Log::kKeep + 7}}) {
        SCOPED_TRACE(total);
        Log log;
        fill(log, 0, total);
        const std::string file = dir.file("kept" + std::to_string(total));
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        log.writeKept(fd);
        ::close(fd);
        EXPECT_TRUE(
            sameText(readFile(file), expected(total > Log::kKeep ? total - Log::kKeep : 0, total)));
    }
}

// ---- A crash writes what the ring holds ----

enum class Crash { Segfault, Abort, Uncaught };
struct CrashCase {
    const char* name;
    Crash how;
    bool withLogFile;  // --log FILE was given
    std::string cause;
};
void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.name;
}
class CrashLogTest : public ::testing::TestWithParam<CrashCase> {};

[[noreturn]] void crashBy(Crash how) {
    switch (how) {
        case Crash::Segfault:
            raise(SIGSEGV);
            break;
        case Crash::Abort:
            std::abort();
        case Crash::Uncaught:
            // Thrown where nothing catches it for good (the test's own catching aside).
            try {
                throw std::runtime_error("the board is on fire");
            } catch (...) {
                std::terminate();
            }
    }
    std::abort();
}

// Killed by the signal; under the address sanitizer a SIGSEGV ends in its report instead.
bool diedOfTheCrash(int status) {
    return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

TEST_P(CrashLogTest, TheLastLinesAndTheCauseAreWritten) {
    const CrashCase& c = GetParam();
    TempDir dir;
    const std::string crashFile = dir.file("state/quellmark/crash.log");
    const std::string logFile = dir.file("game.log");
    const uint64_t total = Log::kKeep + 50;
    EXPECT_EXIT(
        {
            Log log;
            fill(log, 0, total);
            crash::install(crashFile, "quellmark 9.9 (test)");
            crash::watch(&log);
            if (c.withLogFile) {
                int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                [[maybe_unused]] ssize_t n = ::write(fd, "earlier\n", 8);
                crash::setLogFile(fd);
            }
            crashBy(c.how);
        },
        diedOfTheCrash, "quellmark: crashed: " + c.cause);
    if (c.withLogFile) {
        // The file had every line already; the crash adds its cause, and no crash file.
        EXPECT_EQ(readFile(logFile), "earlier\ncrashed: " + c.cause + "\n");
        EXPECT_FALSE(std::filesystem::exists(crashFile));
    } else {
        EXPECT_TRUE(sameText(readFile(crashFile), "quellmark 9.9 (test)\n" +
                                                      expected(total - Log::kKeep, total) +
                                                      "crashed: " + c.cause + "\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrashLogTest,
    ::testing::Values(
        CrashCase{"segfault", Crash::Segfault, false, "SIGSEGV, a bad memory access"},
        CrashCase{"abort", Crash::Abort, false, "SIGABRT, the program stopped itself"},
        CrashCase{"uncaughtException", Crash::Uncaught, false,
                  "an exception that nobody caught: the board is on fire"},
        CrashCase{"abortWithALogFile", Crash::Abort, true, "SIGABRT, the program stopped itself"}),
    [](const ::testing::TestParamInfo<CrashCase>& i) { return std::string(i.param.name); });

// ---- The command line: --log and --verbose ----

TEST(LogFlags, TheLogFileGetsEveryLineAndVerbosePrintsTheDebugLines) {
    TempDir dir;
    const std::string file = dir.file("game.log");
    Ran quiet = runGame("--store :memory: --headless --seconds 20 --autoplay --log '" + file + "'");
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    const std::string written = readFile(file);
    EXPECT_EQ(written.rfind("quellmark " QM_VERSION " (commit ", 0), 0u) << written.substr(0, 200);
    EXPECT_NE(written.find("\nautoplay: "), std::string::npos) << written.substr(0, 400);
    EXPECT_EQ(quiet.err.find("debug: "), std::string::npos) << quiet.err;

    Ran loud = runGame("--store :memory: --headless --seconds 20 --autoplay --verbose");
    ASSERT_EQ(loud.code, 0) << loud.err;
    EXPECT_NE(loud.err.find("quellmark: debug: autoplay: "), std::string::npos) << loud.err;

    Ran unwritable = runGame("--store :memory: --headless --seconds 1 --log '" +
                             dir.file("no/such/folder/game.log") + "'");
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_NE(unwritable.err.find("no/such/folder/game.log"), std::string::npos) << unwritable.err;
    EXPECT_TRUE(unwritable.out.empty());
}

}  // namespace
}  // namespace qm::testing
