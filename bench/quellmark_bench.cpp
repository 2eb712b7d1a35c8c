// The game's one benchmark table: two late scenarios played headless (frame times, objects,
// pairs, the overlap step against a bare broadphase replay of the same boxes, the store's
// frame-side cost against raw prepared UPSERTs, heap allocations per frame), each over several
// trials; the software renderer drawing the heavy scene; the frame against the objects alive;
// and an autoplayed run from a new save.
//
//   quellmark_bench [--quick] [--trials N] [--budget SECONDS] [--report FILE.svg]
//     --quick     shorter runs (a smoke test of the table, not numbers to quote)
//     --trials    trials of each scenario (default 5, 2 with --quick)
//     --budget    game seconds the autoplayed run may take (default 7200)
//     --report    the autoplayed run's progression plot
//     --alloc-sites  after each scenario, list where its measured allocations came from

#include <dlfcn.h>
#include <execinfo.h>
#include <stdlib.h>
#include <time.h>

#include <SDL.h>
#include <box2d/b2_dynamic_tree.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/LuoJi.h"
#include "enemies/TankeFasheqi.h"
#include "hero/Player.h"
#include "platform/Engine.h"
#include "platform/native/SqliteStore.h"
#include "render/Renderer.h"
#include "render/TextCache.h"
#include "run/AutoPlayer.h"
#include "run/ProgressReport.h"
#include "run/Session.h"

// Every heap allocation the frame thread makes is counted while counting is on; the save
// thread's own work goes on beside the frames and is not theirs. (GCC sees malloc and free
// pair up across these replacements only through the names, hence the pragma.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
thread_local bool counting = false;
long allocations = 0;
}  // namespace

// With --alloc-sites every counted allocation also records its call stack, tallied in a
// fixed table (no allocation of its own) and printed, symbolised, after the scenario.
namespace {
bool tallySites = false;
thread_local bool inTally = false;
constexpr int kDepth = 14;
constexpr size_t kSites = 8192;
struct Site {
    uint64_t hash = 0;
    long count = 0;
    int depth = 0;
    void* pcs[kDepth] = {};
};
Site sites[kSites];

__attribute__((noinline)) void tallySite() {
    if (inTally) return;
    inTally = true;
    void* pcs[kDepth + 2];
    int n = backtrace(pcs, kDepth + 2) - 2;  // without this function and operator new
    if (n > 0) {
        uint64_t h = 1469598103934665603ull;
        for (int i = 0; i < n; ++i)
            h = (h ^ reinterpret_cast<uintptr_t>(pcs[i + 2])) * 1099511628211ull;
        for (size_t k = 0; k < kSites; ++k) {
            Site& s = sites[(h + k) % kSites];
            if (s.count == 0) {
                s.hash = h;
                s.depth = n;
                std::copy(pcs + 2, pcs + 2 + n, s.pcs);
            } else if (s.hash != h) {
                continue;
            }
            ++s.count;
            break;
        }
    }
    inTally = false;
}
}  // namespace

