// The SQLite back end of the install records: one file in WAL mode, so that it can be read while the server
// runs, and a committed row survives the process being killed.

#include "InstallStore.h"

#include <sqlite3.h>

#include <mutex>

namespace liveops {

namespace {

// Stores install records through one SQLite connection, one table and two statements compiled
// once. The factory hands out a store only after open() has connected, run this schema and
// compiled both statements, so add() and count() use them without checking for null. Both methods
// hold the same mutex for their whole use of a statement, because they share the connection and
// its last error text.
constexpr const char* kSchema = "PRAGMA journal_mode=WAL;"
                                "PRAGMA synchronous=NORMAL;"
                                "CREATE TABLE IF NOT EXISTS installs ("
                                "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                "  name TEXT NOT NULL,"
                                "  package_name TEXT NOT NULL,"
                                "  token_no TEXT NOT NULL,"
                                "  received_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))"
                                ");";

class SqliteInstallStore final : public InstallStore {
public:
    // Statements go before the connection: sqlite3_close refuses to close while one is still
    // unfinalized. Finalizing null does nothing, so a store whose open() failed halfway is cleaned
    // up here too.
    ~SqliteInstallStore() override {
        sqlite3_finalize(insert_);
        sqlite3_finalize(count_);
        if (db_) sqlite3_close(db_);
    }

    bool open(const std::string& path, std::string& outError) {
        int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            outError = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            return false;
        }
        sqlite3_busy_timeout(db_, 5000); // another connection (an operator's sqlite3) may hold a lock briefly
        char* message = nullptr;
        // Runs the statements in order and stops at the first error; IF NOT EXISTS lets an
        // existing file keep its rows.
        if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
            outError = "cannot prepare " + path + ": " + (message ? message : "unknown error");
            sqlite3_free(message);
            return false;
        }
        if (sqlite3_prepare_v2(db_, "INSERT INTO installs (name, package_name, token_no) VALUES (?1, ?2, ?3)",
                               -1, &insert_, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM installs", -1, &count_, nullptr) != SQLITE_OK) {
            outError = "cannot prepare the statements of " + path + ": " + sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }

    bool add(const InstallRecord& record, std::string& outError) override {
        std::lock_guard lock(mutex_);
        sqlite3_reset(insert_);
        sqlite3_clear_bindings(insert_);
        int index = 1;
        // The order of this list must match ?1 to ?3 of the INSERT; id and received_at are filled
        // in by the table.
        for (const std::string* value : {&record.name, &record.packageName, &record.tokenNo})
            sqlite3_bind_text(insert_, index++, value->data(), static_cast<int>(value->size()),
                              SQLITE_TRANSIENT);
        int rc = sqlite3_step(insert_);
        sqlite3_reset(insert_);
        if (rc != SQLITE_DONE) {
            outError = std::string("cannot store the record: ") + sqlite3_errmsg(db_);
            return false;
        }
        return true;
    }

    long long count() override {
        std::lock_guard lock(mutex_);
        sqlite3_reset(count_);
        // -1 stands for a failed query, as distinct from 0 for an empty table.
        long long n = -1;
        if (sqlite3_step(count_) == SQLITE_ROW) n = sqlite3_column_int64(count_, 0);
        // Stepping to the row leaves a read transaction open; the reset ends it, so WAL
        // checkpoints are not held back.
        sqlite3_reset(count_);
        return n;
    }

private:
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
};

} // namespace

std::unique_ptr<InstallStore> openSqliteInstallStore(const std::string& path, std::string& outError) {
    auto store = std::make_unique<SqliteInstallStore>();
    if (!store->open(path, outError)) return nullptr;
    return store;
}

} // namespace liveops
