// The live-ops server next to Debian's nginx, on loopback, with the same client (libcurl, as the game's
// client uses), the same connections and the same catalogue file, in one run; and the game client's
// per-frame cost. Each benchmark thread is one client with a connection of its own.
//
//   Catalogue/nginx:N/keepAlive:K        GET /game/creature.json from ours (N=0) or nginx (N=1), 16 clients;
//                                        items_per_second and p99_ms (the mean of each client's 99th
//                                        percentile)
//   CatalogueBesideIdle/nginx:N/idle:I   one client's latency while I idle connections are open to the same
//                                        server
//   InstallUpload/postgres:P/keepAlive:K POST /game/adddetails, 8 clients, into SQLite (P=0) or a throw-away
//                                        PostgreSQL (P=1; skipped, saying why, without PostgreSQL);
//                                        acknowledged rows and those missing from the database when the run
//                                        ends (lost, which must be 0)
//   ClientPoll/inFlight:N                one HttpClient::poll() with N requests waiting for an answer
//
// nginx (nginx-light) runs with a configuration of its own in a temporary folder, on a free loopback port,
// with as many worker processes as our server has threads. See docs/operations.md for figures.

#include "net/HttpClient.h"

#include "support/LiveOpsServer.h"
#include "support/RawHttp.h"
#include "support/TempFolder.h"
#include "support/TempPostgres.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int kServerThreads = 4;
constexpr int kIdleMax = 10000;

/// The whole file limit this process may have: the idle connections need it.
[[maybe_unused]] const bool g_filesRaised = [] {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
    files.rlim_cur = files.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &files) == 0;
}();

/// The served content, copied where nginx's unprivileged workers can read it.
struct Content {
    qs::test::TempFolder dir;
    std::string root = dir.file("content");
    Content() {
        namespace fs = std::filesystem;
        fs::copy(std::string(QS_SOURCE_DIR) + "/data/liveops", root, fs::copy_options::recursive);
        ::chmod(dir.path().c_str(), 0755);
        for (const auto& entry : fs::recursive_directory_iterator(root))
            ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        ::chmod(root.c_str(), 0755);
    }
};
Content g_content;

qs::test::LiveOpsServerOptions serverOptions() {
    qs::test::LiveOpsServerOptions o;
    o.contentDir = g_content.root;
    o.extraArgs = {"--quiet",
                   "--threads",
                   std::to_string(kServerThreads),
                   "--max-connections",
                   "20000",
                   "--max-connections-per-address",
                   "0",
                   "--header-timeout",
                   "600"};
    return o;
}

/// nginx on a free loopback port serving the same folder, stopped at the end.
class Nginx {
public:
    Nginx() {
        port_ = qs::test::closedPort();
        std::ofstream(dir_.file("nginx.conf"))
            << "daemon off;\nworker_processes " << kServerThreads << ";\nworker_rlimit_nofile 30000;\n"
            << "pid " << dir_.file("nginx.pid") << ";\nerror_log " << dir_.file("error.log") << ";\n"
            << "events { worker_connections 20000; }\n"
            << "http {\n  access_log off;\n  include /etc/nginx/mime.types;\n  keepalive_requests 100;\n"
            << "  client_header_timeout 600s;\n  keepalive_timeout 600s;\n"
            // Every temporary folder in ours, so that nginx needs nothing of /var/lib/nginx (nor root).
            << "  client_body_temp_path " << dir_.file("body") << ";\n  proxy_temp_path "
            << dir_.file("proxy") << ";\n  fastcgi_temp_path " << dir_.file("fastcgi")
            << ";\n  uwsgi_temp_path " << dir_.file("uwsgi") << ";\n  scgi_temp_path " << dir_.file("scgi")
            << ";\n"
            << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << g_content.root
            << ";\n    location = /nginx-status { stub_status; }\n  }\n}\n";
        std::vector<std::string> args = {
            "/usr/sbin/nginx",      "-p", dir_.path(), "-e", dir_.file("error.log"), "-c",
            dir_.file("nginx.conf")};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
            return;
        }
        // Until it answers, or it has gone, or a generous while on a loaded machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string answer = qs::test::rawHttp(
                port_, "GET /game/creature.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            if (qs::test::rawStatus(answer) == 200) {
                running_ = true;
                return;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Nginx() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool running() const { return running_; }
    int port() const { return port_; }

private:
    qs::test::TempFolder dir_;
    pid_t pid_ = 0;
    int port_ = 0;
    bool running_ = false;
};

