#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/KeJi.h"
#include "core/LuoJi.h"
#include "platform/Engine.h"
#include "run/Session.h"

namespace qm::testing {

// The game's scene on an in-memory store, a seeded random source and 1/60 s frames.
class GameTest : public ::testing::Test {
  protected:
    MemoryStore store;
    Session session{store, 1};

    void load() { session.load(); }
    void frames(long n) { session.frames(n); }
    void seconds(double s) { session.frames(std::lround(s * 60.0)); }
    // Stores a run whose setup was confirmed, so the game runs from the first frame.
    void confirmedRun(int school = 1, int difficulty = 1) {
        store.setInt("quedingkaishi", 1);
        store.setInt("wuqixuanze", school);
        store.setInt("nandu", difficulty);
    }
    LuoJi& luoji() { return *LuoJi::Luoji11(); }
    KeJi& keji() { return *KeJi::KeJi11(); }
    Engine& engine() { return session.engine(); }
    Scene& scene() { return *engine().scene(); }
    Log& log() { return session.log(); }
    bool shown(const std::string& name) {
        GameObject* o = scene().findIncludingHidden(name);
        return o && o->activeInHierarchy();
    }
    int heroes() { return luoji().playchushengdi->transform().childCount(); }
    int enemies() { return luoji().tankejidi->transform().childCount(); }
};

}  // namespace qm::testing
