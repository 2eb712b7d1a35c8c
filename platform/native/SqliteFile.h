#pragma once

// What the save file's opening, writing and backup share: the file's layout, SQLite handles,
// and careful file operations. Only the SQLite store's own sources include this.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Store.h"

namespace qm::sqlitefile {

// A foreign tool (say the sqlite3 shell) holding a write lock makes us wait this long before
// the commit is reported as failed and retried with the next batch.
inline constexpr int kBusyTimeoutMs = 2000;

// Files SQLite may keep beside a database; they belong to it wherever it goes.
inline const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

inline const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, "
    "value NOT NULL)";
inline const char* const kSelectAll = "SELECT key, kind, value FROM prefs";
inline const char* const kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
inline const char* const kDeleteAll = "DELETE FROM prefs";

// Stored kinds; they are part of the file format.
inline constexpr int kKindInt = 0;
inline constexpr int kKindFloat = 1;
// SQLite has no REAL for NaN (it would become NULL), so NaN is kept as this text.
inline const char* const kNanText = "nan";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Messages go to a log line by line.
// One line for a message: no line breaks, at most a few hundred characters.
std::string oneLine(std::string text);
// Whether anything (a link too) stands at the path.
bool exists(const std::string& path);
std::string errnoText();
// What stands at a path that is not a regular file, for messages ("a folder", "a FIFO", ...).
std::string kindOfFile(unsigned mode);
void syncFolderOf(const std::string& path);
bool syncFile(const std::string& path, std::string& error);
// A durable copy (synced) of a regular file, removed again when any step fails.
bool copyFile(const std::string& from, const std::string& to, std::string& error);
void removeWithCompanions(const std::string& path);
// The local time as YYYYMMDD-HHMMSS, for the names of copies kept aside.
std::string localStamp();
// Renames a damaged file and its companions to PATH.damaged-STAMP[-N] (or PATH.WHY-STAMP),
// bytes untouched. Only a regular file is ever moved.
bool moveAside(const std::string& path, std::string& keptAs, std::string& error,
               const char* why = "damaged");
// Companions left at PATH with no file beside them (a crash between the renames of
// moveAside) join the newest damaged copy that lacks them, or go aside under a name of their
// own: replayed into whatever takes the name next, a log would spoil it.
bool moveStrayCompanions(const std::string& path, std::string& error);
// The copies kept beside a save and its backup (damaged ones, a backup of another run, a run
// an import replaced), newest first.
std::vector<std::string> keptCopies(const std::string& path);
// Renames and syncs the folder, so the new name is there after a power cut too.
bool renameDurably(const std::string& from, const std::string& to, std::string& error);

int prepare(sqlite3* db, const char* sql, StmtHandle& out);
std::string columnText(sqlite3_stmt* stmt, int col);
// Reads one row; returns an empty string when it is sound, else why not.
std::string readRow(sqlite3_stmt* stmt, std::map<std::string, Store::Value>& values);
// Runs PRAGMA integrity_check: "" when the file is sound, else what it found (or the error).
// ioFault is set when a page could not be read at all: that is the disk, not the content.
std::string integrityProblems(sqlite3* db, int& rc, bool& ioFault);
// Errors of reading or of the surroundings that may well pass when tried again.
bool isIoFault(int rc);

// The header of a database file: its page size and the id this game gives every save file.
struct DatabaseHeader {
    uint32_t pageSize = 0;
    uint32_t fileId = 0;
};

// Returns 0 and sets header (empty when the file is no database), or the errno of a read
// that failed.
int readDatabaseHeader(const std::string& path, std::optional<DatabaseHeader>& header);
// Up to most bytes from the start; returns 0, or the errno of a read that failed.
int readPrefix(const std::string& path, size_t most, std::string& bytes);
uint32_t bigEndian32(const unsigned char* p);
uint32_t littleEndian32(const unsigned char* p);

uint32_t nextSerial(uint32_t serial);
// Whether commit count a comes before b. The count wraps at 2^31, so the nearer way round
// the circle decides: a backup is never half the circle behind its file.
bool serialBefore(uint32_t a, uint32_t b);
// The header's user version counts commits: writing it puts page 1, and with it the file's id,
// into every commit's part of the log.
bool writeSerial(sqlite3* db, uint32_t serial);
// Runs the upsert for one key (its length checked by the caller); SQLITE_DONE when it worked.
int upsertOne(sqlite3_stmt* up, const std::string& key, const Store::Value& v);

}  // namespace qm::sqlitefile
