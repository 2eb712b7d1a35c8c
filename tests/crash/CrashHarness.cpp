// The save's promise, step by step: for a save, a backup refresh, a recovery of a damaged file,
// a start without the file, a first start and an import, a process runs the store under the fault
// shim (FaultShim.c) once to count its file operations, then once for every step in turn, killed
// there or with that one operation failing. After each, the store is opened again and must come
// back at one of the runs that were committed, whole, never older than the last commit that
// reported success, with every healthy copy (the backup) and every damaged file's bytes still
// there. Reads also fail at random in a few runs, a tenth of them.
//
//   crash_harness [--jobs N] [--only SCENARIO] [--flaky RUNS] [--verbose]
//
// Prints the number of steps it crashed at and failed at; exits 1 on any broken promise.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/native/SqliteStore.h"

extern char** environ;

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr int kSlots = 20;
constexpr int kReportFd = 3;

std::string slot(int k) {
    return "slot-" + std::to_string(k);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void setRun(Store& store, int run) {
    for (int k = 0; k < kSlots; ++k) store.setInt(slot(k), run);
}

// The run the values hold when every slot holds the same one (0 for none at all).
std::optional<int> wholeRun(const Store::Values& values) {
    if (values.empty()) return 0;
    if (values.size() != kSlots) return std::nullopt;
    std::optional<int> run;
    for (int k = 0; k < kSlots; ++k) {
        auto it = values.find(slot(k));
        if (it == values.end() || it->second.kind != Store::Kind::Int) return std::nullopt;
        if (run && *run != it->second.i) return std::nullopt;
        run = it->second.i;
    }
    return run;
}

// ---- What runs under the shim ----

std::unique_ptr<SqliteStore> openOrExit(const std::string& path) {
    auto r = SqliteStore::open(path);
    if (!r.store) {
        std::fprintf(stderr, "subject: %s\n", r.error.c_str());
        std::exit(1);
    }
    r.store->setErrorSink([](const std::string&) {});
    return std::move(r.store);
}

// A commit that came back without a problem is reported; only those must survive.
void commit(SqliteStore& store, int run, bool saveMoment, bool clearFirst = false) {
    if (clearFirst) store.deleteAll();
    setRun(store, run);
    if (saveMoment) store.markSaveMoment();
    store.flush();
    if (store.saveProblem().empty()) {
        if (write(kReportFd, &run, sizeof run) != static_cast<ssize_t>(sizeof run)) std::exit(3);
    }
}

// ---- The scenarios ----

// A save made the ordinary way: every slot at run, and its backup.
void healthySave(const std::string& dir, int run) {
    auto r = SqliteStore::open(dir + "/prefs.sqlite3");
    if (!r.store) throw std::runtime_error(r.error);
    setRun(*r.store, run);
    r.store->markSaveMoment();
}

void exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        throw std::runtime_error(path + ": " + why);
    }
    sqlite3_close(db);
}

struct Scenario {
    const char* name;
    // Builds the state the process starts from.
    void (*prepare)(const std::string& dir);
    // What the process does with the store; it opens it itself.
    void (*play)(const std::string& path);
    int least, most;  // the runs a start afterwards may find
    bool emptyAllowed;
    std::optional<std::pair<int, int>> backup;  // the runs the backup may hold, when it must exist
    bool damaged;                               // the start state holds a damaged file to keep
    // An import: once it reported success, a copy kept aside must hold the run it replaced.
    std::optional<int> replaced;
};