void* operator new(std::size_t n) {
    if (counting) {
        ++allocations;
        if (tallySites) tallySite();
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
// The library's sorts ask for their scratch this way; it must come from the same place.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept {
    return operator new(n, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Seconds of CPU this thread has used: a frame's own cost, whatever else the machine runs
// (time the thread spends preempted does not count).
double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Counting stops while the benchmark does its own bookkeeping.
struct NotCounted {
    bool was = std::exchange(counting, false);
    ~NotCounted() { counting = was; }
};

// Hands each frame's batch to a real save file, timing what the frame thread pays for it,
// and keeps the batches so the same writes can be replayed as raw UPSERTs.
class TimedStore : public qm::Store {
  public:
    explicit TimedStore(qm::SqliteStore& file) : file_(file) {}
    double seconds = 0;
    long batches = 0;
    std::vector<Batch> recorded;

  protected:
    void persist(Batch batch) override {
        {
            NotCounted quiet;
            recorded.push_back(batch);
        }
        auto t0 = Clock::now();
        if (batch.clearFirst) file_.deleteAll();
        for (auto& [key, v] : batch.sets)
            v.kind == Kind::Int ? file_.setInt(key, v.i) : file_.setFloat(key, v.f);
        if (batch.saveMoment) file_.markSaveMoment();
        file_.endFrame();
        seconds += since(t0);
        ++batches;
        recycle(batch);  // handed back, as the game's own save store does
    }

  private:
    qm::SqliteStore& file_;
};

// The same writes, done the plain way on the frame thread: one transaction of prepared UPSERTs
// per batch, each committed to disk before the frame goes on.
double rawUpserts(const std::string& path, const std::vector<qm::Store::Batch>& batches) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);  // waited for: on disk
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value)", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* up = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO kv(key, value) VALUES(?, ?) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       -1, &up, nullptr);
    auto t0 = Clock::now();
    for (const qm::Store::Batch& b : batches) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        if (b.clearFirst) sqlite3_exec(db, "DELETE FROM kv", nullptr, nullptr, nullptr);
        for (const auto& [key, v] : b.sets) {
            sqlite3_bind_text(up, 1, key.c_str(), -1, SQLITE_STATIC);
            if (v.kind == qm::Store::Kind::Int)
                sqlite3_bind_int(up, 2, v.i);
            else
                sqlite3_bind_double(up, 2, static_cast<double>(v.f));
            sqlite3_step(up);
            sqlite3_reset(up);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    double s = since(t0);
    sqlite3_finalize(up);
    sqlite3_close(db);
    return s;
}

// A bare b2DynamicTree fed the same boxes after every step: move every proxy, query from the
// colliders that listen, count the boxes that overlap. No shapes, no bookkeeping, no events.
class BareReplay {
  public:
    double seconds = 0;
    long candidates = 0;

    void step(const std::vector<qm::Physics::Entry>& entries) {
        {
            NotCounted quiet;
            ++generation_;
            for (const auto& e : entries) seen_[e.serial].generation = generation_;
            for (auto it = seen_.begin(); it != seen_.end();) {
                if (it->second.generation != generation_) {
                    if (it->second.proxy >= 0) tree_.DestroyProxy(it->second.proxy);
                    it = seen_.erase(it);
                } else {
                    ++it;
                }
            }
            for (const auto& e : entries) slots_.push_back(&seen_[e.serial]);
        }
        auto t0 = Clock::now();
        for (size_t i = 0; i < entries.size(); ++i) {
            b2AABB box;
            box.lowerBound.Set(entries[i].box.x0, entries[i].box.y0);
            box.upperBound.Set(entries[i].box.x1, entries[i].box.y1);
            Slot& s = *slots_[i];
            if (s.proxy < 0)
                s.proxy = tree_.CreateProxy(box, nullptr);
            else
                tree_.MoveProxy(s.proxy, box, b2Vec2(0, 0));
            s.box = box;
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].listener) continue;
            Query q{this, &slots_[i]->box};
            tree_.Query(&q, slots_[i]->box);
        }
        seconds += since(t0);
        slots_.clear();
    }

  private:
    struct Slot {
        int proxy = -1;
        long generation = 0;
        b2AABB box;
    };
    struct Query {
        BareReplay* self;
        const b2AABB* box;
        bool QueryCallback(int32 id) {
            if (b2TestOverlap(*box, self->tree_.GetFatAABB(id))) ++self->candidates;
            return true;
        }
    };
    b2DynamicTree tree_;
    std::unordered_map<uint32_t, Slot> seen_;
    std::vector<Slot*> slots_;
    long generation_ = 0;
};

struct Scenario {
    const char* name;
    std::vector<std::pair<const char*, int>> keys;
    double warmup;   // game seconds before measuring
    double measure;  // game seconds measured
    bool heavy;      // keep the guns old and agility on
};

