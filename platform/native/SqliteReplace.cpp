#include "platform/native/SqliteStore.h"

#include <sqlite3.h>

#include <cstdio>

#include "platform/native/SqliteFile.h"

// An import: the save as it stands copied aside like a damaged one, then every value replaced
// in one transaction. Killed before the copy is in place, the old save is untouched; killed
// after it, the transaction leaves the old values or the new ones.

namespace qm {

using namespace sqlitefile;

std::string SqliteStore::replaceAll(const std::map<std::string, Value>& values,
                                    std::string& keptAs) {
    keptAs.clear();
    // What the game handed over so far goes into the copy too.
    flush();
    std::string error;
    if (!keepAside(keptAs, error))
        return "the save could not be kept aside (" + oneLine(error) + "); nothing was changed";
    stageReplacement(values);
    flush();
    if (std::string p = saveProblem(); !p.empty())
        return "the imported run is not written yet (" + p + "); it is kept and retried";
    return "";
}

bool SqliteStore::keepAside(std::string& keptAs, std::string& error) {
    // A save with nothing in it has nothing to lose.
    if (entries().empty()) return true;
    // One name for the copy in the making, so a copy cut short by a crash goes with the next.
    const std::string temp = path_ + ".replaced.tmp";
    removeWithCompanions(temp);
    // The writer's connection stays the writer's: a second one reads what is committed.
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    DbHandle from(raw);
    if (rc != SQLITE_OK) {
        error = "cannot read " + path_ + ": " +
                (from ? sqlite3_errmsg(from.get()) : sqlite3_errstr(rc));
        return false;
    }
    raw = nullptr;
    rc = sqlite3_open_v2(temp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbHandle to(raw);
    auto fail = [&](const std::string& what) {
        error = what + ": " + (to ? sqlite3_errmsg(to.get()) : sqlite3_errstr(rc));
        to.reset();
        removeWithCompanions(temp);
        return false;
    };
    if (rc != SQLITE_OK) return fail("cannot create " + temp);
    sqlite3_busy_timeout(from.get(), kBusyTimeoutMs);
    sqlite3_backup* copy = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!copy) return fail("cannot start the copy");
    rc = sqlite3_backup_step(copy, -1);
    const int finish = sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE || finish != SQLITE_OK) return fail("cannot copy " + path_);
    // One plain file, like the backup: nothing beside it to lose.
    if (sqlite3_exec(to.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        return fail("cannot finish the copy");
    if (sqlite3_close(to.get()) != SQLITE_OK) return fail("cannot close the copy");
    (void)to.release();
    from.reset();
    if (!syncFile(temp, error)) {
        removeWithCompanions(temp);
        return false;
    }
    const std::string base = path_ + ".replaced-" + localStamp();
    std::string target = base;
    for (int n = 2; exists(target); ++n) target = base + "-" + std::to_string(n);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot rename " + temp + " to " + target + ": " + errnoText();
        removeWithCompanions(temp);
        return false;
    }
    syncFolderOf(target);
    keptAs = target;
    return true;
}

}  // namespace qm
