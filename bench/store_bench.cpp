// What a frame pays for saving: the time endFrame() takes on the frame thread while the writer
// thread commits in the background. Frames run back to back, which is harsher than 60 a second.
//
//   store_bench [--quick] [FOLDER]    (default: a fresh folder under the system temp folder)
//     --quick   a few hundred frames: a smoke test, not numbers to quote

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/native/SqliteStore.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
    double mean = 0, p50 = 0, p99 = 0, max = 0;  // microseconds
};

Stats summarise(std::vector<double> us) {
    Stats s;
    if (us.empty()) return s;
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double u : us) sum += u;
    s.mean = sum / static_cast<double>(us.size());
    s.p50 = us[us.size() / 2];
    s.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    s.max = us.back();
    return s;
}

// Runs frames; each fills the store through `write`, then only endFrame() is timed.
void run(const char* name, qm::SqliteStore& store, int frames,
         const std::function<void(qm::Store&, int)>& write) {
    std::vector<double> us;
    us.reserve(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        write(store, f);
        const auto t0 = Clock::now();
        store.endFrame();
        const auto t1 = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    const auto t0 = Clock::now();
    store.flush();
    const double drainMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const Stats s = summarise(us);
    std::printf(
        "%-22s %7d frames  endFrame us: mean %7.2f  p50 %7.2f  p99 %7.2f  max %8.2f"
        "  (writer caught up %.1f ms after the last frame)\n",
        name, frames, s.mean, s.p50, s.p99, s.max, drainMs);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    if (quick) {
        --argc;
        ++argv;
    }
    std::string folder;
    if (argc > 1) {
        folder = argv[1];
    } else {
        std::string tmpl = (fs::temp_directory_path() / "qm-store-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = tmpl;
    }
    const std::string path = folder + "/prefs.sqlite3";
    auto opened = qm::SqliteStore::open(path);
    for (const auto& notice : opened.notices) std::fprintf(stderr, "%s\n", notice.c_str());
    if (!opened.store) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        return 1;
    }
    qm::SqliteStore& store = *opened.store;
    std::printf("save file %s\n", path.c_str());

    // A playing frame: gold, the wave timer and the stage change.
    run("3 keys per frame", store, quick ? 300 : 20000, [](qm::Store& s, int f) {
        s.setInt("gold", f);
        s.setFloat("waveTimer", static_cast<float>(f) * 0.016f);
        s.setInt("stage", f / 600);
    });

    // A save moment: every upgrade level, counter and setting at once.
    run("45-key save moment", store, quick ? 50 : 2000, [](qm::Store& s, int f) {
        for (int k = 0; k < 30; ++k) s.setInt("upgrade." + std::to_string(k), f + k);
        for (int k = 0; k < 15; ++k) {
            s.setFloat("rate." + std::to_string(k),
                       static_cast<float>(f) * 0.5f + static_cast<float>(k));
        }
        s.markSaveMoment();
    });

    opened.store.reset();
    if (argc <= 1) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return 0;
}