// Prints the busiest call stacks of the allocations tallied, per measured frame, and empties
// the table for the next scenario.
void printSites(const char* scenario, long frames) {
    std::vector<Site*> busy;
    for (Site& s : sites)
        if (s.count) busy.push_back(&s);
    std::sort(busy.begin(), busy.end(), [](Site* a, Site* b) { return a->count > b->count; });
    std::printf("allocation sites of %s (per frame, busiest first):\n", scenario);
    std::map<void*, std::string> names;  // each address looked up once
    for (size_t i = 0; i < busy.size() && i < 400; ++i) {
        Site& s = *busy[i];
        std::printf("%8.3f /frame\n", static_cast<double>(s.count) / static_cast<double>(frames));
        for (int d = 0; d < s.depth; ++d) {
            auto known = names.find(s.pcs[d]);
            if (known != names.end()) {
                std::printf("%s", known->second.c_str());
                continue;
            }
            std::string& name = names[s.pcs[d]];
            Dl_info info{};
            if (!dladdr(s.pcs[d], &info) || !info.dli_fname) continue;
            auto offset = reinterpret_cast<uintptr_t>(s.pcs[d]) -
                          reinterpret_cast<uintptr_t>(info.dli_fbase) - 1;
            if (info.dli_sname) {  // a shared library's exported name is enough
                name = "           " + std::string(info.dli_sname) + "\n";
                std::printf("%s", name.c_str());
                continue;
            }
            char cmd[1024];
            std::snprintf(cmd, sizeof cmd, "addr2line -C -f -p -s -e '%s' %#zx", info.dli_fname,
                          static_cast<size_t>(offset));
            if (FILE* pipe = popen(cmd, "r")) {
                char line[512];
                while (std::fgets(line, sizeof line, pipe))
                    name += "           " + std::string(line);
                std::printf("%s", name.c_str());
                pclose(pipe);
            }
        }
    }
    for (Site& s : sites) s = Site{};
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// The spread of one figure over the trials.
struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return s;
}

// Keeps a scenario playing: the heroes at full health, so it measures play and not a death
// screen; the heavy one also keeps the tank guns past 540 s of age (firing at their fastest)
// and agility on.
void keepPlaying(qm::Session& session, bool heavy) {
    NotCounted quiet;
    qm::Scene* scene = session.engine().scene();
    for (qm::Player* p : scene->findComponents<qm::Player>()) {
        p->xianxue = p->zongxue;
        p->xianyoumoli = p->zongmoli;
    }
    if (!heavy) return;
    for (qm::TankeFasheqi* g : scene->findComponents<qm::TankeFasheqi>())
        g->fashekongzhitimg = std::max(g->fashekongzhitimg, 541.0f);
    if (qm::LuoJi* l = qm::LuoJi::Luoji11()) l->minjietime = 10;
}

// A scenario's game on its own save file, the writes timed on their way to it.
struct Game {
    std::unique_ptr<qm::SqliteStore> file;
    std::unique_ptr<TimedStore> store;
    std::unique_ptr<qm::Session> session;
};

Game start(const Scenario& sc, const std::string& path) {
    Game g;
    auto opened = qm::SqliteStore::open(path);
    if (!opened.store) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        std::exit(1);
    }
    g.file = std::move(opened.store);
    g.store = std::make_unique<TimedStore>(*g.file);
    for (auto [key, value] : sc.keys) g.store->setInt(key, value);
    g.session = std::make_unique<qm::Session>(*g.store, 3);
    g.session->load();
    return g;
}

// One trial of a scenario: only the game's own frames run and are timed.
struct Trial {
    double p50 = 0, p99 = 0, max = 0;  // ms of CPU
    double wallP99 = 0;                // ms
    double objects = 0, pairs = 0;
    double overlapUs = 0, bareUs = 0;
    double storeUs = 0, rawUs = 0;
    long allocs = 0;
    double allocsPerFrame = 0;
    double rtEarly = 0, rtLate = 0;
};

