// How fast the software renderer draws a crowded battle at 720 x 1280: stage 45 at
// difficulty 3 with two heroes kept alive, the game advancing a frame between draws.
//
//   render_bench [FRAMES] [WARMUP_SECONDS] [WIDTHxHEIGHT]    (default: 600 frames after 40 s)
//
// Prints frames a second (draw and present only), the median and slowest frame, and what
// one frame sends to SDL, and the time the window's watch of the game takes a frame.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <SDL.h>

#include "core/LuoJi.h"
#include "front/GameWatch.h"
#include "platform/Engine.h"
#include "render/DrawList.h"
#include "render/Renderer.h"
#include "render/TextCache.h"
#include "run/Session.h"

// Plays a headless game session forward, then times how long SDL's software renderer takes to draw
// it into a memory surface. Settings go into an in-memory store, the session loads from it and
// runs the warm-up untimed, and each pass of the main loop then advances the game, times the watch
// and times the drawing separately. Per-frame draw times are kept for the percentiles, while the
// other costs are only summed and averaged when the table is printed.
int main(int argc, char** argv) {
    long frames = argc > 1 ? std::atol(argv[1]) : 600;
    double warmup = argc > 2 ? std::atof(argv[2]) : 40.0;
    int width = 720, height = 1280;
    // Both numbers must be read: "800x600" gives 2 and goes on, while "800" alone gives 1 and ends
    // with the usage status 2.
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "size must be WIDTHxHEIGHT\n");
        return 2;
    }
    qm::MemoryStore store;
    const std::pair<const char*, int> keys[] = {
        {"quedingkaishi", 1},    {"wuqixuanze", 1},        {"nandu", 3},
        {"fujixuanze", 3},       {"guanka", 45},           {"guaiwushuliang", 2},
        {"isbossShengcheng", 5}, {"zhuizongdengji", 0},    {"jiqiangdengji", 1},
        {"hujiadengji", 400},    {"xueliangdengji", 5000}, {"huifudengji", 3000},
        {"liliangdengji", 10},   {"xuedundengji", 5},      {"fanshangdengji", 0},
        {"zhujidengji", 30}};
    // The keys go in before load(), so the battle starts from them.
    for (auto [k, v] : keys) store.setInt(k, v);
    qm::Session session(store, 7);
    session.load();
    // Seconds divided by the length of a frame gives a frame count; rounding keeps a quotient just
    // under a whole number from losing a frame.
    session.frames(std::lround(warmup / qm::Session::kFrame));

    qm::FontChoice fonts = qm::findFonts();
    if (fonts.faces.empty()) {
        std::fprintf(stderr, "%s\n", fonts.error.c_str());
        return 1;
    }
    // The renderer draws into this surface, so the surface has to outlive it: it is freed only
    // when main returns, on the early return below too.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888),
        SDL_FreeSurface);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface.get());
    if (!sdl) return 1;
    std::vector<double> times;
    double watching = 0;  // ms in all: what the window's sound and feedback look at each frame
    long calls = 0, triangles = 0, sprites = 0, enemies = 0;
    {
        // The inner block ends the text cache and renderer, which both use sdl, before
        // SDL_DestroyRenderer runs.
        qm::TextCache text(sdl, fonts.faces);
        qm::Renderer renderer(sdl, text);
        qm::GameWatch watch;
        // Nothing is drawn before this loop, so any first-draw cost lands in the first sample and
        // can show up as the maximum.
        for (long i = 0; i < frames; ++i) {
            // Advanced outside both timers, so game logic counts towards neither figure.
            session.frames(1);
            auto looked = std::chrono::steady_clock::now();
            watch.observe(session.engine().scene());
            watching +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - looked)
                    .count();
            auto start = std::chrono::steady_clock::now();
            renderer.draw(session.engine().scene(), qm::Renderer::Pointer{});
            SDL_RenderPresent(sdl);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            calls += renderer.stats().drawCalls;
            triangles += renderer.stats().triangles;
        }
        // Taken once after the last frame, outside the timing, so this is a snapshot and not an
        // average.
        sprites = static_cast<long>(qm::DrawList::world(*session.engine().scene()).size());
        // With no game object or no enemy base the count stays 0.
        if (qm::LuoJi* l = qm::LuoJi::Luoji11())
            if (qm::GameObject* base = l->tankejidi.get())
                enemies = static_cast<long>(base->transform().childCount());
    }
    SDL_DestroyRenderer(sdl);
    session.end();
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double t : times) total += t;
    std::printf("%-28s %10s\n", "software renderer", "value");
    std::printf("%-28s %10dx%d\n", "output", width, height);
    // Frames over total time, not a mean of per-frame rates: 600 frames in 12000 ms give 50.
    std::printf("%-28s %10.1f\n", "frames a second",
                1000.0 * static_cast<double>(times.size()) / total);
    std::printf("%-28s %10.2f\n", "frame p50 ms", sorted[sorted.size() / 2]);
    // Multiplying first matters in integer arithmetic, as 99 / 100 alone would be 0; 600 samples
    // give index 594, the sixth slowest.
    std::printf("%-28s %10.2f\n", "frame p99 ms", sorted[sorted.size() * 99 / 100]);
    std::printf("%-28s %10.2f\n", "frame max ms", sorted.back());
    std::printf("%-28s %10.1f\n", "draw calls a frame",
                static_cast<double>(calls) / static_cast<double>(frames));
    std::printf("%-28s %10.1f\n", "triangles a frame",
                static_cast<double>(triangles) / static_cast<double>(frames));
    std::printf("%-28s %10.3f\n", "watch ms a frame", watching / static_cast<double>(frames));
    std::printf("%-28s %10ld\n", "world sprites (last)", sprites);
    std::printf("%-28s %10ld\n", "enemies (last)", enemies);
    return 0;
}
