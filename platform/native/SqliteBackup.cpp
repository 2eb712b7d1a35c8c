#include "platform/native/SqliteStore.h"

#include <sqlite3.h>

#include <cstdio>

#include "platform/native/SqliteFile.h"

// The backup beside the save: refreshed at save moments, at most once an interval, and only
// from a file that still passes its integrity check.

namespace qm {

using namespace sqlitefile;

void SqliteStore::maybeBackup() {
    Clock clock;
    std::chrono::milliseconds interval;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        clock = clock_;
        interval = backupInterval_;
    }
    const auto now = clock ? clock() : std::chrono::steady_clock::now();
    if (lastBackup_ && now - *lastBackup_ < interval) return;
    std::string error;
    // A file that went bad while playing must not spread into the backup.
    if (!stillSound(error)) {
        report("the save file " + path_ + " no longer passes its integrity check (" +
               oneLine(error) + "); the backup " + backupPath() + " is left as it was");
        return;
    }
    if (writeBackup(error)) {
        lastBackup_ = now;
    } else {
        report("cannot refresh the backup " + backupPath() + ": " + oneLine(error));
    }
}

bool SqliteStore::stillSound(std::string& why) {
    int rc = SQLITE_OK;
    // A page that cannot be read now keeps the backup as it is, the same as damage would.
    bool ioFault = false;
    why = integrityProblems(db_, rc, ioFault);
    return why.empty();
}

bool SqliteStore::writeBackup(std::string& error) {
    const std::string target = backupPath();
    // Written beside and renamed into place, so a crash never leaves half a backup.
    const std::string temp = target + ".tmp";
    removeWithCompanions(temp);
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(temp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbHandle dest(raw);
    if (rc != SQLITE_OK) {
        error = std::string("cannot create ") + temp + ": " +
                (dest ? sqlite3_errmsg(dest.get()) : sqlite3_errstr(rc));
        return false;
    }
    auto fail = [&](const std::string& what) {
        error = what + ": " + sqlite3_errmsg(dest.get());
        dest.reset();
        removeWithCompanions(temp);
        return false;
    };
    sqlite3_backup* copy = sqlite3_backup_init(dest.get(), "main", db_, "main");
    if (!copy) return fail("cannot start the copy");
    rc = sqlite3_backup_step(copy, -1);
    int finish = sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE || finish != SQLITE_OK) return fail("cannot copy");
    // The copied header asks for a write-ahead log; a backup is better as one plain file.
    if (sqlite3_exec(dest.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        return fail("cannot finish the copy");
    }
    if (sqlite3_close(dest.get()) != SQLITE_OK) return fail("cannot close the copy");
    (void)dest.release();
    if (!syncFile(temp, error)) {
        removeWithCompanions(temp);
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot rename " + temp + " to " + target + ": " + errnoText();
        removeWithCompanions(temp);
        return false;
    }
    syncFolderOf(target);
    return true;
}

}  // namespace qm
