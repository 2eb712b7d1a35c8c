#pragma once

// What the save file's opening, writing and backup share: the file's layout, SQLite handles,
// and careful file operations. Only the SQLite store's own sources include this.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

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
void syncFolderOf(const std::string& path);
bool syncFile(const std::string& path, std::string& error);
// A durable copy (synced), removed again when any step fails.
bool copyFile(const std::string& from, const std::string& to, std::string& error);
void removeWithCompanions(const std::string& path);
// The local time as YYYYMMDD-HHMMSS, for the names of copies kept aside.
std::string localStamp();
// Renames a damaged file and its companions to PATH.damaged-STAMP[-N], bytes untouched.
bool moveAside(const std::string& path, std::string& keptAs, std::string& error);

int prepare(sqlite3* db, const char* sql, StmtHandle& out);
std::string columnText(sqlite3_stmt* stmt, int col);
// Reads one row; returns an empty string when it is sound, else why not.
std::string readRow(sqlite3_stmt* stmt, std::map<std::string, Store::Value>& values);
// Runs PRAGMA integrity_check: "" when the file is sound, else what it found (or the error).
std::string integrityProblems(sqlite3* db, int& rc);

// The header of a database file: its page size and the id this game gives every save file.
struct DatabaseHeader {
    uint32_t pageSize = 0;
    uint32_t fileId = 0;
};

std::optional<DatabaseHeader> readDatabaseHeader(const std::string& path);
std::string readPrefix(const std::string& path, size_t most);
uint32_t bigEndian32(const unsigned char* p);
uint32_t littleEndian32(const unsigned char* p);

uint32_t nextSerial(uint32_t serial);
// The header's user version counts commits: writing it puts page 1, and with it the file's id,
// into every commit's part of the log.
bool writeSerial(sqlite3* db, uint32_t serial);
// Runs the upsert for one key (its length checked by the caller); SQLITE_DONE when it worked.
int upsertOne(sqlite3_stmt* up, const std::string& key, const Store::Value& v);

}  // namespace qm::sqlitefile
