#pragma once
// The install records of the live-ops server, in SQLite. Every statement is prepared with bound values, so
// nothing a client sends can change what runs. Safe to use from the server's worker threads.

#include <cstddef>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace liveops {

struct InstallRecord {
    std::string name;
    std::string packageName;
    std::string tokenNo;
};

class InstallStore {
public:
    InstallStore() = default;
    ~InstallStore();
    InstallStore(const InstallStore&) = delete;
    InstallStore& operator=(const InstallStore&) = delete;

    /// Opens (creating if needed) the database at `path`. False with the reason in `outError`.
    bool open(const std::string& path, std::string& outError);
    /// Stores one record. False with the reason in `outError`.
    bool add(const InstallRecord& record, std::string& outError);
    /// Records stored so far, or -1 if the database cannot be read.
    long long count();

private:
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
};

} // namespace liveops
