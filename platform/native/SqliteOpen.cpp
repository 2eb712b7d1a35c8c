#include "platform/native/SqliteStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "platform/Xdg.h"
#include "platform/native/SqliteFile.h"

// Opening a save file: the health check, moving a damaged file aside, what can still be read
// from it, and the way back through the backup.

namespace qm {

using namespace sqlitefile;

namespace {

namespace fs = std::filesystem;

// What the health check of a save file found.
struct Check {
    enum class Outcome { Healthy, Damaged, Failed };
    Outcome outcome = Outcome::Failed;
    std::string reason;
    DbHandle db;
    StmtHandle deleteAll;
    StmtHandle upsert;
    std::map<std::string, Store::Value> values;
    std::vector<std::string> notices;
    uint32_t serial = 0;  // commits so far, kept in the header (see commit())
};

// Content faults mean a damaged file; anything else (permissions, I/O, a full disk) is an
// error of the surroundings, and moving the file aside would not help.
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

Check failed(Check& c, int rc, const std::string& what) {
    c.outcome = isContentFault(rc) ? Check::Outcome::Damaged : Check::Outcome::Failed;
    const char* msg = c.db ? sqlite3_errmsg(c.db.get()) : sqlite3_errstr(rc);
    c.reason = oneLine(what + ": " + msg);
    return std::move(c);
}

Check damaged(Check& c, const std::string& why) {
    c.outcome = Check::Outcome::Damaged;
    c.reason = oneLine(why);
    return std::move(c);
}

// SQLite replays a write-ahead log beside a database without asking whose it is. Every commit
// of ours carries page 1 with the file's id (see commit()), so a log whose commits do not is
// another database's. Returns why the log is foreign, or "" when it is ours or would not be
// replayed at all.
std::string foreignLog(const std::string& path) {
    const std::optional<DatabaseHeader> db = readDatabaseHeader(path);
    // A file from before ids were given cannot be told apart; it gets one once it opens.
    if (!db || db->fileId == 0) return {};
    std::error_code ec;
    const auto size = fs::file_size(path + "-wal", ec);
    if (ec) return {};
    const std::string log = readPrefix(path + "-wal", static_cast<size_t>(size));
    if (log.size() < 32) return {};
    const auto* p = reinterpret_cast<const unsigned char*>(log.data());
    const uint32_t magic = bigEndian32(p);
    if (magic != 0x377f0682 && magic != 0x377f0683) return {};
    auto word = magic == 0x377f0683 ? bigEndian32 : littleEndian32;
    auto sum = [&](const unsigned char* data, size_t bytes, uint32_t& s0, uint32_t& s1) {
        for (size_t i = 0; i + 8 <= bytes; i += 8) {
            s0 += word(data + i) + s1;
            s1 += word(data + i + 4) + s0;
        }
    };
    const uint32_t pageSize = bigEndian32(p + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return {};
    uint32_t s0 = 0, s1 = 0;
    sum(p, 24, s0, s1);
    // SQLite ignores a log whose header does not add up.
    if (s0 != bigEndian32(p + 24) || s1 != bigEndian32(p + 28)) return {};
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
        if (pageSize != db->pageSize) return "its write-ahead log has pages of another size";
        if (!sawPageOne || strangePageOne) {
            return "its write-ahead log " + path + "-wal belongs to another database";
        }
        sawPageOne = false;
    }
    return {};
}

// Opens the file and checks it without changing a byte until it is known to be sound, so a
// damaged file can still be moved aside exactly as it was found.
Check checkFile(const std::string& path) {
    Check c;
    struct stat st;
    const bool found = ::stat(path.c_str(), &st) == 0;
    const bool fresh = !found && errno == ENOENT;
    // Unreadable: SQLite gives the precise error, and nothing is called damage on a guess.
    if (found && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0) {
        // A file that is not a database at all is told apart before SQLite opens it, so not
        // even the log index beside it is rewritten. An empty file is no new save either: the
        // game writes its layout the moment it creates one.
        if (st.st_size == 0 && S_ISREG(st.st_mode)) return damaged(c, "it is empty");
        if (S_ISREG(st.st_mode) && !readDatabaseHeader(path)) {
            return damaged(c, "it is not a SQLite database");
        }
        const std::string foreign = foreignLog(path);
        if (!foreign.empty()) return damaged(c, foreign);
    }
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    c.db.reset(raw);
    if (rc != SQLITE_OK) return failed(c, rc, "cannot open it");
    sqlite3* db = c.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing must not checkpoint the log into a file that turns out to be damaged.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(db, "main") == 1) {
        c.outcome = Check::Outcome::Failed;
        c.reason = "it cannot be written (read-only file or folder), so nothing would be saved";
        return c;
    }

