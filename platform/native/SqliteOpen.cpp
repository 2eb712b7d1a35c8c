#include "platform/native/SqliteStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>
#include <utility>

#include "platform/Xdg.h"
#include "platform/native/SqliteFile.h"

// Opening a save file: the health check, moving a damaged file aside, what can still be read
// from it, and the way back through the backup.
//
// Whatever replaces the save is built whole under a temporary name, synced and renamed into
// place, and the damaged file goes aside only once its replacement is ready: a crash at any
// moment leaves either the old state or one from which the next start comes to the same run.

namespace qm {

using namespace sqlitefile;

namespace {

namespace fs = std::filesystem;

// What the health check of a save file found.
struct Check {
    enum class Outcome {
        Healthy,
        Damaged,     // content that reads back wrong, twice
        Failed,      // the surroundings refuse (read-only, locked, not a file): trying again
                     // would not help
        Unreadable,  // reading or writing failed: it may pass when tried again
    };
    Outcome outcome = Outcome::Failed;
    std::string reason;
    DbHandle db;
    StmtHandle deleteAll;
    StmtHandle upsert;
    std::map<std::string, Store::Value> values;
    std::vector<std::string> notices;
    uint32_t serial = 0;  // commits so far, kept in the header (see commit())
    uint32_t fileId = 0;
};

using Outcome = Check::Outcome;

// Content faults mean a damaged file; an error of reading is the disk's, and anything else
// (permissions, a lock) is an error of the surroundings: moving the file aside would not help.
bool isContentFault(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_MISMATCH:
            return true;
        default:
            return false;
    }
}

Outcome outcomeOf(int rc) {
    if (isContentFault(rc)) return Outcome::Damaged;
    return isIoFault(rc) ? Outcome::Unreadable : Outcome::Failed;
}

Check failed(Check& c, int rc, const std::string& what) {
    c.outcome = outcomeOf(rc);
    const char* msg = c.db ? sqlite3_errmsg(c.db.get()) : sqlite3_errstr(rc);
    c.reason = oneLine(what + ": " + msg);
    return std::move(c);
}

Check damaged(Check& c, const std::string& why) {
    c.outcome = Outcome::Damaged;
    c.reason = oneLine(why);
    return std::move(c);
}

Check unreadable(const std::string& why) {
    Check c;
    c.outcome = Outcome::Unreadable;
    c.reason = oneLine(why);
    return c;
}

Check refused(const std::string& why) {
    Check c;
    c.outcome = Outcome::Failed;
    c.reason = oneLine(why);
    return c;
}

// SQLite replays a write-ahead log beside a database without asking whose it is. Every commit
// of ours carries page 1 with the file's id (see commit()), so a log whose commits do not is
// another database's. Sets why the log is foreign, or "" when it is ours or would not be
// replayed at all; returns the errno of a read that failed.
int foreignLog(const std::string& path, std::string& why) {
    why.clear();
    std::optional<DatabaseHeader> db;
    if (int err = readDatabaseHeader(path, db)) return err;
    // A file from before ids were given cannot be told apart; it gets one once it opens.
    if (!db || db->fileId == 0) return 0;
    std::error_code ec;
    const auto size = fs::file_size(path + "-wal", ec);
    if (ec) return 0;
    std::string log;
    if (int err = readPrefix(path + "-wal", static_cast<size_t>(size), log)) return err;
    if (log.size() < 32) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(log.data());
    const uint32_t magic = bigEndian32(p);
    if (magic != 0x377f0682 && magic != 0x377f0683) return 0;
    auto word = magic == 0x377f0683 ? bigEndian32 : littleEndian32;
    auto sum = [&](const unsigned char* data, size_t bytes, uint32_t& s0, uint32_t& s1) {
        for (size_t i = 0; i + 8 <= bytes; i += 8) {
            s0 += word(data + i) + s1;
            s1 += word(data + i + 4) + s0;
        }
    };
    const uint32_t pageSize = bigEndian32(p + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return 0;
    uint32_t s0 = 0, s1 = 0;
    sum(p, 24, s0, s1);
    // SQLite ignores a log whose header does not add up.
    if (s0 != bigEndian32(p + 24) || s1 != bigEndian32(p + 28)) return 0;
    const uint32_t salt1 = bigEndian32(p + 16), salt2 = bigEndian32(p + 20);
    bool sawPageOne = false;
    bool strangePageOne = false;
    for (size_t at = 32; at + 24 + pageSize <= log.size(); at += 24 + pageSize) {
        const unsigned char* frame = p + at;
        if (bigEndian32(frame + 8) != salt1 || bigEndian32(frame + 12) != salt2) break;
        sum(frame, 8, s0, s1);
        sum(frame + 24, pageSize, s0, s1);
        if (s0 != bigEndian32(frame + 16) || s1 != bigEndian32(frame + 20)) break;
        if (bigEndian32(frame) == 1) {
            sawPageOne = true;
            strangePageOne = strangePageOne || bigEndian32(frame + 24 + 68) != db->fileId;
        }
        if (bigEndian32(frame + 4) == 0) continue;  // the commit goes on
        if (pageSize != db->pageSize) {
            why = "its write-ahead log has pages of another size";
            return 0;
        }
        if (!sawPageOne || strangePageOne) {
            why = "its write-ahead log " + path + "-wal belongs to another database";
            return 0;
        }
        sawPageOne = false;
    }
    return 0;
}

// Opens a file that is there and checks it without changing a byte, so a damaged file can
// still be moved aside exactly as it was found.
Check inspect(const std::string& path) {
    Check c;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        return err == ENOENT ? refused("it is missing")
                             : unreadable(std::string("cannot look at it: ") + std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) return refused("it is " + kindOfFile(st.st_mode));
    // Unreadable: SQLite gives the precise error, and nothing is called damage on a guess.
    if (::access(path.c_str(), R_OK) == 0) {
        // A file that is not a database at all is told apart before SQLite opens it, so not
        // even the log index beside it is rewritten. An empty file is no save either: the game
        // writes its layout before a new file takes the save's name.
        if (st.st_size == 0) return damaged(c, "it is empty");
        std::optional<DatabaseHeader> header;
        if (int err = readDatabaseHeader(path, header))
            return unreadable(std::string("cannot read it: ") + std::strerror(err));
        if (!header) return damaged(c, "it is not a SQLite database");
        std::string foreign;
        if (int err = foreignLog(path, foreign))
            return unreadable(std::string("cannot read its write-ahead log: ") +
                              std::strerror(err));
        if (!foreign.empty()) return damaged(c, foreign);
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    c.db.reset(raw);
    if (rc != SQLITE_OK) return failed(c, rc, "cannot open it");
    sqlite3* db = c.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing must not checkpoint the log into a file that turns out to be damaged.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(db, "main") == 1) {
        // SQLite falls back to reading only when opening for writing fails, as a failed open
        // does too: that is worth another try when the file and its folder can be written.
        const std::string folder = fs::path(path).parent_path().string();
        if (::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0)
            return unreadable("it opened for reading only");
        c.outcome = Outcome::Failed;
        c.reason = "it cannot be written (read-only file or folder), so nothing would be saved";
        return c;
    }

    // The full check: the quick one misses an index that no longer matches its table, and
    // upserts through such an index make duplicate keys.
    bool ioFault = false;
    const std::string problems = integrityProblems(db, rc, ioFault);
    if (rc != SQLITE_OK) return failed(c, rc, "cannot read it");
    if (ioFault) return unreadable("cannot read all of it: " + problems);
    if (!problems.empty()) return damaged(c, "integrity check: " + problems);

    StmtHandle stmt;

    // Nothing but the game's own table and its key index may be in the file.
    if ((rc = prepare(db, "SELECT type, name FROM sqlite_master", stmt)) != SQLITE_OK) {
        return failed(c, rc, "cannot read its layout");
    }
    bool hasTable = false;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const std::string type = columnText(stmt.get(), 0);
        const std::string name = columnText(stmt.get(), 1);
        if (type == "table" && name == "prefs") {
            hasTable = true;
        } else if (!(type == "index" && name == "sqlite_autoindex_prefs_1")) {
            return damaged(c, "it is another database (it holds the " + type + " '" + name + "')");
        }
    }
    if (rc != SQLITE_DONE) return failed(c, rc, "cannot read its layout");
    if (!hasTable) return damaged(c, "it is a database without saved values");
    StmtHandle probe;
    // The upsert only prepares when key is unique and the columns exist.
    for (const char* sql : {kSelectAll, kUpsert, kDeleteAll}) {
        if ((rc = prepare(db, sql, probe)) == SQLITE_ERROR) {
            return damaged(
                c, std::string("the prefs table has the wrong layout: ") + sqlite3_errmsg(db));
        }
        if (rc != SQLITE_OK) return failed(c, rc, "cannot read its layout");
    }
    if ((rc = prepare(db, kSelectAll, stmt)) != SQLITE_OK) return failed(c, rc, "cannot read");
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const size_t before = c.values.size();
        std::string fault = readRow(stmt.get(), c.values);
        if (!fault.empty()) return damaged(c, fault);
        if (c.values.size() == before) {
            return damaged(c, "the key '" + columnText(stmt.get(), 0) + "' is saved twice");
        }
    }
    if (rc != SQLITE_DONE) return failed(c, rc, "cannot read the saved values");
    for (const char* pragma : {"PRAGMA application_id", "PRAGMA user_version"}) {
        if ((rc = prepare(db, pragma, stmt)) != SQLITE_OK ||
            (rc = sqlite3_step(stmt.get())) != SQLITE_ROW) {
            return failed(c, rc, "cannot read its header");
        }
        const auto v = static_cast<uint32_t>(sqlite3_column_int64(stmt.get(), 0));
        if (std::strcmp(pragma, "PRAGMA application_id") == 0)
            c.fileId = v;
        else
            c.serial = v;
    }
    stmt.reset();
    c.outcome = Outcome::Healthy;
    return c;
}

