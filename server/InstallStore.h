#pragma once
// The install records of the live-ops server, behind one small interface with two back ends: SQLite (an
// embedded file, the default) and PostgreSQL (one database shared by several servers behind a load balancer).
// Every statement is prepared with bound values, so nothing a client sends can change what runs. Each back
// end is safe to call from several threads (calls are serialised); the server calls it from one worker.

#include <memory>
#include <string>

namespace liveops {

struct InstallRecord {
    std::string name;
    std::string packageName;
    std::string tokenNo;
};

class InstallStore {
public:
    virtual ~InstallStore() = default;

    /// Stores one record; it is durable once this returns true. False with the reason in `outError`.
    virtual bool add(const InstallRecord& record, std::string& outError) = 0;
    /// Records stored so far (by every server sharing the database), or -1 if the database cannot be read.
    virtual long long count() = 0;
};

/// True for a PostgreSQL connection address ("postgresql://..." or "postgres://...").
bool isPostgresLocation(const std::string& location);

/// Opens (creating the table if needed) the store at `location`: a PostgreSQL connection address, else the
/// path of a SQLite file. Null with the reason in `outError` (which never repeats the address: it may hold a
/// password).
std::unique_ptr<InstallStore> openInstallStore(const std::string& location, std::string& outError);

/// The two back ends, for `openInstallStore`.
std::unique_ptr<InstallStore> openSqliteInstallStore(const std::string& path, std::string& outError);
std::unique_ptr<InstallStore> openPostgresInstallStore(const std::string& address, std::string& outError);

} // namespace liveops
