// The game's one benchmark table: two late scenarios played headless (frame times, objects,
// pairs, the overlap step against a bare broadphase replay of the same boxes, the store's
// frame-side cost against raw prepared UPSERTs, heap allocations per frame), the software
// renderer drawing the heavy scene, and an autoplayed run from a new save.
//
//   quellmark_bench [--quick] [--budget SECONDS] [--report FILE.svg]
//     --quick     shorter runs (a smoke test of the table, not numbers to quote)
//     --budget    game seconds the autoplayed run may take (default 7200)
//     --report    the autoplayed run's progression plot
//     --alloc-sites  after each scenario, list where its measured allocations came from

#include <dlfcn.h>
#include <execinfo.h>
#include <stdlib.h>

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

// Every heap allocation of the process is counted while counting is on. (GCC sees malloc and
// free pair up across these replacements only through the names, hence the pragma.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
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
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        if (tallySites) tallySite();
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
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

// Counting stops while the benchmark does its own bookkeeping.
struct NotCounted {
    bool was = counting.exchange(false);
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

struct Row {
    std::string name;
    double p50 = 0, p99 = 0, max = 0;  // ms
    double objects = 0, pairs = 0;
    double overlapUs = 0, replayUs = 0;
    double storeUs = 0, rawUs = 0;
    double allocsPerFrame = 0;
    double rtfEarly = 0, rtfLate = 0;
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
        std::printf("%8.2f /frame\n", static_cast<double>(s.count) / static_cast<double>(frames));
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

Row play(const Scenario& sc, const std::string& folder, qm::Session** keep = nullptr,
         std::unique_ptr<qm::Session>* owner = nullptr,
         std::unique_ptr<TimedStore>* storeOwner = nullptr,
         std::unique_ptr<qm::SqliteStore>* fileOwner = nullptr) {
    Row row;
    row.name = sc.name;
    std::string path = folder + "/" + sc.name + ".sqlite3";
    auto opened = qm::SqliteStore::open(path);
    if (!opened.store) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        std::exit(1);
    }
    auto file = std::move(opened.store);
    auto store = std::make_unique<TimedStore>(*file);
    for (auto [key, value] : sc.keys) store->setInt(key, value);
    auto session = std::make_unique<qm::Session>(*store, 3);
    session->load();
    qm::Engine& engine = session->engine();
    qm::Physics& physics = engine.physics();