// Damage is what reads back wrong. A read that fails can look just like it (SQLite takes an
// EIO for a damaged page), so a file is only called damaged when a second look, on a
// connection of its own, finds the very same damage.
Check inspectTwice(const std::string& path) {
    Check c = inspect(path);
    if (c.outcome != Outcome::Damaged) return c;
    const std::string first = c.reason;
    c = Check{};
    c = inspect(path);
    if (c.outcome == Outcome::Damaged && c.reason != first) {
        return unreadable("two reads of it do not agree (" + first + "; then " + c.reason + ")");
    }
    return c;
}

// Makes a sound file ready for saving; from here on it may change.
Check prepareForSaving(Check c, const std::string& path) {
    sqlite3* db = c.db.get();
    int rc;
    StmtHandle stmt;
    if (c.fileId == 0) {
        // The id that tells this file's log from any other (see foreignLog).
        std::random_device entropy;
        uint32_t id = 0;
        while (id == 0) id = entropy();
        const std::string sql =
            "PRAGMA application_id = " + std::to_string(static_cast<int32_t>(id));
        if ((rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) {
            return failed(c, rc, "cannot prepare it for saving");
        }
    }
    if ((rc = prepare(db, "PRAGMA journal_mode=WAL", stmt)) != SQLITE_OK ||
        (rc = sqlite3_step(stmt.get())) != SQLITE_ROW) {
        return failed(c, rc, "cannot switch it to write-ahead logging");
    }
    std::string mode = columnText(stmt.get(), 0);
    stmt.reset();
    if (mode != "wal") {
        // Still safe, just slower: some file systems cannot share the log index.
        c.notices.push_back("the save file " + path +
                            " cannot use write-ahead logging here; saving in " + mode +
                            " journal mode instead");
    }
    // A small log, folded into the file often and cut back after: on a nearly full disk the
    // log must never take the room the next commits need (see commit()).
    const char* setup[] = {"PRAGMA synchronous=NORMAL", "PRAGMA wal_autocheckpoint=16",
                           "PRAGMA journal_size_limit=131072", kCreateTable};
    for (const char* sql : setup) {
        if ((rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) != SQLITE_OK) {
            return failed(c, rc, "cannot prepare it for saving");
        }
    }
    if (c.fileId == 0) {
        // An older file's log may hold commits without the id; fold them in now.
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    if ((rc = prepare(db, kDeleteAll, c.deleteAll)) != SQLITE_OK ||
        (rc = prepare(db, kUpsert, c.upsert)) != SQLITE_OK) {
        return failed(c, rc, "cannot prepare it for saving");
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    c.outcome = Outcome::Healthy;
    return c;
}

// What could still be read from a damaged file.
struct Salvage {
    std::map<std::string, Store::Value> values;
    size_t unreadable = 0;
    // The commit count of the file (see commit()), to tell whether the backup is newer.
    uint32_t serial = 0;
    // Set when reading failed rather than the content: nothing may be decided on it.
    std::string ioError;
};

// Reads every row of a damaged file that is sound on its own and that its key index agrees
// with. It reads a copy, so the file stays exactly as it was found; a log beside it comes
// along only when it is the file's own.
Salvage salvageOnce(const std::string& damagedFile, const std::string& scratch) {
    Salvage s;
    std::optional<DatabaseHeader> header;
    if (int err = readDatabaseHeader(damagedFile, header)) {
        s.ioError = std::string("cannot read ") + damagedFile + ": " + std::strerror(err);
        return s;
    }
    if (!header) return s;
    removeWithCompanions(scratch);
    std::string foreign;
    if (int err = foreignLog(damagedFile, foreign)) {
        s.ioError = std::string("cannot read ") + damagedFile + "-wal: " + std::strerror(err);
        return s;
    }
    if (!copyFile(damagedFile, scratch, s.ioError) ||
        (exists(damagedFile + "-wal") && foreign.empty() &&
         !copyFile(damagedFile + "-wal", scratch + "-wal", s.ioError))) {
        removeWithCompanions(scratch);
        return s;
    }
    auto readFailed = [&](sqlite3* db, int rc) {
        if (!isIoFault(rc)) return false;
        s.ioError = "cannot read the copy of " + damagedFile + ": " +
                    (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        return true;
    };
    {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(scratch.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        DbHandle db(raw);
        if (rc == SQLITE_OK) sqlite3_extended_result_codes(db.get(), 1);
        StmtHandle rows, lookup, serial;
        if (!readFailed(db.get(), rc) && rc == SQLITE_OK &&
            (rc = prepare(db.get(), "PRAGMA user_version", serial)) == SQLITE_OK &&
            (rc = sqlite3_step(serial.get())) == SQLITE_ROW) {
            s.serial = static_cast<uint32_t>(sqlite3_column_int64(serial.get(), 0));
        }
        if (s.ioError.empty() && !readFailed(db.get(), rc) && db &&
            (rc = prepare(db.get(), "SELECT key, kind, value, rowid FROM prefs NOT INDEXED",
                          rows)) == SQLITE_OK &&
            (rc = prepare(db.get(), "SELECT rowid FROM prefs WHERE key = ?1", lookup)) ==
                SQLITE_OK) {
            std::map<std::string, int> seen;
            int step;
            while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
                std::map<std::string, Store::Value> one;
                if (!readRow(rows.get(), one).empty()) {
                    ++s.unreadable;
                    continue;
                }
                const std::string& key = one.begin()->first;
                const sqlite3_int64 rowid = sqlite3_column_int64(rows.get(), 3);
                // The index must lead to this very row and to no other.
                sqlite3_bind_text(lookup.get(), 1, key.data(), static_cast<int>(key.size()),
                                  SQLITE_TRANSIENT);
                int found = 0;
                bool same = false;
                int look;
                while ((look = sqlite3_step(lookup.get())) == SQLITE_ROW) {
                    ++found;
                    same = sqlite3_column_int64(lookup.get(), 0) == rowid;
                }
                sqlite3_reset(lookup.get());
                if (readFailed(db.get(), look)) break;
                if (++seen[key] > 1 || look != SQLITE_DONE || found != 1 || !same) {
                    ++s.unreadable;
                    continue;
                }
                s.values[key] = one.begin()->second;
            }
            readFailed(db.get(), step);
            for (const auto& [key, times] : seen) {
                if (times > 1 && s.values.erase(key)) ++s.unreadable;
            }
        } else {
            readFailed(db.get(), rc);
        }
    }
    removeWithCompanions(scratch);
    return s;
}

// A read that fails inside SQLite can pass for damage (a row missing, a count of 0), so what
// is kept counts only when two reads of it agree.
Salvage salvage(const std::string& damagedFile, const std::string& scratch) {
    Salvage first = salvageOnce(damagedFile, scratch);
    if (!first.ioError.empty()) return first;
    Salvage second = salvageOnce(damagedFile, scratch);
    if (!second.ioError.empty()) return second;
    if (first.values.size() != second.values.size() || first.unreadable != second.unreadable ||
        first.serial != second.serial ||
        !std::equal(first.values.begin(), first.values.end(), second.values.begin(),
                    [](const auto& a, const auto& b) {
                        // By their bits: a NaN kept must agree with itself.
                        return a.first == b.first && a.second.kind == b.second.kind &&
                               a.second.i == b.second.i &&
                               std::memcmp(&a.second.f, &b.second.f, sizeof a.second.f) == 0;
                    })) {
        second.ioError = "two reads of " + damagedFile + " do not agree";
    }
    return second;
}

// Writes values into db in one transaction that counts as a commit.
bool writeValues(sqlite3* db, const std::map<std::string, Store::Value>& values, uint32_t& serial,
                 std::string& error) {
    StmtHandle up;
    auto fail = [&] {
        error = sqlite3_errmsg(db);
        up.reset();
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    if (prepare(db, kUpsert, up) != SQLITE_OK) return fail();
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    const uint32_t next = nextSerial(serial);
    if (!writeSerial(db, next)) return fail();
    for (const auto& [key, v] : values)
        if (upsertOne(up.get(), key, v) != SQLITE_DONE) return fail();
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    serial = next;
    return true;
}

// A file that is to take the save's place, built under a temporary name.
struct Replacement {
    Outcome outcome = Outcome::Failed;
    std::string reason;
    bool fromBackup = false;
    bool backupDamaged = false;
    std::string backupWhy;
    bool backupNewer = false;  // than what was kept from the damaged file
    size_t kept = 0;
};

// Builds at temp a copy of the backup when it is healthy, else a new empty save, then writes
// what was kept from a damaged file over it unless the backup is newer. The result is one
// plain file (no log beside it), synced. The backup itself is only read.
Replacement buildReplacement(const std::string& path, const std::string& temp,
                             const Salvage* kept) {
    Replacement r;
    const std::string backup = path + ".backup";
    removeWithCompanions(temp);
    auto give = [&](Outcome outcome, const std::string& why) {
        r.outcome = outcome;
        r.reason = oneLine(why);
        removeWithCompanions(temp);
        return r;
    };
    DbHandle db;
    uint32_t serial = 0;
    if (exists(backup)) {
        std::string error;
        if (!copyFile(backup, temp, error))
            return give(Outcome::Unreadable, "cannot copy the backup " + backup + ": " + error);
        Check b = inspectTwice(temp);
        if (b.outcome == Outcome::Healthy) {
            db = std::move(b.db);
            serial = b.serial;
            r.fromBackup = true;
        } else if (b.outcome == Outcome::Damaged) {
            r.backupDamaged = true;
            r.backupWhy = b.reason;
            b = Check{};
            removeWithCompanions(temp);
        } else {
            const Outcome o = b.outcome;
            const std::string why = b.reason;
            b = Check{};
            return give(o, "cannot open the copy of the backup " + backup + ": " + why);
        }
    }
    sqlite3* raw = nullptr;
    int rc = SQLITE_OK;
    if (!db) {
        rc = sqlite3_open_v2(temp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
        db.reset(raw);
        if (rc != SQLITE_OK)
            return give(outcomeOf(rc), "cannot create " + temp + ": " +
                                           (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)));
        sqlite3_extended_result_codes(db.get(), 1);
        std::random_device entropy;
        uint32_t id = 0;
        while (id == 0) id = entropy();
        const std::string sql =
            "PRAGMA application_id = " + std::to_string(static_cast<int32_t>(id)) + ";" +
            kCreateTable;
        if ((rc = sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK)
            return give(outcomeOf(rc), "cannot create " + temp + ": " + sqlite3_errmsg(db.get()));
    }
    // Changes go into the file itself, so the rename carries all of them.
    if ((rc = sqlite3_exec(db.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr)) !=
        SQLITE_OK)
        return give(outcomeOf(rc), "cannot prepare " + temp + ": " + sqlite3_errmsg(db.get()));
    if (kept && !kept->values.empty()) {
        // What the damaged file still holds is newer than the backup, unless the backup was
        // made after it.
        std::string error;
        if (r.fromBackup && serialBefore(kept->serial, serial)) {
            r.backupNewer = true;
        } else if (!writeValues(db.get(), kept->values, serial, error)) {
            return give(Outcome::Unreadable,
                        "cannot keep what still reads well from the damaged file: " + error);
        } else {
            r.kept = kept->values.size();
        }
    }
    if ((rc = sqlite3_close(db.get())) != SQLITE_OK)
        return give(outcomeOf(rc), "cannot close " + temp + ": " + sqlite3_errmsg(db.get()));
    (void)db.release();
    std::string error;
    if (!syncFile(temp, error)) return give(Outcome::Unreadable, error);
    r.outcome = Outcome::Healthy;
    return r;
}

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A start that plays a new run says so when earlier saves are kept beside the file, and how
// to play one of them instead.
void mentionKeptCopies(const std::string& path, const std::string& named,
                       std::vector<std::string>& notices) {
    std::vector<std::string> copies = keptCopies(path);
    copies.erase(std::remove(copies.begin(), copies.end(), named), copies.end());
    if (copies.empty()) return;
    std::string names;
    for (size_t i = 0; i < copies.size() && i < 3; ++i) names += (i ? ", " : "") + copies[i];
    if (copies.size() > 3) names += " and " + std::to_string(copies.size() - 3) + " more";
    notices.push_back("a new run starts in " + path + "; " +
                      plural(copies.size(), "earlier save is", "earlier saves are") +
                      " kept beside it (" + names + "): to play one instead, quit and rename it " +
                      "to " + fs::path(path).filename().string());
}

// The save file is missing: it comes back from the backup when there is a healthy one, else
// a new save is made. Either is built whole before it takes the name.
Check restoreMissing(const std::string& path, std::vector<std::string>& notices) {
    std::string error;
    if (!moveStrayCompanions(path, error)) return unreadable(error);
    const std::string temp = path + ".restoring";
    const std::string backup = path + ".backup";
    Replacement r = buildReplacement(path, temp, nullptr);
    if (r.outcome != Outcome::Healthy) {
        Check c;
        c.outcome = r.outcome;
        c.reason = r.reason;
        return c;
    }
    std::string keptBackup;
    if (r.backupDamaged && !moveAside(backup, keptBackup, error)) {
        removeWithCompanions(temp);
        return refused("the backup " + backup + " is damaged (" + r.backupWhy +
                       ") and could not be moved aside: " + error);
    }
    if (!renameDurably(temp, path, error)) {
        removeWithCompanions(temp);
        return unreadable(error);
    }
    if (r.fromBackup) {
        notices.push_back("the save file " + path +
                          " was missing; the game goes on from the backup " + backup);
    } else if (r.backupDamaged) {
        notices.push_back("the save file " + path + " was missing and the backup " + backup +
                          " is damaged (" + r.backupWhy + "); it was kept as " + keptBackup +
                          "; the game starts from an empty save");
    }
    // The damaged backup's new name was given already.
    if (!r.fromBackup) mentionKeptCopies(path, keptBackup, notices);
    return inspectTwice(path);
}

// The save file is damaged: what still reads well is kept, a replacement is built and renamed
// to PATH.recovered, the damaged backup (if so) and then the damaged file go aside, and the
// replacement takes the name. A crash before the file went aside starts all over; after it,
// the next start finds PATH.recovered and finishes.
Check recoverDamaged(const std::string& path, const std::string& why,
                     std::vector<std::string>& notices) {
    const std::string backup = path + ".backup";
    const std::string temp = path + ".restoring";
    const std::string ready = path + ".recovered";
    Salvage kept = salvage(path, path + ".salvage");
    if (!kept.ioError.empty())
        return unreadable("it looks damaged (" + why + ") but " + kept.ioError);
    Replacement r = buildReplacement(path, temp, &kept);
    if (r.outcome != Outcome::Healthy) {
        Check c;
        c.outcome = r.outcome;
        c.reason = "it is damaged (" + why + ") and " + r.reason;
        return c;
    }
    std::string error;
    if (!renameDurably(temp, ready, error)) {
        removeWithCompanions(temp);
        return unreadable(error);
    }
    std::string keptBackup;
    if (r.backupDamaged && !moveAside(backup, keptBackup, error)) {
        return refused("it is damaged (" + why + "), the backup " + backup + " is damaged too (" +
                       r.backupWhy + ") and could not be moved aside: " + error);
    }
    std::string keptAs;
    if (!moveAside(path, keptAs, error))
        return refused("it is damaged (" + why + ") and could not be moved aside: " + error);
    if (!renameDurably(ready, path, error)) return unreadable(error);

    notices.push_back("the save file " + path + " is damaged (" + why + "); it was kept as " +
                      keptAs);
    if (r.fromBackup) {
        notices.push_back("the game goes on from the backup " + backup);
    } else if (r.backupDamaged) {
        notices.push_back("the backup " + backup + " is damaged too (" + r.backupWhy +
                          "); it was kept as " + keptBackup +
                          "; the game starts from an empty save");
    } else {
        notices.push_back("there is no backup " + backup + "; the game starts from an empty save");
    }
    if (r.backupNewer) {
        notices.push_back(
            "the backup is newer than what could still be read from the damaged file");
    } else if (r.kept > 0) {
        notices.push_back(plural(r.kept, "saved value that still reads well was",
                                 "saved values that still read well were") +
                          " kept from the damaged file" +
                          (kept.unreadable
                               ? "; " + std::to_string(kept.unreadable) +
                                     " could not be read and come from the backup, if it has them"
                               : std::string()));
    }
    return inspectTwice(path);
}

// A backup that is not this file's (another file's id) or is ahead of it (a later commit) is
// no copy of this run: the next save moment would replace it with a run it does not come
// from. It goes aside under a name of its own, and the player is told how to play it.
Check keepOtherBackup(Check c, const std::string& path, std::vector<std::string>& notices) {
    const std::string backup = path + ".backup";
    std::string head;
    if (!exists(backup) || readPrefix(backup, 100, head) != 0 || head.size() < 100) return c;
    std::optional<DatabaseHeader> header;
    if (readDatabaseHeader(backup, header) != 0 || !header) return c;  // damaged: as before
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    const uint32_t serial = bigEndian32(p + 60);
    const uint32_t id = header->fileId;
    const bool another = id != 0 && c.fileId != 0 && id != c.fileId;
    const bool ahead =
        (id == c.fileId || id == 0 || c.fileId == 0) && serialBefore(c.serial, serial);
    if (!another && !ahead) return c;
    std::string keptAs, error;
    if (!moveAside(backup, keptAs, error, "kept"))
        return refused("the backup " + backup +
                       " holds another run and could "
                       "not be moved aside: " +
                       error);
    notices.push_back(
        "the backup " + backup + " holds " +
        (another ? "the run of another save file" : "a later run than the save file") +
        "; it was kept as " + keptAs + ": to play it instead, quit and rename it to " +
        fs::path(path).filename().string());
    return c;
}

// One attempt at opening; a failed read anywhere makes it Unreadable, and what it did before
// leaves a state the next attempt takes up.
Check openOnce(const std::string& path, std::vector<std::string>& notices) {
    const std::string ready = path + ".recovered";
    removeWithCompanions(path + ".restoring");
    removeWithCompanions(path + ".salvage");
    std::string error;
    if (!exists(path)) {
        if (exists(ready)) {
            // A recovery got as far as moving the damaged file aside: it ends here.
            if (!moveStrayCompanions(path, error) || !renameDurably(ready, path, error))
                return unreadable(error);
        } else {
            Check c = restoreMissing(path, notices);
            if (c.outcome != Outcome::Healthy) return c;
            return prepareForSaving(std::move(c), path);
        }
    } else {
        // Left by a recovery that stopped before the damaged file went aside.
        removeWithCompanions(ready);
    }
    Check c = inspectTwice(path);
    if (c.outcome == Outcome::Damaged) {
        const std::string why = c.reason;
        c = Check{};  // closed before it moves
        c = recoverDamaged(path, why, notices);
    }
    if (c.outcome != Outcome::Healthy) return c;
    c = keepOtherBackup(std::move(c), path, notices);
    if (c.outcome != Outcome::Healthy) return c;
    return prepareForSaving(std::move(c), path);
}

// What stands at the save's path must be a regular file with one name, or nothing yet.
std::string unusable(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return "cannot look at the save file " + path + ": " + errnoText();
    }
    if (!S_ISREG(st.st_mode)) {
        return "the save file " + path + " is " + kindOfFile(st.st_mode) +
               ", not a regular file; the game keeps its save only in a regular file and leaves "
               "this one as it is";
    }
    if (st.st_nlink > 1) {
        return "the save file " + path + " has " + std::to_string(st.st_nlink) +
               " hard links: two games started on two of its names would each overwrite the "
               "other's progress. Keep one name (remove the other links), or use a symbolic "
               "link, which the game follows to this file";
    }
    return {};
}

}  // namespace

// Follows symbolic links (a dangling one too) to the file they name, so every path to one
// save comes to the same lock.
std::optional<std::string> resolveSavePath(const std::string& given, std::string& error) {
    fs::path p = fs::absolute(given);
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(p, ec)) break;
        if (hops == 40) {
            error = "the save file " + given + " is a loop of symbolic links";
            return std::nullopt;
        }
        fs::path target = fs::read_symlink(p, ec);
        if (ec) {
            error = "cannot follow the link " + p.string() + ": " + ec.message();
            return std::nullopt;
        }
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(p, ec);
    if (ec) {
        error = "cannot resolve the save file " + given + ": " + ec.message();
        return std::nullopt;
    }
    return resolved.string();
}

SqliteStore::OpenResult SqliteStore::open(const std::string& given) {
    OpenResult result;
    if (given.empty()) {
        result.error = "no save file was given";
        return result;
    }
    std::string error;
    const std::optional<std::string> resolved = resolveSavePath(given, error);
    if (!resolved) {
        result.error = error;
        return result;
    }
    const std::string& path = *resolved;
    // Before anything is made beside it: a device, a FIFO or a folder is never a save.
    if (std::string why = unusable(path); !why.empty()) {
        result.error = oneLine(why);
        return result;
    }
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) {
        if (std::string why = xdg::makePrivateFolders(folder.string()); !why.empty()) {
            result.error = why + " (for the save file " + path + ")";
            return result;
        }
    }

    // Before anything touches the save file: a second process must leave it alone.
    auto lock = std::make_unique<FileLock>(path + ".lock");
    switch (lock->tryLock()) {
        case FileLock::Result::Locked:
            break;
        case FileLock::Result::Busy:
            result.busy = true;
            result.error = "the save file " + path + " is in use by another Quellmark process";
            return result;
        case FileLock::Result::Failed:
            result.error = "cannot lock the save file " + path + ": " + lock->error();
            return result;
    }
    // Looked at again under the lock, in case it changed meanwhile.
    if (std::string why = unusable(path); !why.empty()) {
        result.error = oneLine(why);
        return result;
    }

    // A read that fails is tried again; a file that still cannot be read is refused as it is.
    constexpr int kAttempts = 4;
    Check c;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
        c = openOnce(path, result.notices);
        if (c.outcome != Outcome::Unreadable) break;
    }
    if (c.outcome != Outcome::Healthy) {
        // SQLite says "disk I/O error" when it cannot even make the log's index on a full disk.
        struct statvfs disk;
        const bool full = ::statvfs(folder.string().c_str(), &disk) == 0 && disk.f_bavail == 0;
        result.error =
            oneLine("cannot use the save file " + path + ": " + c.reason +
                    (full ? "; the disk holding it is full" : "") +
                    (c.outcome == Outcome::Unreadable
                         ? " (tried " + std::to_string(kAttempts) + " times; nothing was moved)"
                         : ""));
        return result;
    }
    for (auto& notice : c.notices) result.notices.push_back(std::move(notice));
    result.store.reset(new SqliteStore(path, std::move(lock), c.db.release(), c.deleteAll.release(),
                                       c.upsert.release(), std::move(c.values), c.serial));
    return result;
}

std::string SqliteStore::defaultPath() {
    return xdg::dataHome() + "/quellmark/prefs.sqlite3";
}

}  // namespace qm