// Started before any benchmark runs, so that their start-up is not measured.
qs::test::LiveOpsServer g_server(serverOptions());
Nginx g_nginx;

/// The port of ours (0) or nginx (1), or 0 with an error set on `state`.
int portFor(benchmark::State& state, int nginx) {
    if (nginx ? !g_nginx.running() : !g_server.running()) {
        state.SkipWithError(nginx ? "nginx did not start (is nginx-light installed?)"
                                  : "our server did not start");
        return 0;
    }
    return nginx ? g_nginx.port() : g_server.port();
}

size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

/// Runs the benchmark's loop with one curl handle; records each request's latency. False if one failed.
bool drive(benchmark::State& state, const std::string& url, bool keepAlive, const std::string* form,
           std::vector<double>& outMs) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, keepAlive ? 0L : 1L);
    if (form) curl_easy_setopt(easy, CURLOPT_POSTFIELDS, form->c_str());
    bool ok = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), status != 200)) {
            state.SkipWithError("a request failed");
            ok = false;
            break;
        }
        outMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations());
    return ok;
}

double percentile(std::vector<double> ms, double p) {
    if (ms.empty()) return 0;
    std::size_t at = std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())));
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(at), ms.end());
    return ms[at];
}

void Catalogue(benchmark::State& state) {
    int port = portFor(state, static_cast<int>(state.range(0)));
    if (!port) return;
    std::vector<double> ms;
    ms.reserve(1 << 16);
    drive(state, "http://127.0.0.1:" + std::to_string(port) + "/game/creature.json", state.range(1) != 0,
          nullptr, ms);
    state.counters["p99_ms"] = benchmark::Counter(percentile(ms, 0.99), benchmark::Counter::kAvgThreads);
}
BENCHMARK(Catalogue)
    ->ArgNames({"nginx", "keepAlive"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Threads(16)
    ->UseRealTime()
    ->MinTime(2.0);

/// Idle connections held open to a port; the set grows or shrinks to what a benchmark asks for.
std::map<int, std::vector<int>> g_idle;

bool holdIdle(int port, std::size_t count) {
    for (auto& [other, fds] : g_idle) { // only one server at a time has idle connections
        if (other == port) continue;
        for (int fd : fds)
            ::close(fd);
        fds.clear();
    }
    std::vector<int>& fds = g_idle[port];
    while (fds.size() > count) {
        ::close(fds.back());
        fds.pop_back();
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (fds.size() < count) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return false;
        }
        fds.push_back(fd);
    }
    return true;
}

/// The connections a server has open now, the asking one included, by its own count: our /metrics, nginx's
/// stub status. -1 if it does not say.
long openConnections(int port, bool nginx) {
    std::string page = qs::test::rawHttp(port, std::string("GET ") + (nginx ? "/nginx-status" : "/metrics") +
                                                   " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string key = nginx ? "Active connections: " : "\nliveops_open_connections ";
    std::size_t at = page.find(key);
    return at == std::string::npos ? -1 : std::atol(page.c_str() + at + key.size());
}

void CatalogueBesideIdle(benchmark::State& state) {
    int port = portFor(state, static_cast<int>(state.range(0)));
    if (!port) return;
    if (!holdIdle(port, static_cast<std::size_t>(state.range(1)))) {
        state.SkipWithError("cannot open the idle connections (file limit?)");
        return;
    }
    // Measured once the server has taken every idle connection (connect() returns when the system has).
    const long wanted = state.range(1) + 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (openConnections(port, state.range(0) != 0) < wanted) {
        if (std::chrono::steady_clock::now() > deadline) {
            state.SkipWithError("the server did not take every idle connection");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<double> ms;
    drive(state, "http://127.0.0.1:" + std::to_string(port) + "/game/creature.json", true, nullptr, ms);
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    if (state.range(1) == 0) return;
    // Are they all still open? A server that dropped them would have nothing to carry.
    int closed = 0;
    for (int fd : g_idle[port]) {
        char byte;
        closed += ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    }
    state.counters["idle_closed"] = closed;
}
BENCHMARK(CatalogueBesideIdle)
    ->ArgNames({"nginx", "idle"})
    ->Args({0, 0})
    ->Args({0, kIdleMax})
    ->Args({1, 0})
    ->Args({1, kIdleMax})
    ->UseRealTime()
    ->MinTime(2.0);

/// Our server on a throw-away PostgreSQL (tests/support/TempPostgres.h), started at its first use.
struct PostgresServer {
    qs::test::TempPostgres db{true}; // fsync on, as a server's database runs
    std::unique_ptr<qs::test::LiveOpsServer> server;
    PostgresServer() {
        if (!db.running()) return;
        qs::test::LiveOpsServerOptions o = serverOptions();
        o.databasePath = db.url();
        server = std::make_unique<qs::test::LiveOpsServer>(o);
    }
};

/// The server storing into SQLite (0) or PostgreSQL (1), or null with the reason set on `state`.
qs::test::LiveOpsServer* uploadServer(benchmark::State& state, bool postgres) {
    if (!postgres) return portFor(state, 0) ? &g_server : nullptr;
    static PostgresServer pg; // every thread waits here for the first
    if (!pg.db.running()) {
        state.SkipWithError(("PostgreSQL: " + pg.db.error()).c_str());
        return nullptr;
    }
    if (!pg.server->running()) {
        state.SkipWithError("our server on PostgreSQL did not start");
        return nullptr;
    }
    return pg.server.get();
}

long long rowsInDatabase(const std::string& location) {
    long long n = -1;
    if (location.rfind("postgresql://", 0) == 0) {
        PGconn* conn = PQconnectdb(location.c_str());
        PGresult* result = PQexec(conn, "SELECT COUNT(*) FROM installs");
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
            n = std::atoll(PQgetvalue(result, 0, 0));
        PQclear(result);
        PQfinish(conn);
        return n;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(location.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM installs", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

std::atomic<long long> g_acknowledged{0};
std::atomic<int> g_clientsDone{0};

void InstallUpload(benchmark::State& state) {
    qs::test::LiveOpsServer* server = uploadServer(state, state.range(0) != 0);
    if (!server) return;
    holdIdle(0, 0); // the idle connections of the benchmark before go
    static long long before = 0;
    if (state.thread_index() == 0) {
        before = rowsInDatabase(server->databasePath());
        g_acknowledged = 0;
        g_clientsDone = 0;
    }
    const std::string form = "name=Quiverstone&package_name=com.quiverstone.sniper&token_no=bench-" +
                             std::to_string(state.thread_index());
    std::vector<double> ms;
    drive(state, server->url("/game/adddetails"), state.range(1) != 0, &form, ms);
    g_acknowledged += static_cast<long long>(ms.size());
    ++g_clientsDone;
    state.counters["p99_ms"] = benchmark::Counter(percentile(ms, 0.99), benchmark::Counter::kAvgThreads);
    if (state.thread_index() != 0) return;
    // Every client has left the loop (the loop ends on a barrier), though not every one has added its count
    // yet: wait until each has.
    for (int i = 0; i < 6000 && g_clientsDone < state.threads(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    long long found = rowsInDatabase(server->databasePath()) - before;
    state.counters["acknowledged"] = static_cast<double>(g_acknowledged.load());
    state.counters["lost"] = static_cast<double>(std::max(0LL, g_acknowledged.load() - found));
}
BENCHMARK(InstallUpload)
    ->ArgNames({"postgres", "keepAlive"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Threads(8)
    ->UseRealTime()
    ->MinTime(2.0);

void ClientPoll(benchmark::State& state) {
    qs::test::SilentPort silent; // accepts and never answers, so the requests stay in flight
    qs::net::HttpClient http;
    std::vector<std::shared_ptr<qs::net::Request>> requests;
    for (int i = 0; i < state.range(0); ++i)
        requests.push_back(http.get(silent.url()));
    for (int i = 0; i < 20; ++i) // connect and send every request before measuring
        http.poll();
    for (auto _ : state)
        http.poll();
    if (http.inFlight() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("requests ended early");
}
BENCHMARK(ClientPoll)->ArgName("inFlight")->Arg(0)->Arg(50);

} // namespace
