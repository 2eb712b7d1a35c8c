/*
 * Works on a save file from two sides: plain system calls copy, sync, rename and read raw headers,
 * while SQLite statements check the content and carry rows in and out. Copies and renames report
 * failure as false plus an error text, raw readers return an errno, and the SQLite helpers pass on
 * a result code. moveAside, keptCopies and moveStrayCompanions depend on one naming scheme for
 * kept files, and readRow and upsertOne on one row format, so neither group can be changed
 * piecemeal.
 */
#include "platform/native/SqliteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace qm::sqlitefile {

namespace fs = std::filesystem;

std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    const size_t kMax = 300;
    // The limit counts bytes before the dots: 300 bytes stay whole, 301 come out as 303.
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return text;
}

bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts and its name is not
    // taken for free.
    return ::lstat(path.c_str(), &st) == 0;
}

// Reads errno as it stands now, so call it straight after the failed call, before a close can
// change it.
std::string errnoText() {
    return std::strerror(errno);
}

std::string kindOfFile(unsigned mode) {
    // The mask drops the permission bits: 0100644 becomes 0100000, which is S_IFREG.
    switch (mode & S_IFMT) {
        case S_IFREG:
            return "a regular file";
        case S_IFDIR:
            return "a folder";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFIFO:
            return "a FIFO";
        case S_IFSOCK:
            return "a socket";
        case S_IFLNK:
            return "a symbolic link";
        default:
            return "not a regular file";
    }
}

// A rename or a new file may be lost in a power cut until the folder's own entry is on disk. This
// is best effort: a failure is not reported.
void syncFolderOf(const std::string& path) {
    std::string dir = fs::path(path).parent_path().string();
    // A bare file name has an empty parent path, which stands for the current folder.
    if (dir.empty()) dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// fsync acts on the file, not on one descriptor, so this read-only one also flushes what SQLite
// wrote through its own handle.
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
    // Not blocking: a FIFO in the file's place must not hang the start.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        error = "cannot read " + from + ": " + errnoText();
        return false;
    }
    struct stat st;
    // The type is asked of the open descriptor, not the path, so what is checked is what gets
    // read, even if the name changes hands meanwhile.
    if (::fstat(in, &st) != 0) {
        error = "cannot read " + from + ": " + errnoText();
        ::close(in);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot read " + from + ": it is " + kindOfFile(st.st_mode);
        ::close(in);
        return false;
    }
    // An existing target is emptied here and deleted if a later step fails, so the caller must be
    // able to lose whatever bears that name.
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
        // write may take fewer bytes than offered: if 40000 of 65536 go out, the next round starts
        // at buf + 40000 with 25536 left.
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
    // close can still report a failed write, so it counts as a failure too; an earlier error keeps
    // its own message.
    if (::close(out) != 0 && ok) {
        error = "cannot write " + to + ": " + errnoText();
        ok = false;
    }
    if (!ok) ::unlink(to.c_str());
    return ok;
}

// Results are ignored because missing files are normal: callers use this to clear leftovers before
// a build as well as to clean up after one.
void removeWithCompanions(const std::string& path) {
    ::unlink(path.c_str());
    for (const char* suffix : kCompanions) ::unlink((path + suffix).c_str());
}

std::string localStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    // Fixed width with the largest unit first, so comparing stamps as text compares them by time;
    // keptCopies sorts on that.
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool moveAside(const std::string& path, std::string& keptAs, std::string& error, const char* why) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        error = errnoText();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "it is " + kindOfFile(st.st_mode);
        return false;
    }
    const std::string base = path + "." + why + "-" + localStamp();
    std::string target;
    // rename would silently replace an existing file, so a name counts as free when neither it nor
    // its companion names exist. The second copy within one second becomes PATH.damaged-STAMP-2.
    for (int n = 1;; ++n) {
        target = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = exists(target);
        for (const char* suffix : kCompanions) taken = taken || exists(target + suffix);
        if (!taken) break;
    }
    // The file goes before its companions. If a crash or a failed rename stops the work after
    // this, the companions stand without a file, which is the state moveStrayCompanions mends.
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
    // One sync covers all the renames, since the new names are in the same folder.
    syncFolderOf(path);
    keptAs = target;
    return true;
}

