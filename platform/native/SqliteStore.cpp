#include "platform/native/SqliteStore.h"

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <utility>

#include "platform/native/SqliteFile.h"

// The store's life and its writer thread: batches handed over by the frame thread, committed
// one transaction at a time, kept and retried while the disk refuses them.

namespace qm {

using namespace sqlitefile;

void SqliteStore::StatementDeleter::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

SqliteStore::SqliteStore(std::string path, std::unique_ptr<FileLock> lock, sqlite3* db,
                         sqlite3_stmt* deleteAll, sqlite3_stmt* upsert,
                         std::map<std::string, Value> values, uint32_t serial)
    : path_(std::move(path)),
      lock_(std::move(lock)),
      db_(db),
      deleteAll_(deleteAll),
      upsert_(upsert),
      serial_(serial) {
    seed(std::move(values));
    writer_ = std::thread([this] { writerLoop(); });
}

SqliteStore::~SqliteStore() {
    flush();
    {
        std::lock_guard<std::mutex> lk(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
    if (carry_.clearFirst || !carry_.sets.empty()) {
        report("closing " + path_ + " with " + std::to_string(carry_.sets.size()) + " changes" +
               (carry_.clearFirst ? " and a delete-all" : "") + " that could not be saved (" +
               lastFailure_ + ")");
    }
    deleteAll_.reset();
    upsert_.reset();
    if (sqlite3_close(db_) != SQLITE_OK) {
        report("cannot close the save file " + path_ + ": " + sqlite3_errmsg(db_));
        sqlite3_close_v2(db_);
    }
    // lock_ goes last, once the file is closed.
}

void SqliteStore::setErrorSink(ErrorSink sink) {
    std::lock_guard<std::mutex> lk(sinkMutex_);
    sink_ = std::move(sink);
}

void SqliteStore::setRetryInterval(std::chrono::milliseconds interval) {
    {
        std::lock_guard<std::mutex> lk(mutex_);
        retryInterval_ = interval;
    }
    wake_.notify_all();
}

std::string SqliteStore::saveProblem() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return problem_;
}

void SqliteStore::setBackupInterval(std::chrono::milliseconds interval) {
    std::lock_guard<std::mutex> lk(mutex_);
    backupInterval_ = interval;
}

void SqliteStore::setClock(Clock clock) {
    std::lock_guard<std::mutex> lk(mutex_);
    clock_ = std::move(clock);
}

void SqliteStore::persist(Batch batch) {
    {
        std::lock_guard<std::mutex> lk(mutex_);
        queue_.push_back(std::move(batch));
        ++queuedCount_;
        recycle(returned_);
    }
    wake_.notify_one();
}

void SqliteStore::waitDurable() {
    std::unique_lock<std::mutex> lk(mutex_);
    const uint64_t target = queuedCount_;
    settled_.wait(lk, [&] { return settledCount_ >= target; });
}

void SqliteStore::writerLoop() {
    std::unique_lock<std::mutex> lk(mutex_);
    for (;;) {
        // While the disk refuses, the kept writes are tried again now and then, so saving
        // comes back by itself when space does, even if the game writes nothing new.
        const bool waiting = failing_ && (carry_.clearFirst || !carry_.sets.empty());
        auto due = [&] { return stop_ || !queue_.empty(); };
        if (waiting) {
            wake_.wait_for(lk, retryInterval_, due);
        } else {
            wake_.wait(lk, due);
        }
        if (queue_.empty() && (stop_ || !waiting)) {
            if (stop_) return;
            continue;
        }
        taken_.swap(queue_);
        lk.unlock();
        // Everything queued goes in one transaction; each batch is still all or nothing.
        // Entries move from batch to carry rather than being copied, and what is left over
        // goes back to the frame thread for reuse.
        for (Batch& batch : taken_) {
            if (batch.clearFirst) {
                carry_.clearFirst = true;
                retire(carry_.sets, retired_);
                carry_.sets.swap(batch.sets);
            } else {
                while (!batch.sets.empty()) {
                    Node node = batch.sets.extract(batch.sets.begin());
                    auto it = carry_.sets.find(node.key());
                    if (it == carry_.sets.end()) {
                        carry_.sets.insert(std::move(node));
                    } else {
                        it->second = node.mapped();
                        retired_.push_back(std::move(node));
                    }
                }
            }
            carry_.saveMoment = carry_.saveMoment || batch.saveMoment;
        }
        const size_t count = taken_.size();
        taken_.clear();
        commitCarry();
        lk.lock();
        for (Node& node : retired_) returned_.push_back(std::move(node));
        retired_.clear();
        problem_ = failing_ ? lastFailure_ : std::string();
        settledCount_ += count;
        settled_.notify_all();
    }
}

void SqliteStore::commitCarry() {
    if (carry_.clearFirst || !carry_.sets.empty()) {
        std::string error;
        bool saved = commit(carry_, error);
        if (!saved && (failCode_ & 0xff) == SQLITE_FULL) {
            // The log may be holding the room: fold it into the file, cut it to nothing and
            // try once more. Nothing is lost if that fails too; the log still holds it all.
            sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            saved = commit(carry_, error);
        }
        if (!saved) {
            // Kept whole and retried with the next batch, so the file catches up once the
            // disk does; one message per kind of failure, not one per frame.
            if (!failing_ || error != lastFailure_) {
                report("cannot save " + std::to_string(carry_.sets.size()) + " changes to " +
                       path_ + " (" + error + "); they are kept and retried with the next save");
            }
            failing_ = true;
            lastFailure_ = error;
            return;
        }
        if (failing_) report("saving to " + path_ + " works again");
        failing_ = false;
    }
    const bool saveMoment = carry_.saveMoment;
    retire(carry_.sets, retired_);
    carry_ = Batch{};
    if (saveMoment) maybeBackup();
}

bool SqliteStore::commit(const Batch& batch, std::string& error) {
    auto fail = [&](const std::string& what) {
        failCode_ = sqlite3_extended_errcode(db_);
        error = oneLine(what + ": " + sqlite3_errmsg(db_));
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("cannot start a transaction");
    }
    const uint32_t serial = nextSerial(serial_);
    if (!writeSerial(db_, serial)) return fail("cannot count the commit");
    if (batch.clearFirst) {
        int rc = sqlite3_step(deleteAll_.get());
        sqlite3_reset(deleteAll_.get());
        if (rc != SQLITE_DONE) return fail("cannot delete the old values");
    }
    sqlite3_stmt* up = upsert_.get();
    for (const auto& [key, v] : batch.sets) {
        if (key.size() > static_cast<size_t>(INT_MAX)) {
            error = "a key is too long to save";
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        if (upsertOne(up, key, v) != SQLITE_DONE) return fail("cannot save key '" + key + "'");
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("cannot commit");
    }
    serial_ = serial;
    return true;
}

void SqliteStore::report(const std::string& message) {
    std::lock_guard<std::mutex> lk(sinkMutex_);
    if (sink_) {
        sink_(message);
    } else {
        std::fprintf(stderr, "quellmark: %s\n", message.c_str());
    }
}

}  // namespace qm