Trial playTrial(const Scenario& sc, const std::string& folder, int trial, Game* keep = nullptr) {
    Trial row;
    std::string base = folder + "/" + sc.name + "-" + std::to_string(trial);
    Game g = start(sc, base + ".sqlite3");
    qm::Engine& engine = g.session->engine();
    qm::Physics& physics = engine.physics();
    long warm = std::lround(sc.warmup * 60), measured = std::lround(sc.measure * 60);
    long early = std::min(warm, 60L * 30), late = std::min(measured, 60L * 30);
    std::vector<double> frameMs, wallMs;
    frameMs.reserve(static_cast<size_t>(measured));
    wallMs.reserve(static_cast<size_t>(measured));
    double realEarly = 0, realLate = 0, objects = 0, pairs = 0, overlapAtWarm = 0;
    uint64_t stepsAtWarm = 0;
    long framesWithSteps = 0;
    for (long f = 0; f < warm + measured; ++f) {
        keepPlaying(*g.session, sc.heavy);
        bool measuring = f >= warm;
        if (f == warm) {
            g.store->seconds = 0;
            g.store->batches = 0;
            g.store->recorded.clear();
            stepsAtWarm = physics.stepsRun();
            overlapAtWarm = physics.stepSeconds();
            allocations = 0;
        }
        uint64_t steps = physics.stepsRun();
        counting = measuring;
        auto t0 = Clock::now();
        double c0 = cpuNow();
        g.session->frames(1);
        double cpu = cpuNow() - c0;
        double dt = since(t0);
        counting = false;
        if (f < early) realEarly += dt;
        if (f >= warm + measured - late) realLate += dt;
        if (!measuring) continue;
        frameMs.push_back(cpu * 1000);
        wallMs.push_back(dt * 1000);
        objects += static_cast<double>(engine.scene()->objectCount());
        if (physics.stepsRun() > steps) {
            pairs += static_cast<double>(physics.touchingPairs());
            ++framesWithSteps;
        }
    }
    row.allocs = allocations;
    row.allocsPerFrame = static_cast<double>(row.allocs) / static_cast<double>(measured);
    row.p50 = percentile(frameMs, 0.50);
    row.p99 = percentile(frameMs, 0.99);
    row.max = percentile(frameMs, 1.0);
    row.wallP99 = percentile(wallMs, 0.99);
    row.objects = objects / static_cast<double>(measured);
    row.pairs = framesWithSteps ? pairs / static_cast<double>(framesWithSteps) : 0;
    uint64_t stepsMeasured = physics.stepsRun() - stepsAtWarm;
    row.overlapUs = stepsMeasured ? (physics.stepSeconds() - overlapAtWarm) * 1e6 /
                                        static_cast<double>(stepsMeasured)
                                  : 0;
    row.storeUs = g.store->seconds * 1e6 / static_cast<double>(measured);
    row.rawUs =
        rawUpserts(base + ".raw.sqlite3", g.store->recorded) * 1e6 / static_cast<double>(measured);
    row.rtEarly = realEarly > 0 ? static_cast<double>(early) / 60.0 / realEarly : 0;
    row.rtLate = realLate > 0 ? static_cast<double>(late) / 60.0 / realLate : 0;
    if (keep) *keep = std::move(g);
    return row;
}

// The same game again, untimed, with the bare broadphase fed each measured step's boxes
// right after the step: its own figure, kept out of the timed frames of the trials.
double bareReplay(const Scenario& sc, const std::string& folder, int trial) {
    NotCounted quiet;
    Game g = start(sc, folder + "/" + sc.name + "-" + std::to_string(trial) + ".replay.sqlite3");
    qm::Physics& physics = g.session->engine().physics();
    long warm = std::lround(sc.warmup * 60), measured = std::lround(sc.measure * 60);
    std::vector<qm::Physics::Entry> entries;
    BareReplay replay;
    long replayed = 0;
    for (long f = 0; f < warm + measured; ++f) {
        keepPlaying(*g.session, sc.heavy);
        uint64_t steps = physics.stepsRun();
        g.session->frames(1);
        if (f < warm || physics.stepsRun() == steps) continue;
        physics.entries(entries);
        replay.step(entries);
        ++replayed;
    }
    return replayed ? replay.seconds * 1e6 / static_cast<double>(replayed) : 0;
}

struct DrawRow {
    double fps = 0;
    long drawCalls = 0, triangles = 0;
    std::string error;
};

