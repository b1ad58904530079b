// The install records on both back ends, SQLite and a real PostgreSQL started for the test, through the real
// server process: hostile values stored exactly as sent, and no acknowledged row lost when the server is
// killed in the middle of uploads.

#include "InstallStore.h"

#include "support/LiveOpsServer.h"
#include "support/TempFolder.h"
#include "support/TempPostgres.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

using qs::test::LiveOpsServer;
using qs::test::LiveOpsServerOptions;
using Row = std::array<std::string, 3>; // name, package_name, token_no

/// Every row of the installs table in the order stored, read without the server's code.
std::vector<Row> readRows(const std::string& location) {
    std::vector<Row> rows;
    const char* query = "SELECT name, package_name, token_no FROM installs ORDER BY id";
    if (liveops::isPostgresLocation(location)) {
        PGconn* conn = PQconnectdb(location.c_str());
        PGresult* result = PQexec(conn, query);
        if (PQresultStatus(result) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(result); ++i)
                rows.push_back(
                    {PQgetvalue(result, i, 0), PQgetvalue(result, i, 1), PQgetvalue(result, i, 2)});
        PQclear(result);
        PQfinish(conn);
        return rows;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(location.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK) {
        auto text = [st](int column) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_blob(st, column)),
                               static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
        };
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back({text(0), text(1), text(2)});
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

std::string encode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string form(const Row& row) {
    return "name=" + encode(row[0]) + "&package_name=" + encode(row[1]) + "&token_no=" + encode(row[2]);
}

/// Each case runs on one back end: "sqlite" or "postgresql".
class InstallStoreOn : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "postgresql") {
            postgres_ = std::make_unique<qs::test::TempPostgres>();
            if (!postgres_->running()) GTEST_SKIP() << postgres_->error();
            location_ = postgres_->url();
        } else {
            location_ = folder_.file("installs.sqlite");
        }
    }
    LiveOpsServerOptions options() const {
        LiveOpsServerOptions o;
        o.databasePath = location_;
        o.extraArgs = {"--quiet"};
        return o;
    }

    qs::test::TempFolder folder_;
    std::unique_ptr<qs::test::TempPostgres> postgres_;
    std::string location_;
};

