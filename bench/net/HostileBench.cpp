// One good client of the live-ops server, with the shipped settings, beside a hostile crowd: connections
// that stay idle, that trickle a request header a byte at a time, and that linger after a closing answer
// while trickling on, from 40 client addresses, each kind reopening what the server closes, as an attacker
// would. The client's latency beside the crowd is held against the same client's on the same server, with no
// crowd, measured just before in the same run. The client sends a request about every millisecond.
//
//   BesideCrowd/perKind:N/keepAlive:K   GET /game/creature.json with libcurl (a kept-alive connection, K=1,
//                                       or a new one per request, K=0) beside N connections of each kind;
//                                       p50_ms and p99_ms beside the crowd, quiet_p99_ms without it,
//                                       p99_ratio = p99_ms / quiet_p99_ms, failed requests (which must be
//                                       0), and the connections the server reclaimed meanwhile
//
// Each kind runs in a process of its own (this program, started again with --crowd), so that no process
// needs more than 10,000 descriptors, at the idle scheduling priority: the crowd stands for other machines.
// See docs/operations.md for figures.

#include "support/LiveOpsServer.h"
#include "support/RawHttp.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAddresses = 40;

void raiseFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return;
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
}

// [the crowd: one process per kind]

enum Kind { Idle = 0, Trickling = 1, Lingering = 2 };

int connectFrom(int port, std::uint32_t source) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char* text) {
    std::size_t n = std::strlen(text);
    return ::send(fd, text, n, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(n);
}

/// Holds `count` connections of `kind` to `port` for at most 10 minutes: every half second each is checked,
/// reopened if the server closed it, and the trickling and lingering ones send a byte (so a lingering one
/// would never fall silent for the 2 s a lingering read waits).
int runCrowd(Kind kind, int port, int count) {
    raiseFileLimit();
    // The crowd stands for other machines: on the benchmark's one core it runs only when the server and the
    // client leave the core idle, so that what is measured is the server's handling of it, not the sharing of
    // the core.
    sched_param idle{};
    ::sched_setscheduler(0, SCHED_IDLE, &idle);
    std::vector<int> fds(static_cast<std::size_t>(count), -1);
    auto open = [&](std::size_t i) {
        if (fds[i] >= 0) ::close(fds[i]);
        fds[i] = connectFrom(port, INADDR_LOOPBACK + 10 + static_cast<std::uint32_t>(i % kAddresses));
        if (fds[i] < 0) return;
        if (kind == Trickling) sendAll(fds[i], "GET /appdata HTTP/1.1\r\nHost: x\r\n");
        if (kind == Lingering)
            sendAll(fds[i], "GET /appdata HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    };
    for (std::size_t i = 0; i < fds.size(); ++i)
        open(i);
    // A round in 20 slices of its connections, 25 ms apart.
    constexpr std::size_t kSlices = 20;
    const auto end = Clock::now() + std::chrono::minutes(10);
    for (std::size_t slice = 0; Clock::now() < end && ::getppid() != 1; slice = (slice + 1) % kSlices) {
        for (std::size_t i = slice; i < fds.size(); i += kSlices) {
            bool gone = fds[i] < 0;
            if (!gone && kind == Idle) {
                char byte;
                ssize_t n = ::recv(fds[i], &byte, 1, MSG_DONTWAIT);
                gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            } else if (!gone) {
                gone = !sendAll(fds[i], "X") && errno != EAGAIN && errno != EWOULDBLOCK;
            }
            if (gone) open(i);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return 0;
}

/// The crowd's processes, stopped when it goes.
class Crowd {
public:
    Crowd(int port, int perKind) {
        for (int kind : {Idle, Trickling, Lingering}) {
            std::vector<std::string> args = {"/proc/self/exe", "--crowd", std::to_string(kind),
                                             std::to_string(port), std::to_string(perKind)};
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            pid_t pid = 0;
            if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
                pids_.push_back(pid);
        }
    }
    ~Crowd() {
        for (pid_t pid : pids_)
            ::kill(pid, SIGTERM);
        for (pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;
    bool started() const { return pids_.size() == 3; }

private:
    std::vector<pid_t> pids_;
};

// [the good client]

/// A metric of the server's /metrics, or -1.
long metric(int port, const std::string& name) {
    std::string page =
        qs::test::rawHttp(port, "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::size_t at = page.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::atol(page.c_str() + at + name.size() + 2);
}

size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

struct Client {
    CURL* easy = curl_easy_init();
    long failed = 0;
    Client(const std::string& url, bool keepAlive) {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, keepAlive ? 0L : 1L);
    }
    ~Client() { curl_easy_cleanup(easy); }
    /// One request's milliseconds; a failure is counted.
    double request() {
        auto start = Clock::now();
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), status != 200))
            ++failed;
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

double percentile(std::vector<double> ms, double p) {
    if (ms.empty()) return 0;
    std::size_t at = std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())));
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(at), ms.end());
    return ms[at];
}

void BesideCrowd(benchmark::State& state) {
    const int perKind = static_cast<int>(state.range(0));
    const bool keepAlive = state.range(1) != 0;
    qs::test::LiveOpsServerOptions options;
    options.extraArgs = {"--quiet"}; // every limit as shipped
    qs::test::LiveOpsServer server(options);
    if (!server.running()) {
        state.SkipWithError("our server did not start");
        return;
    }
    Client client(server.url("/game/creature.json"), keepAlive);
    std::vector<double> quiet;
    for (int i = 0; i < 3000; ++i) {
        quiet.push_back(client.request());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long quietFailed = client.failed;

    Crowd crowd(server.port(), perKind);
    if (!crowd.started()) {
        state.SkipWithError("cannot start the crowd");
        return;
    }
    // Measured once the server is full and the crowd has been at it for a moment.
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (metric(server.port(), "liveops_open_connections") < std::min<long>(perKind, 10000) - 100) {
        if (Clock::now() > deadline) {
            state.SkipWithError("the crowd did not fill the server (file limit?)");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long reclaimedBefore = metric(server.port(), "liveops_reclaimed_connections_total");
    std::vector<double> ms;
    client.failed = 0;
    // A request a millisecond or so, as a client does, not back to back: the rest of the core is the crowd's.
    for (auto _ : state) {
        ms.push_back(client.request());
        state.SetIterationTime(ms.back() / 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["quiet_p99_ms"] = percentile(quiet, 0.99);
    state.counters["p99_ratio"] = percentile(ms, 0.99) / std::max(1e-9, percentile(quiet, 0.99));
    state.counters["failed"] = static_cast<double>(client.failed + quietFailed);
    state.counters["reclaimed"] =
        static_cast<double>(metric(server.port(), "liveops_reclaimed_connections_total") - reclaimedBefore);
}
BENCHMARK(BesideCrowd)
    ->ArgNames({"perKind", "keepAlive"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Iterations(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--crowd") == 0)
        return runCrowd(static_cast<Kind>(std::atoi(argv[2])), std::atoi(argv[3]), std::atoi(argv[4]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
