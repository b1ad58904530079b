#include "InstallStore.h"

#include <sqlite3.h>

namespace liveops {

namespace {
constexpr const char* kSchema = "PRAGMA journal_mode=WAL;"
                                "PRAGMA synchronous=NORMAL;"
                                "CREATE TABLE IF NOT EXISTS installs ("
                                "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                "  name TEXT NOT NULL,"
                                "  package_name TEXT NOT NULL,"
                                "  token_no TEXT NOT NULL,"
                                "  received_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))"
                                ");";
} // namespace

InstallStore::~InstallStore() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(count_);
    if (db_) sqlite3_close(db_);
}

bool InstallStore::open(const std::string& path, std::string& outError) {
    std::lock_guard lock(mutex_);
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        outError = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        return false;
    }
    sqlite3_busy_timeout(db_, 5000); // another connection (an operator's sqlite3) may hold a lock briefly
    char* message = nullptr;
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        outError = "cannot prepare " + path + ": " + (message ? message : "unknown error");
        sqlite3_free(message);
        return false;
    }
    if (sqlite3_prepare_v2(db_, "INSERT INTO installs (name, package_name, token_no) VALUES (?1, ?2, ?3)", -1,
                           &insert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM installs", -1, &count_, nullptr) != SQLITE_OK) {
        outError = "cannot prepare the statements of " + path + ": " + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool InstallStore::add(const InstallRecord& record, std::string& outError) {
    std::lock_guard lock(mutex_);
    if (!insert_) {
        outError = "the install database is not open";
        return false;
    }
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    sqlite3_bind_text(insert_, 1, record.name.data(), static_cast<int>(record.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 2, record.packageName.data(), static_cast<int>(record.packageName.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 3, record.tokenNo.data(), static_cast<int>(record.tokenNo.size()),
                      SQLITE_TRANSIENT);
    int rc = sqlite3_step(insert_);
    sqlite3_reset(insert_);
    if (rc != SQLITE_DONE) {
        outError = std::string("cannot store the record: ") + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

long long InstallStore::count() {
    std::lock_guard lock(mutex_);
    if (!count_) return -1;
    sqlite3_reset(count_);
    long long n = -1;
    if (sqlite3_step(count_) == SQLITE_ROW) n = sqlite3_column_int64(count_, 0);
    sqlite3_reset(count_);
    return n;
}

} // namespace liveops
