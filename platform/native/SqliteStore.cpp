#include "platform/native/SqliteStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <utility>

namespace qm {

namespace {

namespace fs = std::filesystem;

// A foreign tool (say the sqlite3 shell) holding a write lock makes us wait this long before
// the commit is reported as failed and retried with the next batch.
constexpr int kBusyTimeoutMs = 2000;

// Files SQLite may keep beside a database; they belong to it wherever it goes.
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, "
    "value NOT NULL)";
const char* const kSelectAll = "SELECT key, kind, value FROM prefs";
const char* const kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
const char* const kDeleteAll = "DELETE FROM prefs";

// Stored kinds; they are part of the file format.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;
// SQLite has no REAL for NaN (it would become NULL), so NaN is kept as this text.
const char* const kNanText = "nan";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Messages go to a log line by line.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    const size_t kMax = 300;
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return text;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string errnoText() {
    return std::strerror(errno);
}

void syncFolderOf(const std::string& path) {
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool syncFile(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = "cannot sync " + path + ": " + errnoText();
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool copyFile(const std::string& from, const std::string& to, std::string& error) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = "cannot read " + from + ": " + errnoText();
        return false;
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        error = "cannot write " + to + ": " + errnoText();
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + from + ": " + errnoText();
            ok = false;
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                error = "cannot write " + to + ": " + errnoText();
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    if (ok && ::fsync(out) != 0) {
        error = "cannot sync " + to + ": " + errnoText();
        ok = false;
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        error = "cannot write " + to + ": " + errnoText();
        ok = false;
    }
    if (!ok) ::unlink(to.c_str());
    return ok;
}

void removeWithCompanions(const std::string& path) {
    ::unlink(path.c_str());
    for (const char* suffix : kCompanions) ::unlink((path + suffix).c_str());
}

std::string localStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Renames a damaged file and its companions to PATH.damaged-STAMP[-N], bytes untouched.
bool moveAside(const std::string& path, std::string& keptAs, std::string& error) {
    const std::string base = path + ".damaged-" + localStamp();
    std::string target;
    for (int n = 1;; ++n) {
        target = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = exists(target);
        for (const char* suffix : kCompanions) taken = taken || exists(target + suffix);
        if (!taken) break;
    }
    if (::rename(path.c_str(), target.c_str()) != 0) {
        error = "cannot rename it to " + target + ": " + errnoText();
        return false;
    }
    for (const char* suffix : kCompanions) {
        const std::string from = path + suffix;
        if (!exists(from)) continue;
        // Left in place, a stale log would be replayed into whatever takes the name next.
        if (::rename(from.c_str(), (target + suffix).c_str()) != 0) {
            error = "cannot rename " + from + " to " + target + suffix + ": " + errnoText();
            return false;
        }
    }
    syncFolderOf(path);
    keptAs = target;
    return true;
}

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

int prepare(sqlite3* db, const char* sql, StmtHandle& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    out.reset(raw);
    return rc;
}

std::string columnText(sqlite3_stmt* stmt, int col) {
    const unsigned char* text = sqlite3_column_text(stmt, col);
    int bytes = sqlite3_column_bytes(stmt, col);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
                : std::string();
}

// Reads one row; returns an empty string when it is sound, else why not.
std::string readRow(sqlite3_stmt* stmt, std::map<std::string, Store::Value>& values) {
    if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return "a key is not text";
    std::string key = columnText(stmt, 0);
    const std::string where = "the row for key '" + key + "' ";
    if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) return where + "has no kind";
    sqlite3_int64 kind = sqlite3_column_int64(stmt, 1);
    int type = sqlite3_column_type(stmt, 2);
    Store::Value v;
    if (kind == kKindInt) {
        sqlite3_int64 i = sqlite3_column_int64(stmt, 2);
        if (type != SQLITE_INTEGER || i < INT32_MIN || i > INT32_MAX) {
            return where + "holds no 32-bit integer";
        }
        v.kind = Store::Kind::Int;
        v.i = static_cast<int32_t>(i);
    } else if (kind == kKindFloat) {
        v.kind = Store::Kind::Float;
        if (type == SQLITE_TEXT && columnText(stmt, 2) == kNanText) {
            v.f = std::nanf("");
        } else if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
            double d = sqlite3_column_double(stmt, 2);
            if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return where + "holds no float";
            v.f = static_cast<float>(d);
        } else {
            return where + "holds no float";
        }
    } else {
        return where + "has an unknown kind " + std::to_string(kind);
    }
    values[key] = v;
    return {};
}

std::string readPrefix(const std::string& path, size_t most) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(most, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(most));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t littleEndian32(const unsigned char* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// The header of a database file: its page size and the id this game gives every save file.
struct DatabaseHeader {
    uint32_t pageSize = 0;
    uint32_t fileId = 0;
};

std::optional<DatabaseHeader> readDatabaseHeader(const std::string& path) {
    const std::string head = readPrefix(path, 100);
    static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    if (head.size() < 100 || std::memcmp(head.data(), kMagic, sizeof kMagic) != 0) {
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    DatabaseHeader h;
    const uint32_t size = (uint32_t{p[16]} << 8) | p[17];
    h.pageSize = size == 1 ? 65536 : size;
    h.fileId = bigEndian32(p + 68);
    return h;
}

uint32_t nextSerial(uint32_t serial) {
    return (serial + 1) & 0x7fffffffu;
}

// The header's user version counts commits: writing it puts page 1, and with it the file's id,
// into every commit's part of the log.
bool writeSerial(sqlite3* db, uint32_t serial) {
    // Written on every commit: formatted on the stack, not the heap.
    char sql[48];
    std::snprintf(sql, sizeof sql, "PRAGMA user_version = %u", static_cast<unsigned>(serial));
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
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

    StmtHandle stmt;
    // The full check: the quick one misses an index that no longer matches its table, and
    // upserts through such an index make duplicate keys.
    if ((rc = prepare(db, "PRAGMA integrity_check", stmt)) != SQLITE_OK) {
        return failed(c, rc, "cannot read it");
    }
    std::string problems;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::string line = columnText(stmt.get(), 0);
        if (line == "ok") continue;
        problems += problems.empty() ? line : "; " + line;
    }
    if (rc != SQLITE_DONE) return failed(c, rc, "cannot read it");
    if (!problems.empty()) return damaged(c, "integrity check: " + problems);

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

// Runs the upsert for one key (its length checked by the caller); SQLITE_DONE when it worked.
int upsertOne(sqlite3_stmt* up, const std::string& key, const Store::Value& v) {
    int rc = sqlite3_bind_text(up, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK) {
        rc = sqlite3_bind_int(up, 2, v.kind == Store::Kind::Int ? kKindInt : kKindFloat);
    }
    if (rc == SQLITE_OK) {
        if (v.kind == Store::Kind::Int) {
            rc = sqlite3_bind_int64(up, 3, v.i);
        } else if (std::isnan(v.f)) {
            rc = sqlite3_bind_text(up, 3, kNanText, -1, SQLITE_STATIC);
        } else {
            rc = sqlite3_bind_double(up, 3, static_cast<double>(v.f));
        }
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(up);
    sqlite3_reset(up);
    sqlite3_clear_bindings(up);
    return rc;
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

void SqliteStore::StatementDeleter::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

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
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            result.error = "cannot create the folder " + folder.string() + " for the save file " +
                           path + ": " + ec.message();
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
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home && *home) {
            base = home;
        } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) {
            base = pw->pw_dir;
        } else {
            base = ".";
        }
        while (!base.empty() && base.back() == '/') base.pop_back();
        base += "/.local/share";
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/quellmark/prefs.sqlite3";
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
        if (!commit(carry_, error)) {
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
    StmtHandle stmt;
    int rc = prepare(db_, "PRAGMA integrity_check", stmt);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return false;
    }
    why.clear();
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const std::string line = columnText(stmt.get(), 0);
        if (line != "ok") why += why.empty() ? line : "; " + line;
    }
    if (rc != SQLITE_DONE) why = sqlite3_errmsg(db_);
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

void SqliteStore::report(const std::string& message) {
    std::lock_guard<std::mutex> lk(sinkMutex_);
    if (sink_) {
        sink_(message);
    } else {
        std::fprintf(stderr, "quellmark: %s\n", message.c_str());
    }
}

}  // namespace qm
