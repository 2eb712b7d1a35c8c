// The window as a player leaves it: its CPU, frames a second and memory on the start screen,
// with the menu open over a battle, hidden, and in a crowded battle. Needs a display (run it
// under Xvfb: xvfb-run -s "-screen 0 1280x1440x24" build/dev/window_bench).
//
//   window_bench [--seconds N] [--warmup N] [--only STATE]
//     (default: 30 s measured after 5 s in each state; STATE: start, menu, hidden, battle)
//
// Each state runs in a process of its own (the benchmark starts itself with --only). CPU is the
// whole process's (every thread), from /proc/self/stat over the measured seconds;
// frames a second count the game frames the window ran; memory is VmRSS and VmHWM from
// /proc/self/status at the end of each state.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "front/Window.h"
#include "hero/Player.h"
#include "platform/Engine.h"
#include "run/Session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds of CPU the process has used (user and system, every thread).
double cpuSeconds() {
    std::ifstream stat("/proc/self/stat");
    std::string text;
    std::getline(stat, text);
    // Fields after the command name, which may hold blanks: utime and stime are 14 and 15.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i >= 14) ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return -1;
}

struct State {
    const char* id;
    const char* name;
    std::vector<std::pair<const char*, int>> keys;
    std::function<void(qm::Window&)> set;  // after the warm-up
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 30, warmup = 5;
    std::string only;
    bool child = false;  // one state for the run that started it: no header
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--child") {
            child = true;
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--warmup" && i + 1 < argc) {
            warmup = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: window_bench [--seconds N] [--warmup N] [--only STATE]\n");
            return 2;
        }
    }
    const std::vector<std::pair<const char*, int>> battle = {
        {"quedingkaishi", 1},    {"wuqixuanze", 1},        {"nandu", 3},
        {"fujixuanze", 3},       {"guanka", 45},           {"guaiwushuliang", 2},
        {"isbossShengcheng", 5}, {"zhuizongdengji", 20},   {"jiqiangdengji", 10},
        {"hujiadengji", 400},    {"xueliangdengji", 5000}, {"huifudengji", 3000},
        {"liliangdengji", 10},   {"xuedundengji", 5},      {"fanshangdengji", 8},
        {"zhujidengji", 30}};
    const std::vector<State> states = {
        {"start", "start screen", {}, [](qm::Window&) {}},
        {"menu", "menu open", battle, [](qm::Window& w) { w.menu().open(); }},
        {"hidden", "hidden", battle, [](qm::Window& w) { SDL_HideWindow(w.sdlWindow()); }},
        {"battle", "battle", battle, [](qm::Window&) {}},
    };
    if (!child)
        std::printf("%-13s %9s %11s %9s %9s %9s\n", "state", "cpu %", "frames/s", "turns/s",
                    "rss MB", "peak MB");
    if (only.empty()) {
        // Each state in a process of its own, so its memory is its own and not what the
        // states before it left behind.
        for (const State& st : states) {
            std::string command = std::string("'") + argv[0] + "' --child --only " + st.id +
                                  " --seconds " + std::to_string(seconds) + " --warmup " +
                                  std::to_string(warmup) + " 2>/dev/null";
            FILE* run = popen(command.c_str(), "r");
            if (!run) return 1;
            char line[256];
            while (std::fgets(line, sizeof line, run)) std::fputs(line, stdout);
            std::fflush(stdout);
            if (pclose(run) != 0) {
                std::fprintf(stderr, "state %s failed\n", st.id);
                return 1;
            }
        }
        return 0;
    }
    for (const State& st : states) {
        if (!only.empty() && only != st.id) continue;
        qm::MemoryStore store;
        for (auto [key, value] : st.keys) store.setInt(key, value);
        qm::Session session(store, 11);
        session.load();
        std::string error;
        {
            qm::Window::Options options;
            options.width = 720;
            options.height = 1280;
            qm::Window window(session, options);
            if (std::string why = window.open(); !why.empty()) {
                std::fprintf(stderr, "%s\n", why.c_str());
                return 1;
            }
            auto until = [&](double s) {
                auto end = Clock::now() + std::chrono::duration<double>(s);
                long turns = 0;
                window.run([&] {
                    // The heroes stay alive: a death screen would stop the battle. (Seldom, so
                    // the look does not weigh on what is measured.)
                    if (++turns % 60 == 0)
                        for (qm::Player* p : session.engine().scene()->findComponents<qm::Player>())
                            p->xianxue = p->zongxue;
                    return Clock::now() >= end;
                });
                return turns;
            };
            until(warmup);
            st.set(window);
            until(std::min(1.0, warmup));  // the change settles (the menu drawn once)
            long frames0 = session.engine().clock().frameCount();
            double cpu0 = cpuSeconds();
            auto t0 = Clock::now();
            long turns = until(seconds);
            double wall = std::chrono::duration<double>(Clock::now() - t0).count();
            double cpu = cpuSeconds() - cpu0;
            long frames = session.engine().clock().frameCount() - frames0;
            std::printf("%-13s %9.2f %11.2f %9.2f %9.1f %9.1f\n", st.name, 100.0 * cpu / wall,
                        static_cast<double>(frames) / wall, static_cast<double>(turns) / wall,
                        static_cast<double>(statusKb("VmRSS:")) / 1024.0,
                        static_cast<double>(statusKb("VmHWM:")) / 1024.0);
            std::fflush(stdout);
        }
        session.end();
    }
    return 0;
}
