#pragma once
// The live-ops server's HTTP side, event-driven on Boost.Beast and Asio: a few threads run every connection,
// so an idle connection costs a socket and a timer, not a thread. It reads requests (with time-outs for the
// header and the body, a body limit, caps on connections), hands each to a handler as plain values
// (Routes.h), and sends the answer: a body, or a file streamed in pieces with byte ranges. Requests that the
// handler says need the database run on one worker with a bounded queue.

#include "Metrics.h"
#include "Routes.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace liveops {

struct HttpLimits {
    /// Threads running the connections.
    unsigned threads = 2;
    /// Largest request body (larger ones get 413) and header (431).
    std::size_t maxBodyBytes = 16 * 1024;
    std::size_t maxHeaderBytes = 8 * 1024;
    /// Seconds a client has to send a whole request header, counted from the connection's start or the end of
    /// the previous answer (so this is also how long an idle kept-alive connection stays open), and its body.
    double headerTimeoutSeconds = 10;
    double bodyTimeoutSeconds = 30;
    /// Seconds a client has to take each piece of an answer.
    double writeTimeoutSeconds = 30;
    /// Open connections at most, in all and per client address (0: no cap per address). A new connection over
    /// a cap first closes one that cap counts, lingering or waiting longest for its client; it is closed at
    /// once only if every one is being answered.
    std::size_t maxConnections = 10000;
    std::size_t maxConnectionsPerAddress = 256;
    /// Requests served on one connection before it is closed.
    unsigned keepAliveRequests = 100;
    /// Ranges served in one Range header; more get 416.
    std::size_t maxRanges = 16;
    /// Requests waiting for the worker at most; further ones get 503.
    std::size_t workQueue = 1024;
};

class HttpServer {
public:
    using Handler = std::function<RouteResponse(const RouteRequest&)>;
    using Filter = std::function<bool(const RouteRequest&)>;
    using Log = std::function<void(const std::string&)>;

    /// `handle` answers every request; those for which `onWorker` is true are answered on the worker.
    /// `requestLog` (may be null) receives one line per request: "<client> <method> <path> <status>".
    HttpServer(HttpLimits limits, Handler handle, Filter onWorker, Metrics& metrics, Log requestLog,
               Log errorLog);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Listens on `host`:`port` (0: a free port). The bound port, or -1.
    int bind(const std::string& host, int port);
    /// Starts the threads and returns.
    void start();
    /// Stops listening, finishes the worker's queue, gives running answers a moment, and stops the threads.
    void stop();

    /// The listeners, caps and threads (HttpServer.cpp); public so that its connections can reach it.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace liveops