    long warm = std::lround(sc.warmup * 60), measured = std::lround(sc.measure * 60);
    std::vector<double> frameMs;
    std::vector<qm::Physics::Entry> entries;
    BareReplay replay;
    double overlap = 0, realEarly = 0, realLate = 0;
    long early = std::min(warm, 60L * 30), late = std::min(measured, 60L * 30);
    double objects = 0, pairs = 0;
    long stepsSeen = 0;
    for (long f = 0; f < warm + measured; ++f) {
        keepPlaying(*session, sc.heavy);
        bool measuring = f >= warm;
        if (measuring) {
            store->seconds = f == warm ? 0 : store->seconds;
            if (f == warm) {
                store->recorded.clear();
                store->batches = 0;
                allocations = 0;
            }
            counting = true;
        }
        uint64_t steps = physics.stepsRun();
        double stepSecs = physics.stepSeconds();
        auto t0 = Clock::now();
        session->frames(1);
        double dt = since(t0);
        counting = false;
        if (f < early) realEarly += dt;
        if (f >= warm + measured - late) realLate += dt;
        if (!measuring) continue;
        frameMs.push_back(dt * 1000);
        objects += static_cast<double>(engine.scene()->objectCount());
        if (physics.stepsRun() == steps + 1) {
            // One step this frame: the replay sees the same boxes the step just used.
            overlap += physics.stepSeconds() - stepSecs;
            pairs += static_cast<double>(physics.touchingPairs());
            ++stepsSeen;
            NotCounted quiet;
            physics.entries(entries);
            replay.step(entries);
        }
    }
    row.allocsPerFrame = static_cast<double>(allocations.load()) / static_cast<double>(measured);
    if (tallySites) printSites(sc.name, measured);
    row.p50 = percentile(frameMs, 0.50);
    row.p99 = percentile(frameMs, 0.99);
    row.max = percentile(frameMs, 1.0);
    row.objects = objects / static_cast<double>(measured);
    row.pairs = stepsSeen ? pairs / static_cast<double>(stepsSeen) : 0;
    row.overlapUs = stepsSeen ? overlap * 1e6 / static_cast<double>(stepsSeen) : 0;
    row.replayUs = stepsSeen ? replay.seconds * 1e6 / static_cast<double>(stepsSeen) : 0;
    row.storeUs = store->seconds * 1e6 / static_cast<double>(measured);
    double raw = rawUpserts(folder + "/" + sc.name + ".raw.sqlite3", store->recorded);
    row.rawUs = raw * 1e6 / static_cast<double>(measured);
    row.rtfEarly = realEarly > 0 ? static_cast<double>(early) / 60.0 / realEarly : 0;
    row.rtfLate = realLate > 0 ? static_cast<double>(late) / 60.0 / realLate : 0;
    if (keep) {
        *keep = session.get();
        *owner = std::move(session);
        *storeOwner = std::move(store);
        *fileOwner = std::move(file);
    }
    return row;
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

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    double budget = 7200;
    std::string report;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick") {
            quick = true;
        } else if (a == "--alloc-sites") {
            tallySites = true;
            void* warmup[1];
            backtrace(warmup, 1);  // loads the unwinder before anything is counted
        } else if (a == "--budget" && i + 1 < argc) {
            budget = std::atof(argv[++i]);
        } else if (a == "--report" && i + 1 < argc) {
            report = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: quellmark_bench [--quick] [--budget SECONDS] [--report FILE.svg] "
                         "[--alloc-sites]\n");
            return 2;
        }
    }
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "qm-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    double warm = quick ? 20 : 40, measure = quick ? 20 : 120;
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

    qm::Session* heavySession = nullptr;
    std::unique_ptr<qm::Session> heavyOwner;
    std::unique_ptr<TimedStore> heavyStore;
    std::unique_ptr<qm::SqliteStore> heavyFile;
    std::vector<Row> rows;
    rows.push_back(play(heavy, folder, &heavySession, &heavyOwner, &heavyStore, &heavyFile));
    DrawRow draw = drawHeavy(*heavySession, quick ? 30 : 180);
    heavyOwner.reset();
    heavyStore.reset();
    heavyFile.reset();
    rows.push_back(play(boss, folder));

    std::printf("\n%-9s %7s %7s %7s %8s %7s %9s %9s %6s %8s %8s %6s %7s %7s %7s\n", "scenario",
                "p50 ms", "p99 ms", "max ms", "objects", "pairs", "overlap", "bare tree", "ratio",
                "store", "raw sql", "ratio", "allocs", "rt early", "rt late");
    std::printf("%-9s %7s %7s %7s %8s %7s %9s %9s %6s %8s %8s %6s %7s %7s %7s\n", "", "", "", "",
                "live", "a step", "us/step", "us/step", "", "us/frame", "us/frame", "", "/frame",
                "x", "x");
    for (const Row& r : rows)
        std::printf(
            "%-9s %7.3f %7.3f %7.3f %8.0f %7.1f %9.1f %9.1f %6.2f %8.2f %8.2f %6.3f %7.1f %7.0f "
            "%7.0f\n",
            r.name.c_str(), r.p50, r.p99, r.max, r.objects, r.pairs, r.overlapUs, r.replayUs,
            r.replayUs > 0 ? r.overlapUs / r.replayUs : 0, r.storeUs, r.rawUs,
            r.rawUs > 0 ? r.storeUs / r.rawUs : 0, r.allocsPerFrame, r.rtfEarly, r.rtfLate);
    if (!draw.error.empty())
        std::printf("renderer: %s\n", draw.error.c_str());
    else
        std::printf(
            "renderer (software, 720x1280, heavy scene): %.1f frames a second, %ld draw "
            "calls and %ld triangles a frame\n",
            draw.fps, draw.drawCalls, draw.triangles);
    std::fflush(stdout);

    // A whole run from a new save, autoplayed, until stage 100 or the budget.
    {
        qm::MemoryStore store;
        qm::Session session(store, 1);
        qm::AutoPlayer player(session, 1);
        qm::ProgressReport progress;
        player.attach();
        session.load();
        auto t0 = Clock::now();
        double gameTime = 0;
        long frames = 0;
        while (gameTime < (quick ? 600 : budget)) {
            session.frames(1);
            progress.afterFrame(session);
            gameTime = progress.samples().empty() ? 0 : progress.samples().back().seconds;
            ++frames;
            if (progress.reached(100) >= 0) break;
            if (frames > 60L * 60 * 60 * 24) break;  // a day of frames: something is stuck
        }
        double real = since(t0);
        int best = 0;
        for (const auto& s : progress.samples()) best = std::max(best, s.stage);
        double at100 = progress.reached(100);
        if (at100 >= 0)
            std::printf(
                "autoplay from a new save: stage 100 after %.0f s of game time, %.1f s real\n",
                at100, real);
        else
            std::printf(
                "autoplay from a new save: stage %d at most in %.0f s of game time (%.1f s real)\n",
                best, gameTime, real);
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
