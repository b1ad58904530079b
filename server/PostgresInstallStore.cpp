// The PostgreSQL back end of the install records, through libpq: one connection, two prepared statements.
// Several servers may share the database; the table is created under an advisory lock, so servers starting
// together do not race on it. A lost connection is opened again at the next call.

#include "InstallStore.h"

#include <libpq-fe.h>

#include <mutex>

namespace liveops {

namespace {

// Any number, the same for every server: it names the lock taken while the table is created.
constexpr const char* kSchema =
    "SET client_min_messages TO WARNING;" // no notice that the table exists already
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(7451002100);"
    "CREATE TABLE IF NOT EXISTS installs ("
    "  id BIGSERIAL PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  package_name TEXT NOT NULL,"
    "  token_no TEXT NOT NULL,"
    "  received_at TEXT NOT NULL DEFAULT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')"
    ");"
    "COMMIT;";

std::string lastError(PGconn* conn) {
    std::string message = conn ? PQerrorMessage(conn) : "out of memory";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

class PostgresInstallStore final : public InstallStore {
public:
    ~PostgresInstallStore() override {
        if (conn_) PQfinish(conn_);
    }

    bool open(const std::string& address, std::string& outError) {
        // The address is expanded as a connection string; the time-out bounds a database that does not
        // answer.
        const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
        const char* values[] = {address.c_str(), "10", "quiverstone-server", nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (PQstatus(conn_) != CONNECTION_OK) {
            outError = "cannot connect to the PostgreSQL database: " + lastError(conn_);
            return false;
        }
        return prepare(outError, true);
    }

    bool add(const InstallRecord& record, std::string& outError) override {
        std::lock_guard lock(mutex_);
        for (const std::string* value : {&record.name, &record.packageName, &record.tokenNo}) {
            if (value->find('\0') != std::string::npos) {
                outError = "cannot store the record: a value holds a NUL byte";
                return false;
            }
        }
        if (!connected(outError)) return false;
        const char* params[] = {record.name.c_str(), record.packageName.c_str(), record.tokenNo.c_str()};
        PGresult* result = PQexecPrepared(conn_, "qs_insert", 3, params, nullptr, nullptr, 0);
        bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok) outError = "cannot store the record: " + lastError(conn_);
        PQclear(result);
        return ok;
    }

    long long count() override {
        std::lock_guard lock(mutex_);
        std::string error;
        if (!connected(error)) return -1;
        PGresult* result = PQexecPrepared(conn_, "qs_count", 0, nullptr, nullptr, nullptr, 0);
        long long n = -1;
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
            n = std::stoll(PQgetvalue(result, 0, 0));
        PQclear(result);
        return n;
    }

private:
    /// Opens the connection again if it was lost (the database restarted).
    bool connected(std::string& outError) {
        if (PQstatus(conn_) == CONNECTION_OK) return true;
        PQreset(conn_);
        if (PQstatus(conn_) != CONNECTION_OK) {
            outError = "cannot reach the PostgreSQL database: " + lastError(conn_);
            return false;
        }
        return prepare(outError, false);
    }

    bool prepare(std::string& outError, bool createTable) {
        if (createTable) {
            PGresult* schema = PQexec(conn_, kSchema);
            bool ok = PQresultStatus(schema) == PGRES_COMMAND_OK;
            PQclear(schema);
            if (!ok) {
                outError = "cannot create the installs table: " + lastError(conn_);
                return false;
            }
        }
        for (auto [name, sql] : {std::pair{"qs_insert", "INSERT INTO installs (name, package_name, token_no) "
                                                        "VALUES ($1, $2, $3)"},
                                 std::pair{"qs_count", "SELECT COUNT(*) FROM installs"}}) {
            PGresult* result = PQprepare(conn_, name, sql, 0, nullptr);
            bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
            if (!ok) {
                outError = std::string("cannot prepare ") + name + ": " + lastError(conn_);
                return false;
            }
        }
        return true;
    }

    std::mutex mutex_;
    PGconn* conn_ = nullptr;
};

} // namespace

std::unique_ptr<InstallStore> openPostgresInstallStore(const std::string& address, std::string& outError) {
    auto store = std::make_unique<PostgresInstallStore>();
    if (!store->open(address, outError)) return nullptr;
    return store;
}

} // namespace liveops
