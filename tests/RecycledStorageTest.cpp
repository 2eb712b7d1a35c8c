#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "Must.h"
#include "core/Format.h"
#include "platform/Callable.h"
#include "platform/Engine.h"
#include "platform/Pool.h"
#include "platform/native/SqliteStore.h"

using namespace qm;
using qm::testing::must;

namespace {

struct Shell : Component {
    int hits = 0;
    int awakes = 0, starts = 0;
    void Awake() override { ++awakes; }
    void Start() override { ++starts; }
};
struct Trail : Component {};

class RecycledStorageTest : public EngineFixture {
  public:
    RecycledStorageTest() : EngineFixture(7) {}
    // A shell with a trail under it, as the guns make them many times a second.
    GameObject* shell() {
        GameObject* o = scene().createObject("a shell with a long name");
        o->addComponent<Shell>();
        scene().createObject("its trail", o)->addComponent<Trail>();
        return o;
    }
};

TEST(PoolTest, AFreedBlockIsHandedOutAgainForTheSameSize) {
    void* a = pool::allocate(40);
    pool::release(a, 40);
    void* b = pool::allocate(33);  // the same 48-byte class
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizer every block is the heap's own, so a stale pointer is still caught.
    (void)a;
#else
    EXPECT_EQ(a, b);
#endif
    void* big = pool::allocate(5000);  // past the largest class: the heap's
    pool::release(big, 5000);
    pool::release(b, 33);
}

// A crowd that climbs to a new peak now and then (a wave thickening) asks the heap a few times,
// not at every peak: a size that runs out takes half as many blocks again as it holds.
TEST(PoolTest, ASizeThatRunsOutTakesABatchSoHigherPeaksFindBlocksWaiting) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under the sanitizer every block is the heap's own";
#else
    // A thread of its own: its lists start empty.
    std::thread([] {
        const std::size_t bytes = 272;
        std::vector<void*> live;
        auto climbTo = [&](std::size_t n) {
            while (live.size() < n) live.push_back(pool::allocate(bytes));
        };
        auto dropAll = [&] {
            for (void* b : live) pool::release(b, bytes);
            live.clear();
        };
        climbTo(40);
        std::size_t afterFirstPeak = pool::held(bytes);
        EXPECT_GE(afterFirstPeak, 40u);
        EXPECT_LE(afterFirstPeak, 60u);  // at most half again as many as were asked for
        dropAll();
        climbTo(afterFirstPeak);  // a higher peak, within what is held
        EXPECT_EQ(pool::held(bytes), afterFirstPeak);
        climbTo(afterFirstPeak + 1);  // past it: one more batch, not one block
        EXPECT_GE(pool::held(bytes), afterFirstPeak + afterFirstPeak / 2);
        dropAll();
        EXPECT_EQ(pool::held(64), 0u);  // other sizes are untouched
    }).join();
#endif
}

TEST_F(RecycledStorageTest, AnObjectMadeInFreedStorageIsFreshAndOldRefsToItsPredecessorReadGone) {
    GameObject* first = shell();
    Shell& firstShell = must(first->getComponent<Shell>());
    firstShell.hits = 3;
    engine.frame(1.0 / 60.0);
    Ref<GameObject> oldObject(first);
    Ref<Shell> oldShell(&firstShell);
    Ref<GameObject> oldTrail(first->transform().child(0));
    scene().destroy(first);
    engine.frame(1.0 / 60.0);

    // Made right after, so the freed blocks are what it gets.
    GameObject* second = shell();
    EXPECT_FALSE(oldObject);
    EXPECT_FALSE(oldShell);
    EXPECT_FALSE(oldTrail);
    EXPECT_EQ(oldObject.get(), nullptr);
    Ref<GameObject> now(second);
    EXPECT_TRUE(now);

    ASSERT_EQ(second->components().size(), 1u);
    Shell& s = must(second->getComponent<Shell>());
    EXPECT_EQ(s.hits, 0);
    EXPECT_EQ(second->getComponent<Trail>(), nullptr);
    ASSERT_EQ(second->transform().childCount(), 1);
    EXPECT_EQ(second->transform().child(0)->transform().parent(), second);
    EXPECT_EQ(second->name(), "a shell with a long name");
    engine.frame(1.0 / 60.0);
    EXPECT_EQ(s.awakes, 1);
    EXPECT_EQ(s.starts, 1);
    EXPECT_EQ(scene().objectCount(), 2u);
}

