// A long headless run on the enemy side, to see that nothing piles up: a stage of 120 tanks
// from STAGE on, tanks dying to their own reflect pulses (at reflect level REFLECT), a stand-in for
// the hero's fire that finishes every boss 20 s after it came, the heroes kept at full health so
// the game plays on instead of pausing on the death screen, and the stage put back by ten
// whenever it gets there, so waves, shots, deaths, effects, bosses and clears keep cycling.
// Every minute of game time it prints the stage, the stages cleared, the live enemies and the
// scene's objects (now and the minute's peak), the scheduler's pending calls and the resident
// memory.
//
//   enemy_soak [MINUTES] [STAGE] [REFLECT]    (default: 30 minutes from stage 45, reflect 10)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "core/LuoJi.h"
#include "enemies/Boss.h"
#include "hero/Player.h"
#include "platform/Engine.h"
#include "run/Session.h"

namespace {

long residentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int minutes = argc > 1 ? std::atoi(argv[1]) : 30;
    int stage = argc > 2 ? std::atoi(argv[2]) : 45;
    int reflect = argc > 3 ? std::atoi(argv[3]) : 10;
    qm::MemoryStore store;
    store.setInt("quedingkaishi", 1);
    store.setInt("wuqixuanze", 1);
    store.setInt("nandu", 1);
    store.setInt("fujixuanze", 1);  // the companion is picked: the battle runs from the start
    store.setInt("guanka", stage);
    store.setInt("fanshangdengji", reflect);
    // Enough hit points and armour that no single frame's hits can kill the hero.
    store.setInt("xueliangdengji", 400);
    store.setInt("hujiadengji", 60);
    store.setInt("huifudengji", 200);
    store.setInt("jianchaboss", 9);  // no respawn at launch; the schedule brings them
    store.setInt("isbossShengcheng", stage / 10 + 1);
    qm::Session session(store, 7);
    session.load();
    qm::Engine& engine = session.engine();

    std::map<uint32_t, double> bossSeen;  // by object generation: game time first seen
    auto started = std::chrono::steady_clock::now();
    std::printf("%7s %6s %8s %8s %8s %8s %8s %8s %8s\n", "minute", "stage", "cleared", "enemies",
                "peak", "objects", "peak", "pending", "rss_kB");
    long framesPerMinute = 60L * 60L;
    long stagesDone = 0;
    for (int minute = 1; minute <= minutes; ++minute) {
        size_t peakObjects = 0;
        int peakEnemies = 0;
        for (long f = 0; f < framesPerMinute; ++f) {
            for (qm::Player* p : engine.scene()->findComponents<qm::Player>())
                p->xianxue = p->zongxue;
            session.frames(1);
            peakObjects = std::max(peakObjects, engine.scene()->objectCount());
            peakEnemies =
                std::max(peakEnemies, qm::LuoJi::Luoji11()->tankejidi->transform().childCount());
            qm::LuoJi* l = qm::LuoJi::Luoji11();
            double now = engine.clock().time();
            for (qm::Boss* b : engine.scene()->findComponents<qm::Boss>()) {
                auto [it, fresh] = bossSeen.emplace(b->gameObject().id().generation, now);
                if (!fresh && now - it->second >= 20.0) {
                    b->bossxianyouxueliang = 0;
                    bossSeen.erase(it);
                }
            }
            if (l->guanka >= stage + 10) {
                l->guanka = stage;
                l->isbossShengcheng = stage / 10 + 1;
                stagesDone += 10;
            }
        }
        qm::LuoJi* l = qm::LuoJi::Luoji11();
        std::printf("%7d %6d %8ld %8d %8d %8zu %8zu %8zu %8ld\n", minute, l->guanka,
                    stagesDone + (l->guanka - stage), l->tankejidi->transform().childCount(),
                    peakEnemies, engine.scene()->objectCount(), peakObjects,
                    engine.scheduler().pending(), residentKb());
        std::fflush(stdout);
    }
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d minutes of game time in %.1f s of real time\n", minutes, real);
    return 0;
}
