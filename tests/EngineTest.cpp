/*
 * Pins down the order and timing that components can rely on: when hooks run, when destroyed
 * objects go, how game time drives fixed steps, delayed calls and sequences, and what lookups and
 * poses return. The engine tests build objects in an empty scene, advance it with frames() of a
 * chosen length, then read a journal of hooks, a counter or the scene itself. Frame lengths are
 * picked so that a known number of 0.02 s fixed steps falls due. Two further groups test the log
 * and the animator on their own, with no engine.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "platform/Animator.h"
#include "platform/Engine.h"

using namespace qm;

namespace {

// Records every hook it receives, in order, into a shared journal.
struct Journal : Component {
    // Null until journalled() sets it, after addComponent has returned. A hook that ran inside
    // addComponent would go unrecorded, so an expected "Awake" entry also shows that Awake comes
    // later than that.
    std::vector<std::string>* out = nullptr;
    std::string name;
    void note(const std::string& what) {
        if (out) out->push_back(name + "." + what);
    }
    void Awake() override { note("Awake"); }
    void Start() override { note("Start"); }
    void Update() override { note("Update"); }
    void FixedUpdate() override { note("FixedUpdate"); }
};

// Adds up deltaTime() separately in the two hooks, since it gives the fixed step in FixedUpdate
// and the scaled frame time in Update.
struct Counter : Component {
    int fixed = 0, updates = 0;
    float fixedTime = 0, frameTime = 0;
    void FixedUpdate() override {
        ++fixed;
        fixedTime += deltaTime();
    }
    void Update() override {
        ++updates;
        frameTime += deltaTime();
    }
};

class EngineTest : public EngineFixture {
  public:
    EngineTest() : EngineFixture(7) {}
    std::vector<std::string> journal;

    Journal* journalled(GameObject* o, const std::string& name) {
        auto* j = o->addComponent<Journal>();
        // The journal belongs to the derived fixture and is destroyed before the engine in its
        // base, so Journal must not record a hook that can run at teardown, such as OnDestroy.
        j->out = &journal;
        j->name = name;
        return j;
    }
};

TEST_F(EngineTest, InstantiateAwakesAtOnceAndStartComesBeforeTheFirstStepAndUpdate) {
    Prefab prefab("thing", [this](Scene& s) {
        GameObject* o = s.createObject("thing");
        journalled(o, "a");
        return o;
    });
    scene().instantiate(prefab, glm::vec3(0), glm::quat(1, 0, 0, 0));
    ASSERT_EQ(journal, (std::vector<std::string>{"a.Awake"}));
    frames(1, 0.03);  // one fixed step is due in this frame
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a.Awake", "a.Start", "a.FixedUpdate", "a.Update"}));
}

TEST_F(EngineTest, AComponentMadeDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        EngineTest* test;
        bool done = false;
        void Update() override {
            if (done) return;
            done = true;
            test->journalled(gameObject().scene().createObject("late"), "late");
        }
    };
    scene().createObject("spawner")->addComponent<Spawner>()->test = this;
    frames(1, 0.005);  // short frames: no fixed step is due
    // Not even Awake has run by the end of the frame that made the component; all its first hooks
    // wait for the next one.
    EXPECT_TRUE(journal.empty());
    frames(1, 0.005);
    EXPECT_EQ(journal, (std::vector<std::string>{"late.Awake", "late.Start", "late.Update"}));
}

TEST_F(EngineTest, HiddenObjectsGetNoHooksUntilShown) {
    GameObject* parent = scene().createObject("panel");
    GameObject* child = scene().createObject("button", parent);
    journalled(child, "b");
    parent->setActive(false);
    frames(2, 0.005);
    // Awake does not wait for the object to be shown; Start and Update do. The child's own flag
    // stays on, and it is the parent that hides it.
    EXPECT_EQ(journal, (std::vector<std::string>{"b.Awake"}));
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    parent->setActive(true);
    // Three frames of 0.005 s make 0.015 s, still short of a fixed step, so no FixedUpdate shows
    // up in the journal.
    frames(1, 0.005);
    EXPECT_EQ(journal, (std::vector<std::string>{"b.Awake", "b.Start", "b.Update"}));
}

TEST_F(EngineTest, DestroyedObjectsCountAsChildrenUntilTheEndOfTheFrame) {
    struct Killer : Component {
        int seenChildren = -1;
        void Update() override {
            GameObject* holder = gameObject().transform().parent();
            if (!holder) return;
            gameObject().scene().destroy(&gameObject());
            seenChildren = holder->transform().childCount();
        }
    };
    GameObject* holder = scene().createObject("holder");
    GameObject* a = scene().createObject("a", holder);
    scene().createObject("b", holder);
    scene().createObject("grandchild", a);
    auto* killer = a->addComponent<Killer>();
    Ref<GameObject> ref = a;
    Ref<Killer> kref = killer;
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(kref);
    EXPECT_EQ(holder->transform().childCount(), 1);
    EXPECT_EQ(holder->transform().child(0)->name(), "b");
    EXPECT_EQ(scene().findIncludingHidden("grandchild"), nullptr);
    // Only holder and b are left: the grandchild went with a, though nobody destroyed it directly.
    EXPECT_EQ(scene().objectCount(), 2u);
}

// Many objects going in one frame, some of them destroyed by another's OnDestroy: what stays
// keeps its order everywhere the rules read it (children, tags, the scene, the hooks).
TEST_F(EngineTest, OneSweepRemovesManyObjectsAndWhatStaysKeepsItsOrder) {
    struct Chain : Component {
        Ref<GameObject> next;
        void OnDestroy() override {
            // The Ref reads null if the next object has already gone, so a chain may point at
            // something destroyed earlier.
            if (GameObject* n = next.get()) gameObject().scene().destroy(n);
        }
    };
    GameObject* holder = scene().createObject("holder");
    std::vector<GameObject*> kids;
    for (int i = 0; i < 12; ++i) {
        GameObject* k = scene().createObject("k" + std::to_string(i), holder);
        k->setTag(i % 3 == 0 ? "odd" : "unit");
        journalled(k, k->name());
        kids.push_back(k);
    }
    scene().createObject("under", kids[4]);
    kids[7]->addComponent<Chain>()->next = kids[10];  // goes with k7, in the same sweep
    // Five of the twelve go: these four and k10 through the chain, while "under" goes with its
    // parent k4. Of the tag "unit" (1, 2, 4, 5, 7, 8, 10, 11) that leaves 2, 5 and 11; all of
    // "odd" (0, 3, 6, 9) stay.
    for (int i : {1, 4, 7, 8}) scene().destroy(kids[static_cast<size_t>(i)]);
    frames(1);

    auto names = [](const auto& objects) {
        std::vector<std::string> out;
        for (const GameObject* o : objects) out.push_back(o->name());
        return out;
    };
    const std::vector<std::string> kept{"k0", "k2", "k3", "k5", "k6", "k9", "k11"};
    EXPECT_EQ(names(holder->transform().children()), kept);
    EXPECT_EQ(names(scene().findAllWithTag("unit")), (std::vector<std::string>{"k2", "k5", "k11"}));
    EXPECT_EQ(names(scene().findAllWithTag("odd")),
              (std::vector<std::string>{"k0", "k3", "k6", "k9"}));
    std::vector<std::string> inScene;
    for (const auto& o : scene().objects()) inScene.push_back(o->name());
    std::vector<std::string> expected{"holder"};
    expected.insert(expected.end(), kept.begin(), kept.end());
    EXPECT_EQ(inScene, expected);
    EXPECT_EQ(scene().findIncludingHidden("under"), nullptr);
    // Drops the entries of the frame that did the sweep, so that only hooks called on the
    // survivors afterwards are compared.
    journal.clear();
    frames(1);
    std::vector<std::string> updates;
    // The dot matters: "k0.FixedUpdate" does not contain ".Update", so a fixed step due in this
    // frame is left out.
    for (const std::string& line : journal)
        if (line.find(".Update") != std::string::npos) updates.push_back(line);
    std::vector<std::string> expectedUpdates;
    for (const std::string& k : kept) expectedUpdates.push_back(k + ".Update");
    EXPECT_EQ(updates, expectedUpdates);
}

TEST_F(EngineTest, DestroyAfterADelayUsesGameTime) {
    GameObject* o = scene().createObject("effect");
    Ref<GameObject> ref = o;
    scene().destroy(o, 1.0f);
    // Set after the delay was given, yet the delay follows it: at double speed the thirtieth frame
    // reaches 1.0 s of game time after half a second of real time.
    engine.clock().setTimeScale(2.0f);
    frames(29);  // 29/60 s real = 0.967 s of game time
    EXPECT_TRUE(ref);
    frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, RefsReadEmptyForDestroyedObjectsAndForAnUnloadedScene) {
    Ref<GameObject> kept = scene().createObject("kept");
    Ref<Counter> component = kept->addComponent<Counter>();
    EXPECT_TRUE(kept);
    EXPECT_TRUE(component);
    EXPECT_EQ(component.get(), kept->getComponent<Counter>());
    // Loading a scene by the same name still builds a new one, so everything held from the old one
    // is gone.
    engine.loadScene("Empty");
    EXPECT_FALSE(kept);
    EXPECT_FALSE(component);
    // A fresh object may reuse the slot; the old handle still reads empty.
    Ref<GameObject> fresh = scene().createObject("fresh");
    EXPECT_TRUE(fresh);
    EXPECT_FALSE(kept);
}

struct ScaleCase {
    float scale;
    double frameSeconds;
    int frames;
    int fixedSteps;
};
class FixedStepTest : public EngineTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(FixedStepTest, FixedStepsFollowGameTime) {
    ScaleCase c = GetParam();
    auto* counter = scene().createObject("counter")->addComponent<Counter>();
    engine.clock().setTimeScale(c.scale);
    frames(c.frames, c.frameSeconds);
    // Steps are game time divided by 0.02 s: 60 frames of 1/60 s at scale 1.5 make 1.5 s, so 75
    // steps. The stall case makes 3 frames of 1/3 s, 1 s in all, so 50.
    EXPECT_EQ(counter->fixed, c.fixedSteps);
    EXPECT_NEAR(counter->fixedTime, 0.02f * static_cast<float>(c.fixedSteps), 1e-4);
    // Update sees the capped frame length times the scale, whether or not a fixed step was due in
    // that frame.
    double capped = std::min(c.frameSeconds, 1.0 / 3.0);
    EXPECT_NEAR(counter->frameTime, capped * c.scale * c.frames, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Scales, FixedStepTest,
                         ::testing::Values(ScaleCase{1.0f, 1.0 / 60.0, 60, 50},
                                           ScaleCase{2.0f, 1.0 / 60.0, 60, 100},
                                           ScaleCase{1.5f, 1.0 / 60.0, 60, 75},
                                           // A one-second stall counts as a third of a second.
                                           ScaleCase{1.0f, 1.0, 3, 50}));

TEST_F(EngineTest, DelayedCallsRunOnTheFirstFrameAfterTheirDelayAndDieWithTheirOwner) {
    struct Caller : Component {
        int calls = 0;
        void go(float s) {
            // The call captures this, so it must be dropped when the component is destroyed;
            // otherwise it would write to an object that is gone.
            invoke([this] { ++calls; }, s);
        }
    };
    auto* a = scene().createObject("a")->addComponent<Caller>();
    auto* b = scene().createObject("b")->addComponent<Caller>();
    a->go(0.5f);
    b->go(0.5f);
    scene().destroy(&b->gameObject());
    frames(29);
    EXPECT_EQ(a->calls, 0);
    // The delay ends at about frame 30 (29 frames are 0.483 s, 31 are 0.517 s). Checking on either
    // side of it keeps rounding in the summed time from deciding the result.
    frames(2);
    EXPECT_EQ(a->calls, 1);
    frames(60);
    EXPECT_EQ(a->calls, 1);
}

TEST_F(EngineTest, ASequenceRunsItsFirstStepAtOnceThenAfterEachWait) {
    struct Burst : Component {
        std::vector<double> shots;
        void fire() {
            int i = 0;
            // Each call does one step and returns the wait before the next, or nullopt to end. The
            // lambda keeps its own copy of i between calls, hence mutable: i becomes 1 and 2 with
            // a wait of 0.25 s after each, then 3 ends it.
            startSequence([this, i]() mutable -> std::optional<float> {
                shots.push_back(Engine::current().clock().time());
                if (++i < 3) return 0.25f;
                return std::nullopt;
            });
        }
    };
    auto* burst = scene().createObject("gun")->addComponent<Burst>();
    frames(6);  // 0.1 s
    burst->fire();
    // No frame has passed since fire(), so the first shot came from inside startSequence itself.
    ASSERT_EQ(burst->shots.size(), 1u);
    frames(60);
    ASSERT_EQ(burst->shots.size(), 3u);
    // A step can only run on a frame, so it may come up to one frame late. The second check allows
    // the same single frame over both waits, so lateness must not add up.
    EXPECT_NEAR(burst->shots[1] - burst->shots[0], 0.25, 1.0 / 60.0 + 1e-6);
    EXPECT_NEAR(burst->shots[2] - burst->shots[0], 0.5, 1.0 / 60.0 + 1e-6);
    EXPECT_EQ(engine.scheduler().pending(), 0u);
}

TEST_F(EngineTest, WorkPostedFromAnotherThreadRunsOnTheFrame) {
    int ran = 0;
    std::thread other([&] { engine.mainThread().post([&] { ++ran; }); });
    // Joined before ran is read: the post has surely been made by then, and a zero shows that the
    // posting thread did not run the work itself.
    other.join();
    EXPECT_EQ(ran, 0);
    frames(1);
    EXPECT_EQ(ran, 1);
}

TEST_F(EngineTest, WorldPoseFollowsParentsAndSetParentCanKeepIt) {
    GameObject* parent = scene().createObject("parent");
    parent->transform().setPosition({10, 5, 0});
    parent->transform().setEulerAngles({0, 0, 90});
    parent->transform().localScale = glm::vec3(2.0f);
    GameObject* child = scene().createObject("child", parent);
    child->transform().localPosition = {1, 0, 0};
    // Scale, then rotation, then position: local (1, 0, 0) doubles to (2, 0, 0), turns by 90
    // degrees to (0, 2, 0), and moved by (10, 5, 0) lands on (10, 7, 0).
    glm::vec3 p = child->transform().position();
    EXPECT_NEAR(p.x, 10.0f, 1e-5);
    EXPECT_NEAR(p.y, 7.0f, 1e-5);
    EXPECT_NEAR(child->transform().up().x, -1.0f, 1e-5);

    GameObject* other = scene().createObject("other");
    // The new parent sits at the origin with no turn or scale, so keeping the world pose rewrites
    // the local position to (10, 7, 0). That is the 10 checked at the end, where keeping the world
    // pose again would have given 1.
    child->transform().setParent(other, true);
    p = child->transform().position();
    EXPECT_NEAR(p.x, 10.0f, 1e-5);
    EXPECT_NEAR(p.y, 7.0f, 1e-5);
    EXPECT_NEAR(child->transform().eulerAngles().z, 90.0f, 1e-3);
    EXPECT_EQ(parent->transform().childCount(), 0);
    EXPECT_EQ(other->transform().child(0), child);

    child->transform().setParent(parent, false);  // keeps the local pose instead
    EXPECT_NEAR(child->transform().localPosition.x, 10.0f, 1e-5);
}

TEST_F(EngineTest, LookupsSkipHiddenObjectsAndReturnTheOldestFirst) {
    GameObject* first = scene().createObject("hero");
    GameObject* second = scene().createObject("hero");
    second->setTag("Player");
    first->setTag("Player");  // tagged later, still the older one
    EXPECT_EQ(scene().findWithTag("Player"), first);
    first->setActive(false);
    EXPECT_EQ(scene().findWithTag("Player"), second);
    EXPECT_EQ(scene().find("hero"), second);
    EXPECT_EQ(scene().findIncludingHidden("hero"), first);
    scene().destroy(second);
    frames(1);
    // The first hero still carries the tag but is hidden, so neither tag lookup returns it.
    EXPECT_EQ(scene().findWithTag("Player"), nullptr);
    EXPECT_EQ(scene().findAllWithTag("Player").size(), 0u);
}

}  // namespace

namespace {

// The log hands its line buffers on to later lines: what it shows must still be word for word
// what was written, after a dump empties it and after the oldest half is trimmed.
TEST(LogTest, KeepsEveryTextWordForWordWhileItsBuffersAreReused) {
    Log log;
    auto longLine = [](int i) {
        return "a line long enough to need a buffer of its own #" + std::to_string(i);
    };
    for (int i = 0; i < 300; ++i) log.debug(longLine(i));
    log.message("过关奖励\n200金币！");
    // Still 300 after the message: messages are kept in a list of their own and do not count as
    // lines.
    ASSERT_EQ(log.lines().size(), 300u);
    EXPECT_EQ(log.lines()[299].text, longLine(299));
    log.clear();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(log.messages().empty());
    // A short text right after long ones: a reused buffer must not show the tail of what it held
    // before.
    log.error("short");
    log.debug(longLine(7));
    log.message("最多2个！");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].text, "short");
    EXPECT_EQ(log.lines()[0].level, Log::Level::Error);
    EXPECT_EQ(log.lines()[1].text, longLine(7));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"最多2个！"});
    EXPECT_TRUE(log.contains(longLine(7)));
    EXPECT_FALSE(log.contains(longLine(8)));
    // Past what the log keeps, new lines take the oldest ones' places (and buffers); those
    // kept keep their order and their words.
    log.clear();
    const int written = static_cast<int>(Log::kKeep) + 10;
    // Every third line is just its number, so short and long texts alternate in the reused
    // buffers: 12 is written as "12", 13 as a long line.
    for (int i = 0; i < written; ++i) log.debug(i % 3 ? longLine(i) : std::to_string(i));
    std::vector<Log::Line> kept = log.lines();
    ASSERT_EQ(kept.size(), Log::kKeep);
    for (size_t k = 0; k < kept.size(); ++k) {
        // The ten oldest lines have gone, so the first one kept is number 10.
        int i = static_cast<int>(k) + 10;
        ASSERT_EQ(kept[k].text, i % 3 ? longLine(i) : std::to_string(i)) << k;
    }
}

// A look's flags: the first few are held in place, more go beside them; each reads back as set.
TEST(AnimatorTest, EveryFlagReadsBackAsLastSet) {
    Animator a;
    const std::vector<std::string> names{"isBossFashe", "walk", "hit", "die", "glow", "spin"};
    for (size_t i = 0; i < names.size(); ++i) a.setBool(names[i], i % 2 == 0);
    // Changes flags at both ends of the list, so that overwriting is tried on one of the first
    // flags and on the last one added.
    a.setBool("walk", true);
    a.setBool("spin", true);
    a.setBool("isBossFashe", false);
    for (const auto& [name, expected] :
         std::vector<std::pair<std::string, bool>>{{"isBossFashe", false},
                                                   {"walk", true},
                                                   {"hit", true},
                                                   {"die", false},
                                                   {"glow", true},
                                                   {"spin", true},
                                                   {"never set", false}})
        EXPECT_EQ(a.getBool(name), expected) << name;
}

}  // namespace
