// The live-ops server's HTTP layer as a real process: idle and slow clients cost the others nothing and are
// closed at their time-outs, connection caps, keep-alive's bound, the body limit, byte ranges, and the
// health and metrics pages.

#include "support/LiveOpsServer.h"
#include "support/RawHttp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using qs::test::LiveOpsServer;
using qs::test::LiveOpsServerOptions;
using Clock = std::chrono::steady_clock;

/// A raw connection to a loopback port, closed when it goes; from 127.0.0.1, or the loopback address
/// `source` (127.0.0.2 and up stand for other client addresses).
class Connection {
public:
    explicit Connection(int port, std::uint32_t source = INADDR_LOOPBACK) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(source);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Connection() {
        if (fd_ >= 0) ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open() const { return fd_ >= 0; }
    bool send(std::string_view bytes) {
        return fd_ >= 0 &&
               ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    /// True once the server has closed the connection (what it sent before is read and dropped).
    bool closedByServer(int waitMs = 0) {
        for (;;) {
            int got = readSome(waitMs);
            if (got <= 0) return got < 0;
        }
    }
    /// One whole answer with a Content-Length (its header and body), or what came within 10 s.
    std::string readAnswer() {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            std::size_t end = received_.find("\r\n\r\n");
            std::size_t length = received_.find("Content-Length: ");
            if (end != std::string::npos && length != std::string::npos && length < end &&
                received_.size() >= end + 4 + std::stoul(received_.substr(length + 16))) {
                std::string answer = received_;
                received_.clear();
                return answer;
            }
            if (readSome(100) < 0) break;
        }
        return std::exchange(received_, {});
    }
    /// What was read and not yet taken by `readAnswer`.
    const std::string& received() const { return received_; }
    /// Everything read until the server closed, or 10 s of silence.
    std::string readAll() {
        closedByServer(10000);
        return received_;
    }

private:
    /// Waits up to `waitMs` for bytes and keeps what came: 1 if some did, 0 if none, -1 once closed.
    int readSome(int waitMs) {
        if (fd_ < 0) return -1;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return 0;
        char chunk[4096];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return -1;
        received_.append(chunk, static_cast<std::size_t>(n));
        return 1;
    }

    int fd_ = -1;
    std::string received_;
};

LiveOpsServerOptions withArgs(std::vector<std::string> args) {
    LiveOpsServerOptions o;
    o.extraArgs = std::move(args);
    o.extraArgs.push_back("--quiet");
    return o;
}

/// The values of the metrics page's lines that start with `prefix`, in page order (the rest of a line up to
/// its last space is the labels, then the value).
std::vector<long> metricValues(const std::string& page, std::string_view prefix) {
    std::vector<long> values;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        std::size_t space = line.rfind(' ');
        if (!line.starts_with(prefix) || space == std::string::npos) continue;
        values.push_back(std::strtol(line.c_str() + space + 1, nullptr, 10));
    }
    return values;
}