namespace {

// The name part after PATH.damaged-, and whether it is a file's own (not a companion's).
bool isKeptCopy(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    for (const char* suffix : kCompanions) {
        const size_t n = std::strlen(suffix);
        if (name.size() >= n && name.compare(name.size() - n, n, suffix) == 0) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> keptCopies(const std::string& path) {
    const fs::path p(path);
    const std::string name = p.filename().string();
    std::vector<std::string> found;
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(p.parent_path(), ec)) {
        const std::string n = e.path().filename().string();
        if (isKeptCopy(n, name + ".damaged-") || isKeptCopy(n, name + ".backup.damaged-") ||
            isKeptCopy(n, name + ".backup.kept-") || isKeptCopy(n, name + ".replaced-"))
            found.push_back(e.path().string());
    }
    // What follows ".damaged-", ".kept-" or ".replaced-" is the stamp, which sorts by time.
    auto stamp = [&](const std::string& s) {
        size_t at = 0;
        // The tag nearest the end wins, so a tag inside a folder name does not mislead. In
        // x.damaged-1/s.kept-STAMP the tags end at 10 and 19, and the text from 19 on is the
        // stamp.
        for (const char* tag : {".damaged-", ".kept-", ".replaced-"}) {
            const size_t where = s.rfind(tag);
            if (where != std::string::npos) at = std::max(at, where + std::strlen(tag));
        }
        return s.substr(at);
    };
    std::sort(found.begin(), found.end(),
              [&](const std::string& a, const std::string& b) { return stamp(a) > stamp(b); });
    return found;
}

bool moveStrayCompanions(const std::string& path, std::string& error) {
    // While the file is there, the companions are its own and must stay.
    if (exists(path)) return true;
    std::vector<std::string> copies;
    // Just the save's own damaged copies can have lost these companions; 9 is the length of
    // ".damaged-". The newest-first order carries over, so the search below meets the newest copy
    // first.
    for (const std::string& c : keptCopies(path))
        if (c.compare(0, path.size() + 9, path + ".damaged-") == 0) copies.push_back(c);
    bool moved = false;
    for (const char* suffix : kCompanions) {
        const std::string stray = path + suffix;
        if (!exists(stray)) continue;
        std::string target;
        for (const std::string& c : copies) {
            if (!exists(c + suffix)) {
                target = c + suffix;
                break;
            }
        }
        if (target.empty()) {
            const std::string base = path + ".damaged-" + localStamp();
            // The empty test forces the first pass. If base plus the suffix is taken, the next try
            // is base-2 plus the suffix.
            for (int n = 1; target.empty() || exists(target); ++n)
                target = (n == 1 ? base : base + "-" + std::to_string(n)) + suffix;
        }
        if (::rename(stray.c_str(), target.c_str()) != 0) {
            error = "cannot rename " + stray + " to " + target + ": " + errnoText();
            return false;
        }
        moved = true;
    }
    if (moved) syncFolderOf(path);
    return true;
}

bool renameDurably(const std::string& from, const std::string& to, std::string& error) {
    // rename replaces an existing target in one step, so the name leads to the old file or to the
    // complete new one, not to a half-written mix.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = "cannot rename " + from + " to " + to + ": " + errnoText();
        return false;
    }
    syncFolderOf(to);
    return true;
}

int prepare(sqlite3* db, const char* sql, StmtHandle& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    // Done on failure too: SQLite then leaves raw null, so out does not keep a statement from an
    // earlier call.
    out.reset(raw);
    return rc;
}

std::string columnText(sqlite3_stmt* stmt, int col) {
    // Text first, then the byte count: fetching the text may convert it to UTF-8, and the count
    // must be that of the converted text. Using the count also keeps embedded zero bytes; NULL
    // becomes an empty string.
    const unsigned char* text = sqlite3_column_text(stmt, col);
    int bytes = sqlite3_column_bytes(stmt, col);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
                : std::string();
}

std::string readRow(sqlite3_stmt* stmt, std::map<std::string, Store::Value>& values) {
    if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return "a key is not text";
    std::string key = columnText(stmt, 0);
    const std::string where = "the row for key '" + key + "' ";
    if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) return where + "has no kind";
    sqlite3_int64 kind = sqlite3_column_int64(stmt, 1);
    // Taken before the value is read, because SQLite leaves a column's type undefined once a read
    // has converted it.
    int type = sqlite3_column_type(stmt, 2);
    Store::Value v;
    if (kind == kKindInt) {
        sqlite3_int64 i = sqlite3_column_int64(stmt, 2);
        // 2147483648 is refused here rather than wrapped to a negative number by the cast below.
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
            // A finite 1e39 does not fit a float and is refused, while an infinity passes and
            // stays one.
            if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return where + "holds no float";
            v.f = static_cast<float>(d);
        } else {
            return where + "holds no float";
        }
    } else {
        return where + "has an unknown kind " + std::to_string(kind);
    }
    // A repeated key overwrites the earlier value without an error; inspect notices it because the
    // map does not grow. On a fault the map is left untouched.
    values[key] = v;
    return {};
}

