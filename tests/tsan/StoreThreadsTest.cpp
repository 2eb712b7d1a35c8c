// Races between the frame thread and the store's writer: writes, flushes, the save status the
// window polls, error reports posted back to the frame and a sink replaced or cleared while the
// writer may be calling it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/MainThread.h"
#include "platform/native/SqliteStore.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class StoreThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "qm-tsan-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir_;
};

TEST_F(StoreThreads, ReportsComeBackThroughTheQueueAndAClearedSinkIsNeverCalledAgain) {
    const std::string path = dir_ + "/prefs.sqlite3";
    // The backup cannot be written (a folder sits where its temporary file goes), so every
    // save moment makes the writer report.
    fs::create_directories(path + ".backup.tmp/blocker");
    auto r = SqliteStore::open(path);
    ASSERT_TRUE(r.store) << r.error;
    SqliteStore& store = *r.store;
    store.setBackupInterval(std::chrono::milliseconds(0));
    MainThread queue;
    std::vector<std::string> delivered;
    int sinks = 0;
    for (int frame = 0; frame < 600; ++frame) {
        if (frame % 50 == 0) {
            // Each sink owns state that dies with it; a call after the swap would touch freed
            // memory.
            auto owned = std::make_shared<std::string>("sink " + std::to_string(++sinks));
            store.setErrorSink([&queue, &delivered, owned](const std::string& message) {
                std::string tagged = *owned + ": " + message;
                queue.post([&delivered, tagged] { delivered.push_back(tagged); });
            });
        }
        store.setInt("frame", frame);
        store.markSaveMoment();
        store.endFrame();
        (void)store.saveProblem();
        queue.drain();
        if (frame % 97 == 0) store.flush();
    }
    store.flush();
    store.setErrorSink(nullptr);
    queue.drain();
    EXPECT_FALSE(delivered.empty());
    const size_t before = delivered.size();
    for (int frame = 0; frame < 50; ++frame) {
        store.setInt("frame", 1000 + frame);
        store.markSaveMoment();
        store.endFrame();
    }
    store.flush();
    queue.drain();
    EXPECT_EQ(delivered.size(), before) << "a cleared sink was still called";
    EXPECT_EQ(store.saveProblem(), "");
}

TEST_F(StoreThreads, ManyPostersAndOneDrainerLoseNothing) {
    MainThread queue;
    std::atomic<bool> go{false};
    int ran = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 2000; ++i) queue.post([&ran] { ++ran; });
        });
    }
    go = true;
    for (int spins = 0; spins < 200; ++spins) queue.drain();
    for (auto& t : posters) t.join();
    queue.drain();
    EXPECT_EQ(ran, 8000);
}

TEST_F(StoreThreads, FlushWaitsForTheWriterAndTheStatusIsReadAcrossThreads) {
    const std::string path = dir_ + "/prefs.sqlite3";
    {
        auto r = SqliteStore::open(path);
        ASSERT_TRUE(r.store) << r.error;
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done) (void)r.store->saveProblem();
        });
        for (int frame = 0; frame < 400; ++frame) {
            r.store->setInt("k" + std::to_string(frame % 7), frame);
            if (frame % 5 == 0) r.store->deleteAll();
            r.store->endFrame();
            if (frame % 40 == 0) r.store->flush();
        }
        r.store->flush();
        done = true;
        watcher.join();
    }
    auto again = SqliteStore::open(path);
    ASSERT_TRUE(again.store) << again.error;
    EXPECT_EQ(again.store->getInt("k" + std::to_string(399 % 7), -1), 399);
}

// An import copies the committed save through a second connection while the writer may still
// be busy with the game's batches, then replaces every value.
TEST_F(StoreThreads, AnImportBetweenBusyFramesKeepsTheOldSaveAsideAndReplacesIt) {
    const std::string path = dir_ + "/prefs.sqlite3";
    auto r = SqliteStore::open(path);
    ASSERT_TRUE(r.store) << r.error;
    Store::Value imported;
    imported.i = 77;
    std::string keptAs;
    for (int frame = 0; frame < 200; ++frame) {
        r.store->setInt("k" + std::to_string(frame % 5), frame);
        r.store->markSaveMoment();
        r.store->endFrame();
        if (frame % 50 == 49) {
            ASSERT_EQ(r.store->replaceAll({{"imported", imported}}, keptAs), "");
            EXPECT_FALSE(keptAs.empty());
        }
    }
    r.store->flush();
    r.store.reset();
    auto again = SqliteStore::open(path);
    ASSERT_TRUE(again.store) << again.error;
    EXPECT_EQ(again.store->getInt("imported", -1), 77);
    EXPECT_FALSE(again.store->hasKey("k4")) << "the last import came after the last frame";
    auto kept = SqliteStore::open(keptAs);
    ASSERT_TRUE(kept.store) << kept.error;
    EXPECT_EQ(kept.store->getInt("k4", -1), 199);
    // The save as it stood: the import before it and the five keys written since.
    EXPECT_EQ(kept.store->entries().size(), 6u);
}

}  // namespace
}  // namespace qm
