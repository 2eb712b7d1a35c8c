#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Store.h"
#include "platform/native/FileLock.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qm {

// The save file: a SQLite database in WAL mode, written by a thread of its own so a frame
// never waits for the disk. Each batch is one transaction. Only one store at a time may hold a
// file (a flock on PATH.lock); a damaged file is moved aside and the game goes on from
// PATH.backup, which is refreshed at save moments. A missing file comes back from the backup
// too. Only a regular file with one name is ever opened; a read that fails is tried again and
// never taken for damage.
class SqliteStore : public Store {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using ErrorSink = std::function<void(const std::string&)>;

    struct OpenResult {
        std::unique_ptr<SqliteStore> store;
        // True exactly when another store (in this or another process) holds the file.
        bool busy = false;
        // One line, set when store is null.
        std::string error;
        // One-line messages for stderr and the log, e.g. a damaged file moved aside.
        std::vector<std::string> notices;
    };

    // Symbolic links are followed first: the lock, the backup and what is kept aside sit beside
    // the file itself, whichever path names it.
    [[nodiscard]] static OpenResult open(const std::string& path);
    // $XDG_DATA_HOME/quellmark/prefs.sqlite3, else $HOME/.local/share/quellmark/prefs.sqlite3.
    static std::string defaultPath();

    static constexpr std::chrono::milliseconds kDefaultBackupInterval{60000};

    // Saves what is pending, stops the writer and releases the file.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    const std::string& path() const { return path_; }
    std::string backupPath() const { return path_ + ".backup"; }

    // Called on the writer thread when a commit or a backup fails; the default prints on stderr.
    // Once this returns, the previous sink is not running and is never called again, so a
    // sink may be cleared before what it points at goes.
    void setErrorSink(ErrorSink sink);
    // A failed commit is retried after this long even when no new writes come.
    void setRetryInterval(std::chrono::milliseconds interval);
    static constexpr std::chrono::milliseconds kDefaultRetryInterval{2000};

    std::string saveProblem() const override;
    // The save as it stands is copied to PATH.replaced-STAMP first
    // (platform/native/SqliteReplace.cpp).
    std::string replaceAll(const std::map<std::string, Value>& values,
                           std::string& keptAs) override;
    // The backup is refreshed at most once per interval, measured on this clock.
    void setBackupInterval(std::chrono::milliseconds interval);
    void setClock(Clock clock);

  protected:
    void persist(Batch batch) override;
    void waitDurable() override;

  private:
    struct StatementDeleter {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    SqliteStore(std::string path, std::unique_ptr<FileLock> lock, sqlite3* db,
                sqlite3_stmt* deleteAll, sqlite3_stmt* upsert, std::map<std::string, Value> values,
                uint32_t serial);

    void writerLoop();
    // Commits carry_ in one transaction; on failure keeps it to retry with the next batch.
    void commitCarry();
    [[nodiscard]] bool commit(const Batch& batch, std::string& error);
    void maybeBackup();
    [[nodiscard]] bool writeBackup(std::string& error);
    [[nodiscard]] bool keepAside(std::string& keptAs, std::string& error);
    [[nodiscard]] bool stillSound(std::string& why);
    void report(const std::string& message);

    const std::string path_;
    std::unique_ptr<FileLock> lock_;
    sqlite3* db_ = nullptr;  // used by the writer thread only once it runs
    Statement deleteAll_;
    Statement upsert_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;
    std::vector<Batch> queue_;
    // Entries the writer is done with, handed back to the frame thread on its next batch.
    std::vector<Node> returned_;
    uint64_t queuedCount_ = 0;
    uint64_t settledCount_ = 0;
    bool stop_ = false;
    // Held while the sink runs, so replacing it waits for a call in progress.
    std::mutex sinkMutex_;
    ErrorSink sink_;
    Clock clock_;
    std::chrono::milliseconds retryInterval_ = kDefaultRetryInterval;
    // Why the newest writes are not on disk yet; empty while saving works.
    std::string problem_;
    std::chrono::milliseconds backupInterval_ = kDefaultBackupInterval;

    // Writer thread only: writes not yet on disk, the failure that keeps them there, and when
    // the backup was last refreshed.
    Batch carry_;
    std::vector<Batch> taken_;  // the batches of one transaction
    std::vector<Node> retired_;
    bool failing_ = false;
    std::string lastFailure_;
    int failCode_ = 0;  // SQLite's code for the last commit that failed
    uint32_t serial_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastBackup_;

    std::thread writer_;
};

}  // namespace qm