int readPrefix(const std::string& path, size_t most, std::string& bytes) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A missing file reads as empty with no error, so callers cannot tell the two apart from this
    // result.
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    bytes.resize(most);
    size_t got = 0;
    int err = 0;
    while (got < most) {
        ssize_t n = ::pread(fd, &bytes[got], most - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Trims the buffer to what arrived, which is less than asked for when the file is shorter or a
    // read failed.
    bytes.resize(got);
    return err;
}

uint32_t bigEndian32(const unsigned char* p) {
    // The bytes are widened before shifting, as 0x80 << 24 would not fit a signed int. Bytes 00 00
    // 10 00 give 4096; littleEndian32 makes 1048576 of them.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t littleEndian32(const unsigned char* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

bool isIoFault(int rc) {
    // The low byte is the primary code, so extended codes match too: SQLITE_IOERR_READ is 266, and
    // 266 & 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
        case SQLITE_IOERR:
        case SQLITE_NOMEM:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
            return true;
        default:
            return false;
    }
}

std::string integrityProblems(sqlite3* db, int& rc, bool& ioFault) {
    ioFault = false;
    StmtHandle stmt;
    if ((rc = prepare(db, "PRAGMA integrity_check", stmt)) != SQLITE_OK) return sqlite3_errmsg(db);
    std::string problems;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const std::string line = columnText(stmt.get(), 0);
        if (line == "ok") continue;
        // A page the check could not read says so with the read's own error code.
        const std::string unread = "unable to get the page. error code=";
        const size_t at = line.find(unread);
        if (at != std::string::npos && isIoFault(std::atoi(line.c_str() + at + unread.size())))
            ioFault = true;
        problems += problems.empty() ? line : "; " + line;
    }
    // The text is then SQLite's error, not a finding, so callers must look at rc before they judge
    // the returned string.
    if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
    rc = SQLITE_OK;
    return problems;
}

int readDatabaseHeader(const std::string& path, std::optional<DatabaseHeader>& header) {
    header.reset();
    std::string head;
    if (int err = readPrefix(path, 100, head)) return err;
    static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    // A missing or short file ends here as well: the result is 0 with no header, which means no
    // database rather than a failed read.
    if (head.size() < 100 || std::memcmp(head.data(), kMagic, sizeof kMagic) != 0) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    DatabaseHeader h;
    const uint32_t size = (uint32_t{p[16]} << 8) | p[17];
    // The two-byte field cannot hold 65536, so the format stores 1 for it; bytes 10 00 mean 4096.
    h.pageSize = size == 1 ? 65536 : size;
    h.fileId = bigEndian32(p + 68);
    header = h;
    return 0;
}

uint32_t nextSerial(uint32_t serial) {
    // 0x7fffffff is followed by 0, so the count stays non-negative in the signed 32-bit user
    // version.
    return (serial + 1) & 0x7fffffffu;
}

bool serialBefore(uint32_t a, uint32_t b) {
    // From 0x7fffffff to 1 the distance is 2, so the first comes before the second. The other way
    // it is 0x7ffffffe, more than half the circle, so the answer is false; equal counts give false
    // too.
    const uint32_t ahead = (b - a) & 0x7fffffffu;
    return ahead != 0 && ahead < 0x40000000u;
}

bool writeSerial(sqlite3* db, uint32_t serial) {
    // Written on every commit: formatted on the stack, not the heap.
    char sql[48];
    // The text takes 22 characters plus at most 10 digits and the final zero, 33 of the 48 bytes.
    // To count as part of a commit, it must run inside the caller's open transaction, as in
    // writeValues.
    std::snprintf(sql, sizeof sql, "PRAGMA user_version = %u", static_cast<unsigned>(serial));
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int upsertOne(sqlite3_stmt* up, const std::string& key, const Store::Value& v) {
    // SQLITE_STATIC makes SQLite use the key's bytes in place, so key must stay unchanged through
    // the step; clearing the bindings below drops the pointer before returning.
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
    // Reset after success and failure alike, so the same statement can serve the next key. rc
    // keeps the result of the bind or step.
    sqlite3_reset(up);
    sqlite3_clear_bindings(up);
    return rc;
}

}  // namespace qm::sqlitefile