DrawRow drawHeavy(qm::Session& session, int frames) {
    DrawRow row;
    qm::FontChoice fonts = qm::findFonts();
    if (fonts.faces.empty()) {
        row.error = fonts.error;
        return row;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!sdl) {
        row.error = SDL_GetError();
        return row;
    }
    {
        qm::TextCache text(sdl, fonts.faces);
        qm::Renderer renderer(sdl, text);
        renderer.draw(session.engine().scene(), qm::Renderer::Pointer{});  // warms the caches
        // Only the drawing is timed: the frames between draws are the game's, not the renderer's.
        double drawing = 0;
        for (int i = 0; i < frames; ++i) {
            session.frames(1);
            keepPlaying(session, true);
            auto t0 = Clock::now();
            renderer.draw(session.engine().scene(), qm::Renderer::Pointer{});
            SDL_RenderPresent(sdl);
            drawing += since(t0);
            row.drawCalls += renderer.stats().drawCalls;
            row.triangles += renderer.stats().triangles;
        }
        row.fps = drawing > 0 ? frames / drawing : 0;
        row.drawCalls /= frames;
        row.triangles /= frames;
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    return row;
}

// The heavy scene held at a number of tanks (topped up from the template as they die), to see
// how the frame grows with the objects alive.
struct Level {
    double objects = 0, pairs = 0;
    double meanMs = 0, p50 = 0, p99 = 0;
    double sweepUs = 0, overlapUs = 0;
};

Level crowd(const Scenario& sc, int tanks, double warmup, double measure) {
    NotCounted quiet;
    qm::MemoryStore store;
    for (auto [key, value] : sc.keys) store.setInt(key, value);
    qm::Session session(store, 5);
    session.load();
    qm::Engine& engine = session.engine();
    qm::Physics& physics = engine.physics();
    long warm = std::lround(warmup * 60), measured = std::lround(measure * 60);
    std::vector<double> frameMs;
    double objects = 0, pairs = 0, sweep = 0, overlap = 0;
    uint64_t steps = 0;
    for (long f = 0; f < warm + measured; ++f) {
        keepPlaying(session, true);
        // The wave's own feeder stays idle: the tanks are these alone.
        if (qm::LuoJi* l = qm::LuoJi::Luoji11()) {
            l->tankeshuaxinjishu = l->tankeshuaxinshuliang;
            if (qm::GameObject* base = l->tankejidi.get())
                for (int k = 0; k < 4 && base->transform().childCount() < tanks; ++k)
                    l->Shengchengtanke();
        }
        uint64_t stepsBefore = physics.stepsRun();
        double sweepBefore = engine.sweepSeconds(), overlapBefore = physics.stepSeconds();
        double c0 = cpuNow();
        session.frames(1);
        double dt = cpuNow() - c0;
        if (f < warm) continue;
        frameMs.push_back(dt * 1000);
        objects += static_cast<double>(engine.scene()->objectCount());
        sweep += engine.sweepSeconds() - sweepBefore;
        if (physics.stepsRun() > stepsBefore) {
            overlap += physics.stepSeconds() - overlapBefore;
            steps += physics.stepsRun() - stepsBefore;
            pairs += static_cast<double>(physics.touchingPairs());
        }
    }
    Level level;
    double n = static_cast<double>(measured);
    level.objects = objects / n;
    level.pairs = steps ? pairs / static_cast<double>(steps) : 0;
    level.meanMs = mean(frameMs);
    level.p50 = percentile(frameMs, 0.5);
    level.p99 = percentile(frameMs, 0.99);
    level.sweepUs = sweep * 1e6 / n;
    level.overlapUs = steps ? overlap * 1e6 / static_cast<double>(steps) : 0;
    return level;
}

// The least-squares slope of log(y) against log(x).
double logLogSlope(const std::vector<std::pair<double, double>>& points) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto [x, y] : points) {
        if (x <= 0 || y <= 0) continue;
        double lx = std::log(x), ly = std::log(y);
        n += 1;
        sx += lx;
        sy += ly;
        sxx += lx * lx;
        sxy += lx * ly;
    }
    double d = n * sxx - sx * sx;
    return n >= 2 && d != 0 ? (n * sxy - sx * sy) / d : 0;
}