const Scenario kScenarios[] = {
    {"save", [](const std::string& dir) { healthySave(dir, 1); },
     [](const std::string& path) {
         auto store = openOrExit(path);
         for (int run = 2; run <= 5; ++run) commit(*store, run, false, run == 4);
     },
     1, 5, false, std::make_pair(1, 1), false, std::nullopt},
    {"backup", [](const std::string& dir) { healthySave(dir, 1); },
     [](const std::string& path) {
         auto store = openOrExit(path);
         commit(*store, 2, true);
         commit(*store, 3, false);
     },
     1, 3, false, std::make_pair(1, 3), false, std::nullopt},
    {"recovery",
     [](const std::string& dir) {
         // The backup holds run 1; the file, newer, holds run 7 in every slot and one row that
         // reads wrong, so what reads well must be kept over the backup.
         const std::string source = dir + "/source";
         fs::create_directories(source);
         healthySave(source, 1);
         fs::copy_file(source + "/prefs.sqlite3.backup", dir + "/prefs.sqlite3.backup");
         fs::remove_all(source);
         std::string sql =
             "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value NOT NULL);"
             "INSERT INTO prefs VALUES('broken', 0, 'not a number');";
         for (int k = 0; k < kSlots; ++k)
             sql += "INSERT INTO prefs VALUES('" + slot(k) + "', 0, 7);";
         sql += "PRAGMA user_version = 50;";
         exec(dir + "/prefs.sqlite3", sql);
     },
     [](const std::string& path) {
         auto store = openOrExit(path);
         commit(*store, 8, false);
     },
     7, 8, false, std::make_pair(1, 1), true, std::nullopt},
    {"missing",
     [](const std::string& dir) {
         healthySave(dir, 5);
         fs::remove(dir + "/prefs.sqlite3");
     },
     [](const std::string& path) {
         auto store = openOrExit(path);
         commit(*store, 6, true);
     },
     5, 6, false, std::make_pair(5, 6), false, std::nullopt},
    {"fresh", [](const std::string&) {},
     [](const std::string& path) {
         auto store = openOrExit(path);
         commit(*store, 1, true);
     },
     0, 1, true, std::nullopt, false, std::nullopt},
    {"import", [](const std::string& dir) { healthySave(dir, 1); },
     [](const std::string& path) {
         auto store = openOrExit(path);
         std::map<std::string, Store::Value> run;
         for (int k = 0; k < kSlots; ++k) run[slot(k)] = Store::Value{Store::Kind::Int, 9, 0.0f};
         std::string keptAs;
         if (store->replaceAll(run, keptAs).empty()) {
             const int done = 9;
             if (write(kReportFd, &done, sizeof done) != static_cast<ssize_t>(sizeof done))
                 std::exit(3);
         }
     },
     1, 9, false, std::make_pair(1, 1), false, 1},
};

const Scenario* scenario(const std::string& name) {
    for (const Scenario& s : kScenarios)
        if (name == s.name) return &s;
    return nullptr;
}

// ---- The driver ----

enum class Mode { Count, Crash, Fail, Flaky };

const char* modeName(Mode m) {
    switch (m) {
        case Mode::Count:
            return "count";
        case Mode::Crash:
            return "crash";
        case Mode::Fail:
            return "fail";
        case Mode::Flaky:
            return "flaky";
    }
    return "?";
}

struct Job {
    Job(const Scenario* s, Mode m, long step = 0) : scenario(s), mode(m), at(step) {}
    const Scenario* scenario = nullptr;
    Mode mode = Mode::Count;
    long at = 0;  // the step, or the seed for flaky reads
    std::string dir;
    pid_t pid = -1;
    int reports = -1;
    std::chrono::steady_clock::time_point started;
};

struct Harness {
    std::string self;
    std::string shim;
    std::string root;
    bool verbose = false;
    std::map<std::string, std::string> templates;  // scenario -> folder of its start state
    std::map<std::string, std::string> damagedBytes;
    std::vector<std::string> failures;
    int jobsRun = 0;
};

std::string describe(const Job& j) {
    return std::string(j.scenario->name) + ", " + modeName(j.mode) +
           (j.mode == Mode::Flaky ? " seed " : " at step ") + std::to_string(j.at);
}

void copyFolder(const std::string& from, const std::string& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        fs::copy_file(e.path(), to + "/" + e.path().filename().string());
}

