/*
 * Checks that breaking a rule of the engine ends the program with a message naming that rule. Each
 * row of a table pairs a misuse with its message, and one parameterised test runs the rows as
 * death tests, in a child process, so the test run itself survives. A last test outside the table
 * makes allowed moves and runs with or without guards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EngineFixture.h"
#include "platform/Engine.h"

using namespace qm;

namespace {

#if defined(QM_ASSERTS) || !defined(NDEBUG)
constexpr bool kGuarded = true;
#else
constexpr bool kGuarded = false;
#endif

struct Empty : Component {};

// Runs a function from inside its own Update.
struct Runs : Component {
    std::function<void()> fn;
    void Update() override {
        if (fn) fn();
    }
};

// One broken promise each: the guard stops the program and names what was broken.
struct Misuse {
    const char* name;
    // Matched as a regular expression against what the dying child writes to stderr; part of the
    // message is enough.
    const char* message;
    std::function<void()> act;
};

class EngineGuardsTest : public ::testing::TestWithParam<Misuse> {
  protected:
    void SetUp() override {
        // Without guards the misuse need not stop the program, so the death check would have
        // nothing to rely on.
        if (!kGuarded) GTEST_SKIP() << "guards are compiled out of this build";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// A small running game, for the cases that need one.
struct Game : EngineRig {
    Game() { load(); }
};

TEST_P(EngineGuardsTest, AMisuseStopsWithItsMessage) {
    EXPECT_DEATH(GetParam().act(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Promises, EngineGuardsTest,
    ::testing::Values(
        Misuse{"CurrentWithoutEngine", "while no engine runs", [] { Engine::current(); }},
        Misuse{"SecondEngine", "only one engine runs at a time",
               [] {
                   Game first;
                   Engine second{first.store, first.random, first.log};
               }},
        Misuse{"ComponentOnADestroyedObject", "added to an object that is being destroyed",
               [] {
                   Game g;
                   GameObject* o = g.scene().createObject("shot");
                   // The object is only marked here and goes at the end of a frame, so the pointer
                   // still reaches the guard.
                   g.scene().destroy(o);
                   o->addComponent<Empty>();
               }},
        Misuse{"SceneReplacedWhileRunning", "use requestScene",
               [] {
                   Game g;
                   Engine& e = g.engine;
                   // The load has to come from inside Update: between frames loadScene is allowed,
                   // as load() shows.
                   g.scene().createObject("loader")->addComponent<Runs>()->fn = [&e] {
                       e.loadScene("Empty");
                   };
                   g.engine.frame(0.02);
               }}),
    [](const ::testing::TestParamInfo<Misuse>& p) { return std::string(p.param.name); });

TEST(EngineGuardsKeep, ARefToALiveObjectAndRequestedLoadsStayFine) {
    // The same moves done right pass every guard.
    EngineRig rig;
    Engine& engine = rig.engine;
    Ref<GameObject> ref(rig.load().createObject("shot"));
    ref->setActive(false);
    EXPECT_FALSE(ref->activeSelf());
    engine.scene()->createObject("loader")->addComponent<Runs>()->fn = [&engine] {
        engine.requestScene("Empty");
    };
    engine.frame(0.02);
    // The reference reads empty because the requested load has replaced the scene by the end of
    // that frame.
    EXPECT_FALSE(ref);
    EXPECT_EQ(&Engine::current(), &engine);
}

}  // namespace
