/*
 * Checks the key-value store and the seeded random source. The store tests write through setInt,
 * setFloat and deleteAll, and endFrame closes the frame; lastBatch and batchesPersisted then show
 * what was handed over, so they are read after it. The random tests compare draws against their
 * ranges, against a twin generator and against values queued by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/Random.h"
#include "platform/Store.h"

using namespace qm;

TEST(StoreTest, ReadsOfMissingKeysOrKeysOfTheOtherKindGiveTheDefault) {
    MemoryStore store;
    store.setInt("guanka", 7);
    store.setFloat("zonggongtime", 1.5f);
    EXPECT_EQ(store.getInt("guanka", 1), 7);
    EXPECT_EQ(store.getFloat("zonggongtime", 0.0f), 1.5f);
    EXPECT_EQ(store.getInt("missing", 42), 42);
    // A read of the other kind is not converted: the int 7 read as a float gives the 2.5 passed
    // in, not 7.0.
    EXPECT_EQ(store.getFloat("guanka", 2.5f), 2.5f);
    EXPECT_EQ(store.getInt("zonggongtime", -1), -1);
    store.setFloat("guanka", 3.0f);  // a key may change its kind
    EXPECT_EQ(store.getInt("guanka", 1), 1);
    EXPECT_EQ(store.getFloat("guanka", 0.0f), 3.0f);
}

TEST(StoreTest, AFramesWritesGoAsOneBatchWithTheDeleteAllFirst) {
    MemoryStore store;
    store.setInt("a", 1);
    store.setInt("b", 2);
    store.endFrame();
    EXPECT_EQ(store.batchesPersisted(), 1);
    store.endFrame();  // nothing new: nothing handed over
    EXPECT_EQ(store.batchesPersisted(), 1);

    store.setInt("a", 5);
    store.deleteAll();
    store.setInt("zongkejidian", 30);
    store.setInt("issiwang", 0);
    store.markSaveMoment();
    // Reads see the delete-all at once, before endFrame has handed anything over.
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_EQ(store.entries().size(), 2u);
    store.endFrame();
    const Store::Batch& last = store.lastBatch();
    EXPECT_TRUE(last.clearFirst);
    EXPECT_TRUE(last.saveMoment);
    EXPECT_EQ(last.sets.size(), 2u);
    // The delete-all also drops writes queued before it in the frame, so the 5 for "a" never
    // reaches the batch.
    EXPECT_EQ(last.sets.count("a"), 0u);
    EXPECT_EQ(last.sets.at("zongkejidian").i, 30);
}

TEST(StoreTest, WritingWhatTheStoreHoldsQueuesNothing) {
    MemoryStore store(
        {{"guanka", {Store::Kind::Int, 7, 0.0f}}, {"t", {Store::Kind::Float, 0, 0.0f}}});
    store.setInt("guanka", 7);
    store.setFloat("t", 0.0f);
    store.endFrame();
    EXPECT_EQ(store.batchesPersisted(), 0);

    struct Case {
        const char* what;
        std::function<void(Store&)> write;
        const char* key;
    };
    // Each case starts from the same two values and must queue its key. Negative zero equals 0.0f
    // under ==, so a plain comparison would miss that write.
    const Case cases[] = {
        {"a changed int", [](Store& s) { s.setInt("guanka", 8); }, "guanka"},
        {"the other kind", [](Store& s) { s.setFloat("guanka", 7.0f); }, "guanka"},
        {"negative zero", [](Store& s) { s.setFloat("t", -0.0f); }, "t"},
        {"a new key", [](Store& s) { s.setInt("nandu", 0); }, "nandu"},
        {"after a delete-all",
         [](Store& s) {
             s.deleteAll();
             s.setInt("guanka", 7);
         },
         "guanka"},
    };
    for (const Case& c : cases) {
        MemoryStore s(
            {{"guanka", {Store::Kind::Int, 7, 0.0f}}, {"t", {Store::Kind::Float, 0, 0.0f}}});
        c.write(s);
        s.endFrame();
        EXPECT_EQ(s.batchesPersisted(), 1) << c.what;
        EXPECT_EQ(s.lastBatch().sets.count(c.key), 1u) << c.what;
    }

    // Back to the stored value within one frame: the last write still goes out.
    store.setInt("guanka", 9);
    // By now the store holds 9, so 7 counts as a change again.
    store.setInt("guanka", 7);
    store.endFrame();
    EXPECT_EQ(store.lastBatch().sets.at("guanka").i, 7);
}

TEST(RandomTest, IntegersExcludeTheTopAndFloatsIncludeBothEnds) {
    Random random(3);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = random.range(1, 8);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 8);
        seen.insert(v);
        float f = random.range(-0.3f, 0.3f);
        ASSERT_GE(f, -0.3f);
        ASSERT_LE(f, 0.3f);
    }
    // The values 1 to 7 are seven. The fixed seed makes the 2000 draws repeat on each run.
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(random.range(5, 5), 5);
}

TEST(RandomTest, TheSameSeedGivesTheSameDrawsAndQueuedValuesComeFirst) {
    Random a(11), b(11);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(a.range(0, 1000), b.range(0, 1000));
    a.queue(4);
    a.queue(0.25);
    EXPECT_EQ(a.range(0, 100), 4);
    EXPECT_EQ(a.range(-1.0f, 1.0f), 0.25f);
    // The two queued values used up no draws of a, so it is still in step with b.
    EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}
