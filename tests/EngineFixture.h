#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Store.h"

namespace qm {

// A bare engine on an in-memory store: what the engine's own tests run on, with no game in it.
struct EngineRig {
    MemoryStore store;
    Random random;
    Log log;
    Engine engine{store, random, log};

    explicit EngineRig(uint32_t seed = 1) : random(seed) {}

    // Registers a scene under that name and loads it (an empty one by default).
    Scene& load(const std::string& name = "Empty", std::function<void(Scene&)> build = {}) {
        engine.registerScene(
            name, build ? std::move(build) : [](Scene&) {});
        engine.loadScene(name);
        return *engine.scene();
    }
    Scene& scene() { return *engine.scene(); }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
};

// The same as a test fixture, with the empty scene loaded before each test.
class EngineFixture : public ::testing::Test, public EngineRig {
  protected:
    explicit EngineFixture(uint32_t seed = 1) : EngineRig(seed) {}
    void SetUp() override { load(); }
};

}  // namespace qm