TEST_P(InstallStoreOn, StoresHostileValuesExactlyAsSent) {
    LiveOpsServer server(options());
    ASSERT_TRUE(server.running()) << server.error();
    httplib::Client client("127.0.0.1", server.port());
    const std::vector<Row> stored = {
        {"Robert'); DROP TABLE installs; --", "com.x' OR '1'='1", "\"; DELETE FROM installs WHERE ''='"},
        {"$1 $2 ?1 :name @p %s %n", "\\\\'\\\\\"", "back\\slash and 'quote' and \"double\""},
        {"line\nbreak\r\ttab", "é ü ß 中文 🎯", ""},
        {std::string(4000, 'x'), "a&b=c+d%20", "select * from installs;"},
    };
    for (const Row& row : stored) {
        auto res = client.Post("/game/adddetails", form(row), "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << row[0].substr(0, 40) << ": " << res->body;
    }
    // Neither database keeps a NUL or broken UTF-8 as it is: refused, and nothing stored.
    for (const char* body : {"name=a%00b&package_name=p&token_no=t", "name=n&package_name=%FF%FE&token_no=t",
                             "name=n&package_name=p&token_no=%C0%AF"}) {
        auto res = client.Post("/game/adddetails", body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << body;
    }
    EXPECT_EQ(readRows(location_), stored);
}

TEST_P(InstallStoreOn, NoAcknowledgedRowIsLostWhenTheServerIsKilled) {
    auto server = std::make_unique<LiveOpsServer>(options());
    ASSERT_TRUE(server->running()) << server->error();
    const int port = server->port();
    std::mutex mutex;
    std::set<std::string> acknowledged;
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_connection_timeout(5);
            client.set_read_timeout(10);
            for (int i = 0; i < 5000 && !stop; ++i) {
                std::string token = std::to_string(c) + "-" + std::to_string(i);
                auto res = client.Post("/game/adddetails", form({"Quiverstone", "com.quiverstone", token}),
                                       "application/x-www-form-urlencoded");
                if (!res) break; // the server is gone
                if (res->status == 200) {
                    std::lock_guard lock(mutex);
                    acknowledged.insert(token);
                }
            }
        });
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (acknowledged.size() >= 200) break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "uploads do not get through";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server->kill(); // while the clients are still uploading
    stop = true;
    for (auto& t : clients)
        t.join();

    LiveOpsServer restarted(options());
    ASSERT_TRUE(restarted.running()) << restarted.error();
    httplib::Client client("127.0.0.1", restarted.port());
    auto res = client.Post("/game/adddetails", "name=n&package_name=p&token_no=after",
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    std::set<std::string> tokens;
    for (const Row& row : readRows(location_))
        tokens.insert(row[2]);
    std::size_t lost = 0;
    for (const std::string& token : acknowledged)
        lost += tokens.count(token) == 0;
    EXPECT_EQ(lost, 0u) << "of " << acknowledged.size() << " acknowledged rows";
    EXPECT_EQ(tokens.count("after"), 1u);
}

TEST_P(InstallStoreOn, CountsEveryRowAndSharesTheDatabase) {
    std::string error;
    auto store = liveops::openInstallStore(location_, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->count(), 0);
    ASSERT_TRUE(store->add({"n", "p", "t"}, error)) << error;
    ASSERT_TRUE(store->add({"n", "p", "t"}, error)) << error;
    EXPECT_EQ(store->count(), 2) << "each upload is a row of its own";
    // A second store on the same database (another server behind the load balancer) sees the same rows.
    auto second = liveops::openInstallStore(location_, error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(second->count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, InstallStoreOn, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

/// One value of a query, or empty.
std::string queryValue(const std::string& location, const char* query) {
    PGconn* conn = PQconnectdb(location.c_str());
    PGresult* result = PQexec(conn, query);
    std::string value =
        PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1 ? PQgetvalue(result, 0, 0) : "";
    PQclear(result);
    PQfinish(conn);
    return value;
}

TEST(InstallStore, UploadsBeyondTheWorkerQueueAreAnsweredBusy) {
    qs::test::TempPostgres postgres;
    if (!postgres.running()) GTEST_SKIP() << postgres.error();
    LiveOpsServerOptions options;
    options.databasePath = postgres.url();
    options.extraArgs = {"--quiet", "--worker-queue", "1"};
    LiveOpsServer server(options);
    ASSERT_TRUE(server.running()) << server.error();
    // Another client holds the table, so the worker's first insert waits for it.
    PGconn* holder = PQconnectdb(postgres.url().c_str());
    PGresult* locked = PQexec(holder, "BEGIN; LOCK TABLE installs IN ACCESS EXCLUSIVE MODE");
    ASSERT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQerrorMessage(holder);
    PQclear(locked);
    auto upload = [&](const std::string& token) {
        return std::async(std::launch::async, [port = server.port(), token] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(60);
            auto res =
                client.Post("/game/adddetails", form({"n", "p", token}), "application/x-www-form-urlencoded");
            return res ? res->status : -1;
        });
    };
    auto first = upload("first");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (queryValue(postgres.url(), "SELECT count(*) FROM pg_locks WHERE NOT granted") != "1" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The worker is held by the first; of two more, one fills the queue of one and the other is refused.
    auto second = upload("second");
    auto third = upload("third");
    while (second.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
           third.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
    }
    PQclear(PQexec(holder, "COMMIT"));
    PQfinish(holder);
    EXPECT_EQ(first.get(), 200);
    std::multiset<int> others = {second.get(), third.get()};
    EXPECT_EQ(others, (std::multiset<int>{200, 503}));
    EXPECT_EQ(readRows(postgres.url()).size(), 2u);
}

TEST(InstallStore, ReportsADatabaseItCannotOpen) {
    std::string error;
    EXPECT_FALSE(liveops::openInstallStore("/nonexistent/folder/installs.sqlite", error));
    EXPECT_FALSE(error.empty());
    error.clear();
    // Nothing listens there; the reason must not repeat the address, which may hold a password.
    EXPECT_FALSE(
        liveops::openInstallStore("postgresql://user:s3cret@127.0.0.1:1/db?connect_timeout=2", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    EXPECT_FALSE(liveops::openInstallStore("", error));
}

} // namespace
