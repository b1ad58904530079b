#include "LiveOpsServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace liveops {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

/// A request path as it may appear in a log line: printable, and not too long.
std::string printable(const std::string& text) {
    std::string out = text.substr(0, 300);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

const char* reasonFor(int status) {
    switch (status) {
    case 400:
        return "bad request";
    case 404:
        return "not found";
    case 405:
        return "method not allowed";
    case 413:
        return "request body too large";
    case 414:
        return "request address too long";
    case 415:
        return "unsupported content type";
    default:
        return "error";
    }
}

RoutesConfig routesConfig(const ServerConfig& c) {
    RoutesConfig r;
    r.settingsFile = c.settingsFile;
    r.faults = c.faults;
    r.maxUploadBytes = c.maxUploadBytes;
    return r;
}

} // namespace

LiveOpsServer::LiveOpsServer(ServerConfig config)
    : config_(std::move(config)), content_(config_.contentDir),
      routes_(routesConfig(config_), content_, installs_,
              [this](const std::string& line) { logLine(line); }) {}

LiveOpsServer::~LiveOpsServer() {
    stop();
}

bool LiveOpsServer::open(std::string& outError) {
    if (!content_.valid()) {
        outError = "the content folder " + config_.contentDir + " is not a folder";
        return false;
    }
    if (config_.databasePath.empty()) {
        outError = "no install database given";
        return false;
    }
    std::error_code ec;
    fs::path parent = fs::path(config_.databasePath).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    return installs_.open(config_.databasePath, outError);
}

void LiveOpsServer::logLine(const std::string& line) {
    if (!config_.logRequests) return;
    std::lock_guard lock(logMutex_);
    std::fprintf(stderr, "liveops: %s\n", line.c_str());
}

void LiveOpsServer::addRoutes(httplib::Server& server) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        RouteRequest in{req.method, req.path, req.get_header_value("Content-Type"), req.body};
        RouteResponse out = routes_.handle(in);
        // Each connection has a worker thread of its own here, so a slow answer holds only its own.
        if (out.delaySeconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(out.delaySeconds));
        res.status = out.status;
        if (!out.file) {
            res.set_content(out.body, out.contentType);
            return;
        }
        std::error_code ec;
        auto size = fs::file_size(*out.file, ec);
        auto stream = std::make_shared<std::ifstream>(*out.file, std::ios::binary);
        if (ec || !*stream) {
            logLine("cannot read " + out.file->string());
            res.status = 500;
            res.set_content(jsonMessage(500, "cannot read the file"), "application/json");
            return;
        }
        // Streamed in chunks, so that a large bundle never sits in memory whole.
        res.set_content_provider(static_cast<std::size_t>(size), out.contentType,
                                 [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     char buffer[kChunk];
                                     stream->clear();
                                     stream->seekg(static_cast<std::streamoff>(offset));
                                     stream->read(buffer,
                                                  static_cast<std::streamsize>(std::min(length, kChunk)));
                                     std::streamsize got = stream->gcount();
                                     if (got <= 0) return false;
                                     return sink.write(buffer, static_cast<std::size_t>(got));
                                 });
    };
    server.Get(R"(/.*)", handler);
    server.Post(R"(/.*)", handler);

    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(jsonMessage(res.status, reasonFor(res.status)), "application/json");
    });
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        logLine(req.remote_addr + " " + req.method + " " + printable(req.path) + " " +
                std::to_string(res.status));
    });
    server.set_payload_max_length(config_.maxUploadBytes);
    // Headers and a streamed body go out in separate writes; without this, Nagle's algorithm holds the body
    // back for a delayed acknowledgement (about 40 ms) on every reused connection.
    server.set_tcp_nodelay(true);
    // The game's client reuses its connections; httplib's default closes one after five requests.
    server.set_keep_alive_max_count(100);
}

int LiveOpsServer::bind(const std::string& host, int port) {
    auto server = std::make_unique<httplib::Server>();
    addRoutes(*server);
    int bound = -1;
    if (port == 0) {
        bound = server->bind_to_any_port(host);
    } else if (server->bind_to_port(host, port)) {
        bound = port;
    }
    if (bound <= 0) return -1;
    servers_.push_back(std::move(server));
    return bound;
}

void LiveOpsServer::start() {
    for (auto& server : servers_)
        threads_.emplace_back([s = server.get()] { s->listen_after_bind(); });
    // stop() does nothing to a server that is not running yet, so wait until each one runs.
    for (auto& server : servers_)
        for (int i = 0; i < 5000 && !server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LiveOpsServer::stop() {
    for (auto& server : servers_)
        server->stop();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

} // namespace liveops