void printSpread(const char* label, const char* unit, const std::vector<std::vector<double>>& by,
                 const char* format) {
    char name[64];
    std::snprintf(name, sizeof name, "%s %s", label, unit);
    std::printf("%-22s", name);
    for (const auto& values : by) {
        Spread s = spread(values);
        for (double v : {s.min, s.median, s.max}) {
            char cell[32];
            std::snprintf(cell, sizeof cell, format, v);
            std::printf(" %9s", cell);
        }
        std::printf("  ");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    int trials = 0;
    double budget = 7200;
    std::string report;
    const char* usage =
        "usage: quellmark_bench [--quick] [--trials N] [--budget SECONDS] [--report FILE.svg] "
        "[--alloc-sites]\n";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick") {
            quick = true;
        } else if (a == "--alloc-sites") {
            tallySites = true;
            void* warmup[1];
            backtrace(warmup, 1);  // loads the unwinder before anything is counted
        } else if (a == "--trials" && i + 1 < argc) {
            trials = std::atoi(argv[++i]);
            if (trials < 1 || trials > 100) {
                std::fprintf(stderr, "--trials takes 1 to 100\n%s", usage);
                return 2;
            }
        } else if (a == "--budget" && i + 1 < argc) {
            budget = std::atof(argv[++i]);
        } else if (a == "--report" && i + 1 < argc) {
            report = argv[++i];
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (trials == 0) trials = quick ? 2 : 5;
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "qm-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    double warm = quick ? 5 : 40, measure = quick ? 5 : 120;
    Scenario heavy{"heavy-45",
                   {{"quedingkaishi", 1},
                    {"wuqixuanze", 1},
                    {"nandu", 3},
                    {"fujixuanze", 3},
                    {"guanka", 45},
                    {"guaiwushuliang", 2},
                    {"isbossShengcheng", 5},
                    {"zhuizongdengji", 20},
                    {"jiqiangdengji", 45},
                    {"hujiadengji", 60},
                    {"xueliangdengji", 400},
                    {"huifudengji", 200},
                    {"liliangdengji", 10},
                    {"xuedundengji", 5},
                    {"fanshangdengji", 8},
                    {"zhujidengji", 30}},
                   warm,
                   measure,
                   true};
    Scenario boss{"boss-90",
                  {{"quedingkaishi", 1},
                   {"wuqixuanze", 2},
                   {"nandu", 3},
                   {"fujixuanze", 5},
                   {"guanka", 89},
                   {"isbossShengcheng", 9},
                   {"guaiwushuliang", 2},
                   {"huoyantandengji", 30},
                   {"bingzhuitandengji", 30},
                   {"xiqumofadengji", 10},
                   {"molidengji", 600},
                   {"zhilidengji", 20},
                   {"zhihuidengji", 100},
                   {"shihuapifudengji", 80},
                   {"zhujidengji", 60},
                   {"kejizongxuedengji", 300},  // a boss shell must not kill in one frame
                   {"kejizongmodengji", 10},
                   {"zongkejidian", 400},
                   {"xianyoukejidian", 50}},
                  warm,
                  measure,
                  false};

    // Every trial of a scenario is a fresh game from the same save; its bare-tree replay is
    // a second, untimed playing of the same game.
    // (One game runs at a time: the engine is the process's.)
    const Scenario* scenarios[] = {&heavy, &boss};
    std::vector<std::vector<Trial>> results;
    std::vector<DrawRow> draws;
    for (const Scenario* sc : scenarios) {
        std::vector<Trial> rows;
        for (int t = 0; t < trials; ++t) {
            double bare = bareReplay(*sc, folder, t);
            // The renderer draws the last heavy trial's game where it stopped.
            Game kept;
            bool draw = sc == &heavy && t == trials - 1;
            rows.push_back(playTrial(*sc, folder, t, draw ? &kept : nullptr));
            rows.back().bareUs = bare;
            for (int d = 0; draw && d < (quick ? 1 : 3); ++d)
                draws.push_back(drawHeavy(*kept.session, quick ? 10 : 180));
        }
        if (tallySites) printSites(sc->name, std::lround(sc->measure * 60) * trials);
        results.push_back(rows);
    }

    std::printf(
        "\n%d trials a scenario, each a fresh game: %.0f s of game time to warm up, then %.0f s "
        "measured; frame times are the frame thread's CPU time, wall p99 its wall-clock time\n",
        trials, warm, measure);
    std::printf("%-22s", "");
    for (const Scenario* sc : scenarios) std::printf(" %29s  ", sc->name);
    std::printf("\n%-22s", "figure");
    for (size_t i = 0; i < std::size(scenarios); ++i)
        std::printf(" %9s %9s %9s  ", "min", "median", "max");
    std::printf("\n");
    auto figure = [&](const char* label, const char* unit, const char* format, auto pick) {
        std::vector<std::vector<double>> by;
        for (const auto& rows : results) {
            std::vector<double> v;
            for (const Trial& r : rows) v.push_back(pick(r));
            by.push_back(v);
        }
        printSpread(label, unit, by, format);
    };
    figure("frame p50", "ms", "%.3f", [](const Trial& r) { return r.p50; });
    figure("frame p99", "ms", "%.3f", [](const Trial& r) { return r.p99; });
    figure("frame max", "ms", "%.3f", [](const Trial& r) { return r.max; });
    figure("wall p99", "ms", "%.3f", [](const Trial& r) { return r.wallP99; });
    figure("objects live", "", "%.0f", [](const Trial& r) { return r.objects; });
    figure("pairs a step", "", "%.1f", [](const Trial& r) { return r.pairs; });
    figure("overlap", "us/step", "%.1f", [](const Trial& r) { return r.overlapUs; });
    figure("bare tree", "us/step", "%.1f", [](const Trial& r) { return r.bareUs; });
    figure("overlap/bare", "", "%.2f",
           [](const Trial& r) { return r.bareUs > 0 ? r.overlapUs / r.bareUs : 0; });
    figure("store", "us/frame", "%.2f", [](const Trial& r) { return r.storeUs; });
    figure("raw sql", "us/frame", "%.2f", [](const Trial& r) { return r.rawUs; });
    figure("store/raw sql", "", "%.3f",
           [](const Trial& r) { return r.rawUs > 0 ? r.storeUs / r.rawUs : 0; });
    figure("allocs", "/frame", "%.3f", [](const Trial& r) { return r.allocsPerFrame; });
    figure("allocs", "measured", "%.0f",
           [](const Trial& r) { return static_cast<double>(r.allocs); });
    figure("rt first 30 s", "x", "%.0f", [](const Trial& r) { return r.rtEarly; });
    figure("rt last 30 s", "x", "%.0f", [](const Trial& r) { return r.rtLate; });
    if (!draws.front().error.empty()) {
        std::printf("renderer: %s\n", draws.front().error.c_str());
    } else {
        std::vector<double> fps;
        for (const DrawRow& d : draws) fps.push_back(d.fps);
        Spread f = spread(fps);
        std::printf(
            "renderer (software, 720x1280, heavy scene), %zu trials: %.1f / %.1f / %.1f frames a "
            "second (min / median / max), %ld draw calls and %ld triangles a frame\n",
            draws.size(), f.min, f.median, f.max, draws.back().drawCalls, draws.back().triangles);
    }
    std::fflush(stdout);

    // The frame against the objects alive: the heavy scene held at more and more tanks.
    {
        std::vector<int> tanks =
            quick ? std::vector<int>{10, 40} : std::vector<int>{8, 15, 25, 40, 60, 80, 100};
        int levelTrials = quick ? 1 : 3;
        double levelWarm = quick ? 2 : 8, levelMeasure = quick ? 2 : 10;
        std::printf(
            "\nscaling: the heavy scene held at a number of tanks, %d trials a level (medians); "
            "%.0f s warm-up, %.0f s measured; frame CPU time\n",
            levelTrials, levelWarm, levelMeasure);
        std::printf("%6s %8s %8s %9s %9s %9s %10s %10s\n", "tanks", "objects", "pairs", "mean ms",
                    "p50 ms", "p99 ms", "sweep us", "overlap us");
        std::vector<std::pair<double, double>> meanPoints, p99Points, sweepPoints;
        for (int n : tanks) {
            std::vector<Level> runs;
            for (int t = 0; t < levelTrials; ++t)
                runs.push_back(crowd(heavy, n, levelWarm, levelMeasure));
            auto med = [&](auto pick) {
                std::vector<double> v;
                for (const Level& l : runs) v.push_back(pick(l));
                return spread(v).median;
            };
            Level m;
            m.objects = med([](const Level& l) { return l.objects; });
            m.pairs = med([](const Level& l) { return l.pairs; });
            m.meanMs = med([](const Level& l) { return l.meanMs; });
            m.p50 = med([](const Level& l) { return l.p50; });
            m.p99 = med([](const Level& l) { return l.p99; });
            m.sweepUs = med([](const Level& l) { return l.sweepUs; });
            m.overlapUs = med([](const Level& l) { return l.overlapUs; });
            std::printf("%6d %8.0f %8.1f %9.3f %9.3f %9.3f %10.1f %10.1f\n", n, m.objects, m.pairs,
                        m.meanMs, m.p50, m.p99, m.sweepUs, m.overlapUs);
            std::fflush(stdout);
            meanPoints.emplace_back(m.objects, m.meanMs);
            p99Points.emplace_back(m.objects, m.p99);
            sweepPoints.emplace_back(m.objects, m.sweepUs);
        }
        std::printf(
            "log-log slope over these %zu levels (%.0f to %.0f objects): frame mean %.2f, frame "
            "p99 %.2f, sweep %.2f\n",
            meanPoints.size(), meanPoints.front().first, meanPoints.back().first,
            logLogSlope(meanPoints), logLogSlope(p99Points), logLogSlope(sweepPoints));
    }
    std::fflush(stdout);

    // A whole run from a new save, autoplayed, until stage 100 or the budget.
    std::vector<double> reals;
    for (int t = 0; t < (quick ? 1 : 3); ++t) {
        qm::MemoryStore store;
        qm::Session session(store, 1);
        qm::AutoPlayer player(session, 1);
        qm::ProgressReport progress;
        player.attach();
        session.load();
        auto t0 = Clock::now();
        double gameTime = 0;
        long frames = 0;
        while (gameTime < (quick ? 300 : budget)) {
            session.frames(1);
            progress.afterFrame(session);
            gameTime = progress.samples().empty() ? 0 : progress.samples().back().seconds;
            ++frames;
            if (progress.reached(100) >= 0) break;
            if (frames > 60L * 60 * 60 * 24) break;  // a day of frames: something is stuck
        }
        reals.push_back(since(t0));
        bool lastRun = t == (quick ? 0 : 2);
        if (!lastRun) continue;
        Spread real = spread(reals);
        int best = 0;
        for (const auto& s : progress.samples()) best = std::max(best, s.stage);
        double at100 = progress.reached(100);
        if (at100 >= 0)
            std::printf(
                "\nautoplay from a new save: stage 100 after %.0f s of game time, %.1f / %.1f / "
                "%.1f s real (min / median / max of %zu)\n",
                at100, real.min, real.median, real.max, reals.size());
        else
            std::printf(
                "\nautoplay from a new save: stage %d at most in %.0f s of game time (%.1f / %.1f "
                "/ %.1f s real)\n",
                best, gameTime, real.min, real.median, real.max);
        for (int s : {10, 25, 50, 75, 90})
            if (progress.reached(s) >= 0)
                std::printf("  stage %d reached at %.0f s\n", s, progress.reached(s));
        if (!report.empty()) {
            std::string why = progress.write(report);
            std::printf("%s\n",
                        why.empty() ? ("progression plot: " + report).c_str() : why.c_str());
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