bool start(Harness& h, Job& j) {
    copyFolder(h.templates.at(j.scenario->name), j.dir);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "QM_FAULT_", 9) == 0 || std::strncmp(*e, "LD_PRELOAD=", 11) == 0 ||
            std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
            continue;
        env.push_back(*e);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The shim comes first in the list of libraries, ahead of the sanitizer's runtime; and an
    // error of the sanitizer must not look like a refused start (exit 1).
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0:exitcode=99");
    env.push_back("LD_PRELOAD=" + h.shim);
    env.push_back("QM_FAULT_DIR=" + j.dir);
    env.push_back(std::string("QM_FAULT_MODE=") + modeName(j.mode));
    if (j.mode == Mode::Flaky) {
        env.push_back("QM_FAULT_SEED=" + std::to_string(j.at));
        env.push_back("QM_FAULT_RATE=100");
    } else {
        env.push_back("QM_FAULT_AT=" + std::to_string(j.mode == Mode::Count ? 0 : j.at));
    }
    if (j.mode == Mode::Count) env.push_back("QM_FAULT_COUNT=" + j.dir + ".count");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = j.dir + "/prefs.sqlite3";
    std::vector<std::string> args = {h.self, "--subject", j.scenario->name, path};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int quiet = h.verbose ? -1 : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    j.started = std::chrono::steady_clock::now();
    j.pid = fork();
    if (j.pid == 0) {
        dup2(pipeFds[1], kReportFd);
        if (quiet >= 0) dup2(quiet, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (quiet >= 0) close(quiet);
    j.reports = pipeFds[0];
    return j.pid > 0;
}

// The newest run the process reported as committed, 0 for none.
int lastReported(int fd) {
    int last = 0, run = 0;
    while (read(fd, &run, sizeof run) == static_cast<ssize_t>(sizeof run))
        last = std::max(last, run);
    close(fd);
    return last;
}

// Opens a copy of a file elsewhere, the way a start from it would.
std::optional<int> runOfCopy(const std::string& file, const std::string& scratch,
                             std::string& why) {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::copy_file(file, scratch + "/prefs.sqlite3");
    auto r = SqliteStore::open(scratch + "/prefs.sqlite3");
    std::optional<int> run;
    if (!r.store) {
        why = r.error;
    } else if (!r.notices.empty()) {
        why = r.notices.front();
    } else {
        run = wholeRun(r.store->entries());
        if (!run) why = "it holds half a run";
    }
    r.store.reset();
    fs::remove_all(scratch);
    return run;
}

// The start after the fault, and what must hold once it has run.
void verify(Harness& h, const Job& j, int status, int reported) {
    const Scenario& s = *j.scenario;
    auto fail = [&](const std::string& what) { h.failures.push_back(describe(j) + ": " + what); };
    if (j.mode == Mode::Crash) {
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
            fail("the step was never reached (status " + std::to_string(status) + ")");
    } else if (j.mode == Mode::Count) {
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            fail("a run without faults did not end well (status " + std::to_string(status) + ")");
    } else if (!(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1))) {
        fail("the process broke down (status " + std::to_string(status) + ")");
    }
    const std::string path = j.dir + "/prefs.sqlite3";
    for (int pass = 0; pass < 2; ++pass) {
        auto r = SqliteStore::open(path);
        if (!r.store) return fail("the next start cannot open the save: " + r.error);
        // The second start finds everything in order: whatever the first had to mend is mended.
        if (pass == 1 && !r.notices.empty()) fail("a second start still reports: " + r.notices[0]);
        const std::optional<int> run = wholeRun(r.store->entries());
        r.store.reset();
        if (!run) return fail("the save holds half a run");
        if (*run == 0 && !s.emptyAllowed) return fail("the save came back empty");
        if (*run != 0 && (*run < s.least || *run > s.most))
            return fail("the save holds run " + std::to_string(*run) + ", not one from " +
                        std::to_string(s.least) + " to " + std::to_string(s.most));
        if (*run < reported)
            return fail("the save holds run " + std::to_string(*run) + ", older than run " +
                        std::to_string(reported) + " whose commit reported success");
    }
    const std::string backup = path + ".backup";
    if (s.backup) {
        if (!fs::exists(backup)) return fail("the backup is gone");
        std::string why;
        std::optional<int> run = runOfCopy(backup, j.dir + ".probe", why);
        if (!run) return fail("the backup no longer opens healthy: " + why);
        if (*run < s.backup->first || *run > s.backup->second)
            return fail("the backup holds run " + std::to_string(*run));
    }
    if (s.replaced && reported > *s.replaced) {
        bool found = false;
        for (const auto& e : fs::directory_iterator(j.dir)) {
            const std::string name = e.path().filename().string();
            if (name.find(".replaced-") == std::string::npos) continue;
            std::string why;
            found = found || runOfCopy(e.path().string(), j.dir + ".probe", why) == *s.replaced;
        }
        if (!found) return fail("the run the import replaced is not kept");
    }
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(j.dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".damaged-") == std::string::npos) continue;
        if (!s.damaged) return fail("a healthy file went aside as " + name);
        kept.push_back(e.path().string());
    }
    if (s.damaged) {
        const std::string& original = h.damagedBytes.at(s.name);
        bool found = false;
        for (const std::string& k : kept) found = found || readBytes(k) == original;
        if (!found) fail("the damaged file's bytes are not kept");
    }
}