/// The metric `name` of the server's /metrics, or -1. Asked from an address of its own, so that the asking
/// connection does not count against a cap of the client under test.
long metric(int port, std::string_view name) {
    Connection asking(port, INADDR_LOOPBACK + 254);
    asking.send("GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::vector<long> values = metricValues(asking.readAll(), std::string(name) + " ");
    return values.size() == 1 ? values[0] : -1;
}

/// `liveops_open_connections`, the asking one included.
long openConnections(int port) {
    return metric(port, "liveops_open_connections");
}

TEST(Http, IdleAndTricklingConnectionsDoNotDelayOthers) {
    LiveOpsServer server(withArgs({"--header-timeout", "60", "--max-connections-per-address", "0"}));
    ASSERT_TRUE(server.running()) << server.error();
    std::vector<std::unique_ptr<Connection>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<Connection>(server.port()));
        ASSERT_TRUE(idle.back()->open());
    }
    // Clients that send a request one byte a second, and would go on for a minute.
    std::vector<std::unique_ptr<Connection>> trickling;
    for (int i = 0; i < 4; ++i)
        trickling.push_back(std::make_unique<Connection>(server.port()));
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        const std::string request = "GET /appdata HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(60, 'a');
        for (std::size_t i = 0; i < request.size() && !done; ++i) {
            for (auto& c : trickling)
                c->send(request.substr(i, 1));
            for (int tick = 0; tick < 10 && !done; ++tick)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    // The server has taken them all (and the one asking), so the requests below queue behind them if they
    // can.
    long open = -1;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while ((open = openConnections(server.port())) < 305 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(open, 305);
    // Each on a new connection, while the 304 others are held open.
    for (int i = 0; i < 20; ++i) {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(20);
        auto res = client.Get(i % 2 ? "/appdata" : "/game/creature.json");
        ASSERT_TRUE(res) << "request " << i;
        EXPECT_EQ(res->status, 200);
    }
    done = true;
    trickle.join();
    int stillOpen = 0;
    for (auto& c : idle)
        stillOpen += !c->closedByServer();
    for (auto& c : trickling)
        stillOpen += !c->closedByServer();
    EXPECT_EQ(stillOpen, 304) << "the others were served without closing the idle ones";
}

/// A crowd of hostile connections of three kinds from many client addresses, kept up by one thread: each one
/// the server closes is opened again at the next round (every 100 ms), as an attacker would.
class HostileCrowd {
public:
    enum Kind { Idle, Trickling, Lingering };

    /// `perKind` connections of each kind, spread over `addresses` loopback addresses from 127.0.0.10 up.
    HostileCrowd(int port, int perKind, int addresses) : port_(port) {
        for (int i = 0; i < 3 * perKind; ++i)
            members_.push_back({static_cast<Kind>(i % 3),
                                static_cast<std::uint32_t>(INADDR_LOOPBACK + 10 + i % addresses), nullptr});
        for (Member& m : members_)
            reopen(m);
        thread_ = std::thread([this] {
            for (int round = 0; round < 3000 && !done_; ++round) { // at most 5 minutes
                for (Member& m : members_) {
                    bool gone = m.kind == Idle ? m.connection->closedByServer()
                                               : !m.connection->send("X"); // fails once the server has closed
                    if (gone) {
                        reopen(m);
                        ++reopened_;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~HostileCrowd() {
        done_ = true;
        thread_.join();
    }
    HostileCrowd(const HostileCrowd&) = delete;
    HostileCrowd& operator=(const HostileCrowd&) = delete;

    long reopened() const { return reopened_; }

private:
    struct Member {
        Kind kind;
        std::uint32_t source;
        std::unique_ptr<Connection> connection;
    };
    void reopen(Member& m) {
        m.connection = std::make_unique<Connection>(port_, m.source);
        if (m.kind == Trickling) m.connection->send("GET /appdata HTTP/1.1\r\nHost: x\r\n");
        // Answered at once, and then the connection lingers while the client goes on sending.
        if (m.kind == Lingering)
            m.connection->send("GET /appdata HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    }
    int port_;
    std::vector<Member> members_;
    std::atomic<bool> done_{false};
    std::atomic<long> reopened_{0};
    std::thread thread_;
};

TEST(Http, ACrowdOfIdleTricklingAndLingeringConnectionsDoesNotLockOutAClient) {
    // The shipped caps and time-outs with the connection cap scaled down (10,000 hostile connections of each
    // kind beside a cap of 10,000 is the benchmark's case), for what this process may hold open.
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    const int perKind = static_cast<int>(std::min<rlim_t>(600, (files.rlim_cur - 100) / 3));
    ASSERT_GE(perKind, 100) << "too few file descriptors for the crowd";
    LiveOpsServer server(withArgs({"--max-connections", std::to_string(perKind)}));
    ASSERT_TRUE(server.running()) << server.error();
    HostileCrowd crowd(server.port(), perKind, 40);
    // The server is full, and the crowd has opened again what it closed, before the client comes.
    long open = -1;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (((open = openConnections(server.port())) < perKind || crowd.reopened() < perKind) &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(open, perKind);
    ASSERT_GE(crowd.reopened(), perKind);
    int answered = 0;
    for (int i = 0; i < 50; ++i) {
        // A new connection for each, and one kept alive for several.
        answered +=
            qs::test::rawStatus(qs::test::rawHttp(
                server.port(), "GET /appdata HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")) == 200;
    }
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    for (int i = 0; i < 50; ++i) {
        auto res = client.Get("/game/creature.json");
        answered += res && res->status == 200;
    }
    EXPECT_EQ(answered, 100);
    EXPECT_GT(metric(server.port(), "liveops_reclaimed_connections_total"), perKind);
}

TEST(Http, SlowClientsAreToldAndClosedAtTheirTimeOuts) {
    LiveOpsServer server(withArgs({"--header-timeout", "1", "--body-timeout", "1"}));
    ASSERT_TRUE(server.running()) << server.error();
    const std::string get = "GET /appdata HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case {
        const char* what;
        std::string sent;
        bool trickles;   // goes on sending a byte at a time, never finishing its header
        int answers200;  // answers to whole requests first
        bool answers408; // then 408 and Connection: close, or closed without a word
    };
    const std::vector<Case> cases = {
        {"a new connection that sends nothing", "", false, 0, false},
        {"a kept-alive connection that sends nothing more", get, false, 1, false},
        {"half a header", "GET /appdata HTTP/1.1\r\nHo", false, 0, true},
        {"a header trickling forever", "GET /appdata HTTP/1.1\r\n", true, 0, true},
        {"half a second request", get + "GET /app", false, 1, true},
        {"half a body",
         "POST /game/adddetails HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 100\r\n\r\nname=n",
         false, 0, true},
    };
    std::vector<std::unique_ptr<Connection>> connections;
    for (const Case& c : cases) {
        connections.push_back(std::make_unique<Connection>(server.port()));
        ASSERT_TRUE(connections.back()->open());
        if (!c.sent.empty()) {
            ASSERT_TRUE(connections.back()->send(c.sent));
        }
    }
    std::vector<bool> closed(cases.size(), false);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (std::count(closed.begin(), closed.end(), false) > 0 && Clock::now() < deadline) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (closed[i]) continue;
            if (cases[i].trickles) connections[i]->send("X");
            closed[i] = connections[i]->closedByServer();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(closed[i]) << "a trickle does not stretch the header's time";
        const std::string& got = connections[i]->received();
        std::size_t count = 0;
        for (std::size_t at = 0; (at = got.find("HTTP/1.1 200 OK", at)) != std::string::npos; ++at)
            ++count;
        EXPECT_EQ(count, static_cast<std::size_t>(c.answers200)) << got;
        std::size_t timeout = got.find("HTTP/1.1 408 Request Timeout\r\n");
        EXPECT_EQ(timeout != std::string::npos, c.answers408) << got;
        if (timeout != std::string::npos) {
            EXPECT_NE(got.find("Connection: close\r\n", timeout), std::string::npos) << got;
            EXPECT_NE(got.find(R"({"status":408,"message":"request timeout"})", timeout), std::string::npos)
                << got;
        }
    }
    EXPECT_EQ(qs::test::rawStatus(qs::test::rawHttp(
                  server.port(), "GET /appdata HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")),
              200);
}

TEST(Http, TheSettingsFilesWriteTimeOutDropsAClientThatStopsReading) {
    // A file far larger than what the two sockets' buffers hold, asked for and never read.
    qs::test::TempFolder dir;
    dir.write("content/big.bin", std::string(std::size_t{48} << 20, 'b'));
    // The default is 30 s; the file says 1 s and the command line says nothing.
    dir.write("content/liveops.json", R"({"projects": [], "server": {"write-timeout": 1}})");
    LiveOpsServerOptions options = withArgs({});
    options.contentDir = dir.file("content");
    LiveOpsServer server(options);
    ASSERT_TRUE(server.running()) << server.error();
    Connection reader(server.port());
    ASSERT_TRUE(reader.send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Only the connection asking for /metrics stays open, once the stalled one is dropped.
    long open = -1;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while ((open = openConnections(server.port())) != 1 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(open, 1);
}

TEST(Http, CapsConnectionsPerAddressAndRequestsPerConnection) {
    LiveOpsServer server(withArgs({"--max-connections-per-address", "4", "--keep-alive-requests", "3",
                                   "--header-timeout", "60", "--fault", "/game/adshide.json=slow:3"}));
    ASSERT_TRUE(server.running()) << server.error();
    const std::string get = "GET /appdata HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string last = "GET /appdata HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    struct Case {
        const char* what;
        std::string sent;     // by each of the four held connections
        bool waitForAnswer;   // before the fifth comes
        bool fifthIsAnswered; // else it is closed at once, unanswered
    };
    // Being answered comes last: those go on until their answer is due, whether their clients are there.
    const std::vector<Case> cases = {
        {"four answered and kept alive", get, true, true},
        {"four after their last answer", last, true, true},
        {"four that have sent nothing", "", false, true},
        {"four being answered", "GET /game/adshide.json HTTP/1.1\r\nHost: x\r\n\r\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<Connection>> held;
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<Connection>(server.port()));
            ASSERT_TRUE(held.back()->send(c.sent));
            if (c.waitForAnswer) {
                EXPECT_NE(held.back()->readAnswer().find("HTTP/1.1 200 OK"), std::string::npos);
            }
        }
        // The server has all four (being answered, where they are) before the fifth comes.
        const char* gauge = c.fifthIsAnswered ? "liveops_open_connections" : "liveops_requests_in_progress";
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (metric(server.port(), gauge) < 5 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const long reclaimed = metric(server.port(), "liveops_reclaimed_connections_total");
        Connection fifth(server.port());
        fifth.send(last);
        std::string answer = fifth.readAll();
        EXPECT_EQ(qs::test::rawStatus(answer), c.fifthIsAnswered ? 200 : 0) << answer;
        // Lingering ones may also have ended by themselves (2 s after their answers) on a loaded machine.
        const long made = metric(server.port(), "liveops_reclaimed_connections_total") - reclaimed;
        if (c.sent == last) {
            EXPECT_LE(made, 1);
        } else {
            EXPECT_EQ(made, c.fifthIsAnswered ? 1 : 0);
        }
        if (c.fifthIsAnswered && c.waitForAnswer) {
            EXPECT_TRUE(held.front()->closedByServer(10000)) << "the one held longest made room";
        } else if (c.fifthIsAnswered) {
            // Opened at once, they are taken in no set order: one of them made room.
            std::vector<bool> closed(held.size(), false);
            for (int tick = 0; tick < 100 && std::count(closed.begin(), closed.end(), true) == 0; ++tick)
                for (std::size_t i = 0; i < held.size(); ++i)
                    closed[i] = held[i]->closedByServer(25);
            EXPECT_EQ(std::count(closed.begin(), closed.end(), true), 1);
        }
    }

    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (metric(server.port(), "liveops_open_connections") > 1 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Clients that each open a connection per request, as many as the cap: a connection whose client has
    // its answer and is closing does not stand in the way of that client's next one, or of the others'.
    // Half ask to close; the others close after the answer themselves, the connection kept alive.
    std::atomic<int> refused{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&, i] {
            for (int n = 0; n < 100; ++n) {
                if (i % 2) {
                    refused += qs::test::rawStatus(qs::test::rawHttp(server.port(), last)) != 200;
                    continue;
                }
                Connection c(server.port());
                refused += !c.send(get) || qs::test::rawStatus(c.readAnswer()) != 200;
            }
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(refused, 0);

    Connection kept(server.port());
    ASSERT_TRUE(kept.send(get + get + get + get)); // pipelined
    std::string answers = kept.readAll();
    std::size_t count = 0;
    for (std::size_t at = 0; (at = answers.find("HTTP/1.1 200", at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 3u) << "three answers, then the connection is closed";
    EXPECT_NE(answers.rfind("Connection: close"), std::string::npos);
}

TEST(Http, LingeringAfterAClosingAnswerEndsInTimeHoweverTheClientTrickles) {
    LiveOpsServer server(withArgs({"--header-timeout", "1", "--max-upload-bytes", "1024"}));
    ASSERT_TRUE(server.running()) << server.error();
    struct Case {
        const char* what;
        std::string sent;
        int status;
    };
    const std::vector<Case> cases = {
        {"the last kept-alive answer", "GET /appdata HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200},
        {"a header cut off by its time-out", "GET /appdata HTTP/1.1\r\nHo", 408},
        {"a body over the limit",
         "POST /game/adddetails HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 100000\r\n\r\nname=",
         413},
    };
    std::vector<std::unique_ptr<Connection>> connections;
    for (const Case& c : cases) {
        connections.push_back(std::make_unique<Connection>(server.port()));
        ASSERT_TRUE(connections.back()->send(c.sent));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(qs::test::rawStatus(connections[i]->readAnswer()), cases[i].status);
    }
    // A byte every 200 ms, far inside the lingering read's time, for up to 20 s: each connection is closed
    // all the same (it lingers for 2 s in all). The end of the answer is not the close (the server stops
    // only its sending side first); a send that fails is.
    std::vector<bool> closed(cases.size(), false);
    for (int tick = 0; tick < 100 && std::count(closed.begin(), closed.end(), false) > 0; ++tick) {
        for (std::size_t i = 0; i < cases.size(); ++i)
            if (!closed[i]) closed[i] = !connections[i]->send("x");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(closed[i]) << cases[i].what;
}

TEST(Http, TakesBodiesUpToTheLimitAndRefusesOneByteMore) {
    struct Case {
        std::vector<std::string> args;
        std::size_t size;
        int status;
    };
    const std::vector<Case> cases = {
        {{}, 8192, 200},
        {{}, 8193, 200},
        {{}, 16384, 200},
        {{}, 16385, 413},
        {{"--max-upload-bytes", "65536"}, 65536, 200},
        {{"--max-upload-bytes", "65536"}, 65537, 413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.args.empty() ? "" : " with " + c.args[1]));
        LiveOpsServer server(withArgs(c.args));
        ASSERT_TRUE(server.running()) << server.error();
        std::string body = "package_name=p&token_no=t&name=";
        body += std::string(c.size - body.size(), 'x');
        ASSERT_EQ(body.size(), c.size);
        httplib::Client client("127.0.0.1", server.port());
        auto res = client.Post("/game/adddetails", body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
    }
    // A chunked body has no length up front: it is cut off at the limit all the same.
    LiveOpsServer server(withArgs({"--max-upload-bytes", "1024"}));
    ASSERT_TRUE(server.running()) << server.error();
    std::string chunked = "POST /game/adddetails HTTP/1.1\r\nHost: x\r\nContent-Type: "
                          "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 4; ++i)
        chunked += "200\r\n" + std::string(512, 'x') + "\r\n";
    chunked += "0\r\n\r\n";
    EXPECT_EQ(qs::test::rawStatus(qs::test::rawHttp(server.port(), chunked)), 413);
}

TEST(Http, ServesByteRangesOfFiles) {
    qs::test::TempFolder dir;
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += static_cast<char>('a' + i % 26);
    dir.write("content/data.bin", data);
    LiveOpsServerOptions options = withArgs({});
    options.contentDir = dir.file("content");
    LiveOpsServer server(options);
    ASSERT_TRUE(server.running()) << server.error();

    std::string many = "0-0";
    for (int i = 1; i < 17; ++i)
        many += "," + std::to_string(i * 2) + "-" + std::to_string(i * 2);
    std::string again = "0-";
    for (int i = 1; i < 16; ++i)
        again += ",0-";
    struct Case {
        std::string request; // method, path and the range
        int status;
        std::vector<std::string> inHeader;
        std::string body; // "*": not checked
    };
    const std::vector<Case> cases = {
        {"GET /data.bin", 200, {"Content-Length: 1000", "Accept-Ranges: bytes"}, data},
        {"GET /data.bin|bytes=0-9",
         206,
         {"Content-Range: bytes 0-9/1000", "Content-Length: 10"},
         data.substr(0, 10)},
        {"GET /data.bin|bytes=-3", 206, {"Content-Range: bytes 997-999/1000"}, data.substr(997)},
        {"GET /data.bin|bytes=990-5000", 206, {"Content-Range: bytes 990-999/1000"}, data.substr(990)},
        {"GET /data.bin|bytes=999999999-", 416, {"Content-Range: bytes */1000"}, "*"},
        {"GET /data.bin|bytes=" + many, 416, {"Content-Range: bytes */1000"}, "*"},
        {"GET /data.bin|bytes=9-3", 200, {"Content-Length: 1000"}, data},
        {"GET /data.bin|bytes=0-1,10-11", 206, {"multipart/byteranges"}, "*"},
        {"GET /data.bin|bytes=0-9,5-14",
         206,
         {"Content-Range: bytes 0-14/1000", "Content-Length: 15"},
         data.substr(0, 15)},
        {"GET /data.bin|bytes=" + again, 200, {"Content-Length: 1000"}, data},
        {"HEAD /data.bin", 200, {"Content-Length: 1000"}, ""},
        {"GET /data.bin/", 404, {}, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        std::size_t bar = c.request.find('|');
        std::string request = c.request.substr(0, bar) + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
        if (bar != std::string::npos) request += "Range: " + c.request.substr(bar + 1) + "\r\n";
        std::string answer = qs::test::rawHttp(server.port(), request + "\r\n");
        EXPECT_EQ(qs::test::rawStatus(answer), c.status) << answer.substr(0, 300);
        std::size_t end = answer.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos);
        std::string header = answer.substr(0, end), body = answer.substr(end + 4);
        for (const std::string& line : c.inHeader)
            EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
        if (c.body != "*") {
            EXPECT_EQ(body, c.body);
        }
        if (header.find("multipart/byteranges") != std::string::npos) {
            EXPECT_NE(body.find("Content-Range: bytes 0-1/1000\r\n\r\nab\r\n"), std::string::npos) << body;
            EXPECT_NE(body.find("Content-Range: bytes 10-11/1000\r\n\r\nkl\r\n"), std::string::npos) << body;
        }
    }
}

TEST(Http, HealthAndMetricsPages) {
    LiveOpsServer server(withArgs({}));
    ASSERT_TRUE(server.running()) << server.error();
    httplib::Client client("127.0.0.1", server.port());
    // One kept-alive connection: the server counts a request before it reads the next one, so each
    // count below is final when /metrics is read. On separate connections it may still be pending.
    client.set_keep_alive(true);
    ASSERT_TRUE(client.Get("/appdata"));
    ASSERT_TRUE(client.Get("/appdata"));
    ASSERT_TRUE(client.Get("/no/such/file"));
    ASSERT_TRUE(client.Post("/game/adddetails", "name=n&package_name=p&token_no=t",
                            "application/x-www-form-urlencoded"));
    auto health = client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, R"({"status":200,"message":"ok"})");

    auto page = client.Get("/metrics");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
    const std::string& m = page->body;
    for (const char* line : {"liveops_requests_total{route=\"/appdata\",status=\"200\"} 2\n",
                             "liveops_requests_total{route=\"content\",status=\"404\"} 1\n",
                             "liveops_requests_total{route=\"/game/adddetails\",status=\"200\"} 1\n",
                             "liveops_requests_total{route=\"/healthz\",status=\"200\"} 1\n",
                             "liveops_install_rows_stored_total 1\n", "liveops_install_rows 1\n",
                             "liveops_request_duration_seconds_count 5\n",
                             "liveops_request_duration_seconds_bucket{le=\"+Inf\"} 5\n"})
        EXPECT_NE(m.find(line), std::string::npos) << line << m;
    // This one is open.
    std::vector<long> open = metricValues(m, "liveops_open_connections ");
    ASSERT_EQ(open.size(), 1u) << m;
    EXPECT_GE(open[0], 1);
    EXPECT_LE(open[0], 6);
    // The histogram's buckets count up to the total.
    std::vector<long> buckets = metricValues(m, "liveops_request_duration_seconds_bucket{le=");
    ASSERT_FALSE(buckets.empty()) << m;
    EXPECT_TRUE(std::is_sorted(buckets.begin(), buckets.end())) << m;
    EXPECT_EQ(buckets.back(), 5);
}

} // namespace