    // The full check: the quick one misses an index that no longer matches its table, and
    // upserts through such an index make duplicate keys.
    const std::string problems = integrityProblems(db, rc);
    if (rc != SQLITE_OK) return failed(c, rc, "cannot read it");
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
    if (!hasTable && !fresh) return damaged(c, "it is a database without saved values");
    if (hasTable) {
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
    }
    if ((rc = prepare(db, "PRAGMA application_id", stmt)) != SQLITE_OK ||
        sqlite3_step(stmt.get()) != SQLITE_ROW) {
        return failed(c, rc, "cannot read its header");
    }
    const sqlite3_int64 fileId = sqlite3_column_int64(stmt.get(), 0);
    stmt.reset();

    // Sound: from here on the file may change.
    if (fileId == 0) {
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
    const char* setup[] = {"PRAGMA synchronous=NORMAL", kCreateTable};
    for (const char* sql : setup) {
        if ((rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) != SQLITE_OK) {
            return failed(c, rc, "cannot prepare it for saving");
        }
    }
    if (fileId == 0 && !fresh) {
        // An older file's log may hold commits without the id; fold them in now.
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    if ((rc = prepare(db, "PRAGMA user_version", stmt)) != SQLITE_OK ||
        sqlite3_step(stmt.get()) != SQLITE_ROW) {
        return failed(c, rc, "cannot read its header");
    }
    c.serial = static_cast<uint32_t>(sqlite3_column_int64(stmt.get(), 0));
    stmt.reset();
    if ((rc = prepare(db, kDeleteAll, c.deleteAll)) != SQLITE_OK ||
        (rc = prepare(db, kUpsert, c.upsert)) != SQLITE_OK) {
        return failed(c, rc, "cannot prepare it for saving");
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    c.outcome = Check::Outcome::Healthy;
    return c;
}

// What could still be read from a damaged file that was moved aside.
struct Salvage {
    std::map<std::string, Store::Value> values;
    size_t unreadable = 0;
    // The commit count of the file (see commit()), to tell whether the backup is newer.
    uint32_t serial = 0;
};

// Reads every row of a damaged file that is sound on its own and that its key index agrees
// with. It reads a copy, so the kept file stays exactly as it was found; a log beside it
// comes along only when it is the file's own.
Salvage salvage(const std::string& kept, const std::string& scratch) {
    Salvage s;
    if (!readDatabaseHeader(kept)) return s;
    removeWithCompanions(scratch);
    std::string error;
    if (!copyFile(kept, scratch, error)) return s;
    if (exists(kept + "-wal") && foreignLog(kept).empty())
        copyFile(kept + "-wal", scratch + "-wal", error);
    {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(scratch.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        DbHandle db(raw);
        StmtHandle rows, lookup, serial;
        if (rc == SQLITE_OK && prepare(db.get(), "PRAGMA user_version", serial) == SQLITE_OK &&
            sqlite3_step(serial.get()) == SQLITE_ROW) {
            s.serial = static_cast<uint32_t>(sqlite3_column_int64(serial.get(), 0));
        }
        if (rc == SQLITE_OK &&
            prepare(db.get(), "SELECT key, kind, value, rowid FROM prefs NOT INDEXED", rows) ==
                SQLITE_OK &&
            prepare(db.get(), "SELECT rowid FROM prefs WHERE key = ?1", lookup) == SQLITE_OK) {
            std::map<std::string, int> seen;
            while (sqlite3_step(rows.get()) == SQLITE_ROW) {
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
                int step;
                while ((step = sqlite3_step(lookup.get())) == SQLITE_ROW) {
                    ++found;
                    same = sqlite3_column_int64(lookup.get(), 0) == rowid;
                }
                sqlite3_reset(lookup.get());
                if (++seen[key] > 1 || step != SQLITE_DONE || found != 1 || !same) {
                    ++s.unreadable;
                    continue;
                }
                s.values[key] = one.begin()->second;
            }
            for (const auto& [key, times] : seen) {
                if (times > 1 && s.values.erase(key)) ++s.unreadable;
            }
        }
    }
    removeWithCompanions(scratch);
    return s;
}

// Writes the salvaged values into the freshly recovered file in one transaction.
bool overlay(Check& c, const std::map<std::string, Store::Value>& values, std::string& error) {
    sqlite3* db = c.db.get();
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    const uint32_t serial = nextSerial(c.serial);
    if (!writeSerial(db, serial)) {
        error = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    for (const auto& [key, v] : values) {
        if (upsertOne(c.upsert.get(), key, v) != SQLITE_DONE) {
            error = sqlite3_errmsg(db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    c.serial = serial;
    for (const auto& [key, v] : values) c.values[key] = v;
    return true;
}

// After the damaged file went aside: go on from the backup when it is sound, else empty.
Check recoverFromBackup(const std::string& path, std::vector<std::string>& notices,
                        std::string& error) {
    const std::string backup = path + ".backup";
    if (exists(backup)) {
        const std::string temp = path + ".restoring";
        if (!copyFile(backup, temp, error) || ::rename(temp.c_str(), path.c_str()) != 0) {
            if (error.empty()) error = "cannot rename " + temp + " to " + path + ": " + errnoText();
            ::unlink(temp.c_str());
            error = "cannot restore the backup " + backup + ": " + error;
            return {};
        }
        syncFolderOf(path);
        Check c = checkFile(path);
        if (c.outcome == Check::Outcome::Healthy) {
            notices.push_back("the game goes on from the backup " + backup);
            return c;
        }
        const std::string why = c.reason;
        const bool damagedToo = c.outcome == Check::Outcome::Damaged;
        c = Check{};
        // Only a copy of the backup was opened; the backup itself is still as found.
        removeWithCompanions(path);
        if (!damagedToo) {
            error = "cannot open the copy of the backup " + backup + ": " + why;
            return {};
        }
        std::string keptAs;
        std::string moveError;
        if (!moveAside(backup, keptAs, moveError)) {
            error = "the backup " + backup + " is damaged too (" + why +
                    ") and could not be moved aside: " + moveError;
            return {};
        }
        notices.push_back("the backup " + backup + " is damaged too (" + why +
                          "); it was kept as " + keptAs + "; the game starts from an empty save");
    } else {
        notices.push_back("there is no backup " + backup + "; the game starts from an empty save");
    }
    return checkFile(path);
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
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) {
        if (std::string why = xdg::makePrivateFolders(folder.string()); !why.empty()) {
            result.error = why + " (for the save file " + path + ")";
            return result;
        }
    }

    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        result.error = "the save file " + path + " is a folder";
        return result;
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

    Check c = checkFile(path);
    if (c.outcome == Check::Outcome::Damaged) {
        const std::string why = c.reason;
        c = Check{};  // closed before it moves
        std::string keptAs;
        if (!moveAside(path, keptAs, error)) {
            result.error = "the save file " + path + " is damaged (" + why +
                           ") and could not be moved aside: " + error;
            return result;
        }
        result.notices.push_back("the save file " + path + " is damaged (" + why +
                                 "); it was kept as " + keptAs);
        Salvage kept = salvage(keptAs, path + ".salvage");
        c = recoverFromBackup(path, result.notices, error);
        if (!error.empty()) {
            result.error = oneLine(error);
            return result;
        }
        if (c.outcome == Check::Outcome::Healthy && !kept.values.empty()) {
            // What the damaged file still holds is newer than the backup, unless the backup
            // was made after it.
            if (kept.serial < c.serial) {
                result.notices.push_back(
                    "the backup is newer than what could still be read from the damaged file");
            } else if (!overlay(c, kept.values, error)) {
                result.error = oneLine("cannot keep what still reads well from the damaged " +
                                       std::string("file: ") + error);
                return result;
            } else {
                result.notices.push_back(
                    std::to_string(kept.values.size()) +
                    " saved values that still read well were kept from the damaged file" +
                    (kept.unreadable ? "; " + std::to_string(kept.unreadable) +
                                           " could not be read and come from the backup, if it "
                                           "has them"
                                     : std::string()));
            }
        }
    }
    if (c.outcome != Check::Outcome::Healthy) {
        result.error = "cannot use the save file " + path + ": " + c.reason;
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