TEST(CallableTest, SmallAndLargeCallablesRunMoveAndReleaseTheirCapturesOnce) {
    auto token = std::make_shared<int>(5);
    std::array<char, 200> ballast{};
    ballast[199] = 2;
    struct Case {
        const char* name;
        Callable<int()> fn;
    };
    Case cases[] = {
        {"inline", [token] { return *token + 1; }},
        {"large", [token, ballast] { return *token + ballast[199]; }},
    };
    EXPECT_EQ(token.use_count(), 3);
    int expected[] = {6, 7};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        Callable<int()> moved = std::move(cases[i].fn);
        EXPECT_FALSE(cases[i].fn);
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved(), expected[i]);
        Callable<int()> again;
        again = std::move(moved);
        EXPECT_EQ(again(), expected[i]);
        again = nullptr;
        EXPECT_FALSE(again);
        EXPECT_EQ(token.use_count(), static_cast<long>(2 - i));
    }
}

TEST_F(RecycledStorageTest, ASequenceWithLargeStateKeepsItBetweenSteps) {
    struct Runner : Component {
        std::vector<int> seen;
        void Start() override {
            std::array<int, 30> state{};
            startSequence([this, state]() mutable -> std::optional<float> {
                state[29] += 1;
                seen.push_back(state[29]);
                if (state[29] == 3) return std::nullopt;
                return 0.0f;
            });
        }
    };
    Runner& r = *scene().createObject("runner")->addComponent<Runner>();
    for (int i = 0; i < 5; ++i) engine.frame(1.0 / 60.0);
    EXPECT_EQ(r.seen, (std::vector<int>{1, 2, 3}));
}

TEST(StoreReuseTest, ReusedBatchEntriesCarryOnlyTheNewKeysAndValues) {
    MemoryStore store;
    store.setInt("tankesiwangjishu", 1);
    store.setInt("b", 2);
    store.endFrame();
    store.setInt("c", 3);
    store.endFrame();  // the first batch's entries come back here
    store.setFloat("a key longer than any written before it", 1.5f);
    store.setInt("b", 4);
    store.endFrame();

    const Store::Batch& last = store.lastBatch();
    ASSERT_EQ(last.sets.size(), 2u);
    auto longKey = last.sets.find("a key longer than any written before it");
    ASSERT_NE(longKey, last.sets.end());
    EXPECT_EQ(longKey->second.kind, Store::Kind::Float);
    EXPECT_EQ(longKey->second.f, 1.5f);
    ASSERT_EQ(last.sets.count("b"), 1u);
    EXPECT_EQ(last.sets.at("b").kind, Store::Kind::Int);
    EXPECT_EQ(last.sets.at("b").i, 4);
    EXPECT_EQ(store.batchesPersisted(), 3);
    store.endFrame();
    EXPECT_EQ(store.batchesPersisted(), 3);
    EXPECT_EQ(store.getInt("tankesiwangjishu", 0), 1);
    EXPECT_EQ(store.getInt("c", 0), 3);
}

TEST(StoreReuseTest, EntriesHandedBackByTheSaveThreadStillSaveEveryFramesLastValues) {
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "qm-reuse-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::string path = dir + "/prefs.sqlite3";
    std::map<std::string, int32_t> expected;
    {
        auto opened = SqliteStore::open(path);
        ASSERT_TRUE(opened.store) << opened.error;
        SqliteStore& store = *opened.store;
        for (int frame = 0; frame < 300; ++frame) {
            // Keys of every length come and go, so entries are reused for longer names.
            for (int k = 0; k < frame % 7 + 1; ++k) {
                std::string key = "key" + std::string(static_cast<size_t>((frame * 3 + k) % 40),
                                                      static_cast<char>('a' + k));
                store.setInt(key, frame * 10 + k);
                expected[key] = frame * 10 + k;
            }
            store.endFrame();
            if (frame % 50 == 0) store.flush();
        }
        store.flush();
    }
    auto reopened = SqliteStore::open(path);
    ASSERT_TRUE(reopened.store) << reopened.error;
    const Store::Values& entries = reopened.store->entries();
    ASSERT_EQ(entries.size(), expected.size());
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        auto it = entries.find(key);
        ASSERT_NE(it, entries.end());
        EXPECT_EQ(it->second.kind, Store::Kind::Int);
        EXPECT_EQ(it->second.i, value);
    }
    reopened.store.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

// A short-lived label's buffer goes to the next one: the next text is exactly its own, in
// the buffer handed back, and the one that gave it back is left empty.
TEST(SpareTextTest, TheNextLabelTakesTheBufferAndShowsOnlyItsOwnText) {
    std::string gone = "<color='#FF1600'>-123456789</color>";
    const char* buffer = gone.data();
    spareText::giveBack(gone);
    EXPECT_EQ(gone, "");

    std::string next;
    spareText::assign(next, "<color='#55FF00'>42</color>");
    EXPECT_EQ(next, "<color='#55FF00'>42</color>");
    EXPECT_EQ(next.data(), buffer);
    // A text that fits its own buffer keeps it and takes no spare.
    spareText::assign(next, "-7");
    EXPECT_EQ(next, "-7");
    EXPECT_EQ(next.data(), buffer);
}