// Runs the jobs, a few at a time, and checks each as it ends.
void runAll(Harness& h, std::deque<Job> jobs, int parallel, std::vector<long>* counts = nullptr) {
    std::vector<Job> running;
    int slotNumber = 0;
    while (!jobs.empty() || !running.empty()) {
        while (!jobs.empty() && static_cast<int>(running.size()) < parallel) {
            Job j = jobs.front();
            jobs.pop_front();
            j.dir = h.root + "/job-" + std::to_string(slotNumber++);
            if (!start(h, j)) {
                h.failures.push_back(describe(j) + ": cannot start the process");
                continue;
            }
            running.push_back(j);
        }
        int status = 0;
        pid_t done = waitpid(-1, &status, WNOHANG);
        if (done < 0) break;
        if (done == 0) {
            // A process that hangs (on a FIFO, say) is a broken promise too.
            const auto now = std::chrono::steady_clock::now();
            for (Job& j : running)
                if (now - j.started > std::chrono::seconds(60)) kill(j.pid, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        auto it = std::find_if(running.begin(), running.end(),
                               [&](const Job& j) { return j.pid == done; });
        if (it == running.end()) continue;
        Job j = *it;
        running.erase(it);
        const int reported = lastReported(j.reports);
        ++h.jobsRun;
        if (j.mode == Mode::Count) {
            std::ifstream in(j.dir + ".count");
            long n = 0;
            in >> n;
            if (counts) counts->push_back(n);
            fs::remove(j.dir + ".count");
        }
        const size_t before = h.failures.size();
        verify(h, j, status, reported);
        if (h.verbose)
            std::cerr << describe(j) << ": reported " << reported << ", status " << status << "\n";
        // Kept for a look when asked for.
        if (!(h.verbose && h.failures.size() > before)) fs::remove_all(j.dir);
    }
}

int drive(int argc, char** argv) {
    Harness h;
    h.self = fs::canonical("/proc/self/exe").string();
    h.shim = QM_FAULT_SHIM;
    int parallel = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    std::string only;
    int flakyRuns = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--jobs" && i + 1 < argc) {
            parallel = std::clamp(std::atoi(argv[++i]), 1, 64);
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--flaky" && i + 1 < argc) {
            flakyRuns = std::max(0, std::atoi(argv[++i]));
        } else if (a == "--verbose") {
            h.verbose = true;
        } else {
            std::cerr << "usage: crash_harness [--jobs N] [--only SCENARIO] [--flaky RUNS] "
                         "[--verbose]\n";
            return 2;
        }
    }
    std::string tmpl = (fs::temp_directory_path() / "qm-crash-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::perror("crash_harness");
        return 1;
    }
    h.root = tmpl;
    const auto began = std::chrono::steady_clock::now();

    std::vector<const Scenario*> chosen;
    for (const Scenario& s : kScenarios)
        if (only.empty() || only == s.name) chosen.push_back(&s);
    for (const Scenario* s : chosen) {
        const std::string dir = h.root + "/start-" + s->name;
        fs::create_directories(dir);
        s->prepare(dir);
        h.templates[s->name] = dir;
        if (s->damaged) h.damagedBytes[s->name] = readBytes(dir + "/prefs.sqlite3");
    }
    // A clean run of each counts its steps (and must keep the promise too).
    std::deque<Job> counting;
    for (const Scenario* s : chosen) counting.push_back(Job(s, Mode::Count));
    std::vector<long> counts;
    runAll(h, counting, 1, &counts);
    std::deque<Job> jobs;
    long crashed = 0, failed = 0;
    for (size_t i = 0; i < chosen.size() && i < counts.size(); ++i) {
        std::cout << "crash harness: " << chosen[i]->name << ": " << counts[i] << " steps\n";
        for (long at = 1; at <= counts[i]; ++at) {
            jobs.push_back(Job(chosen[i], Mode::Crash, at));
            jobs.push_back(Job(chosen[i], Mode::Fail, at));
        }
        crashed += counts[i];
        failed += counts[i];
    }
    // Reads that fail at random, a tenth of them, as a sick disk would.
    int flaky = 0;
    for (const Scenario* s : chosen) {
        if (std::string(s->name) != "save" && std::string(s->name) != "recovery") continue;
        for (int seed = 1; seed <= flakyRuns; ++seed, ++flaky)
            jobs.push_back(Job(s, Mode::Flaky, seed));
    }
    runAll(h, jobs, parallel);
    if (!h.verbose || h.failures.empty()) fs::remove_all(h.root);

    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << "crash harness: crashed at " << crashed << " steps and failed at " << failed
              << " steps of " << chosen.size() << " scenarios, " << flaky
              << " runs with a tenth of the reads failing; " << h.jobsRun << " runs in "
              << static_cast<int>(took + 0.5) << " s\n";
    if (h.failures.empty()) {
        std::cout << "crash harness: every start after a fault found a committed run, whole, "
                     "and lost nothing\n";
        return 0;
    }
    std::map<std::string, int> byScenario;
    for (const std::string& f : h.failures) ++byScenario[f.substr(0, f.find(','))];
    std::cout << "crash harness: " << h.failures.size() << " broken promises (";
    for (auto it = byScenario.begin(); it != byScenario.end(); ++it)
        std::cout << (it == byScenario.begin() ? "" : ", ") << it->first << " " << it->second;
    std::cout << "):\n";
    for (size_t i = 0; i < h.failures.size() && i < 40; ++i)
        std::cout << "  " << h.failures[i] << "\n";
    return 1;
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--subject") {
        const qm::Scenario* s = qm::scenario(argv[2]);
        if (!s) return 2;
        s->play(argv[3]);
        return 0;
    }
    try {
        return qm::drive(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "crash_harness: " << e.what() << "\n";
        return 1;
    }
}
