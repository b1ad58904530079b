/*
 * Assembles the server and passes its lifecycle on to the HTTP layer. `open` checks the folders,
 * opens the database, then builds the routes on the store and the HTTP server on the routes; until
 * then `bind` gives -1 and `start` and `stop` do nothing. The HTTP layer gets its answers from the
 * routes through a callback that holds `this`.
 */
#include "LiveOpsServer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace liveops {

// `config_` is declared before `content_`, so the folder's path is read from the moved-in member,
// not from the parameter.
LiveOpsServer::LiveOpsServer(ServerConfig config)
    : config_(std::move(config)), content_(config_.contentDir) {}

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
    installs_ = openInstallStore(config_.databasePath, outError);
    if (!installs_) return false;
    RoutesConfig routes;
    routes.settingsFile = config_.settingsFile;
    routes.faults = config_.faults;
    routes.maxUploadBytes = config_.http.maxBodyBytes;
    if (!config_.webDir.empty()) {
        // A temporary, made just to test the folder at startup.
        if (!ContentFolder(config_.webDir).valid()) {
            outError = "the web page's folder " + config_.webDir + " is not a folder";
            return false;
        }
        routes.webDir = config_.webDir;
    }
    auto log = [this](const std::string& line) { logLine(line); };
    routes_ = std::make_unique<Routes>(routes, content_, *installs_, log, &metrics_);
    // Left empty when request logging is off; errors still reach `logLine` through `log`.
    HttpServer::Log requestLog;
    if (config_.logRequests) requestLog = log;
    http_ = std::make_unique<HttpServer>(
        config_.http, [this](const RouteRequest& r) { return routes_->handle(r); }, &Routes::needsStore,
        metrics_, requestLog, log);
    return true;
}

void LiveOpsServer::logLine(const std::string& line) {
    std::lock_guard lock(logMutex_);
    std::fprintf(stderr, "liveops: %s\n", line.c_str());
}

int LiveOpsServer::bind(const std::string& host, int port) {
    return http_ ? http_->bind(host, port) : -1;
}

void LiveOpsServer::start() {
    if (http_) http_->start();
}

void LiveOpsServer::stop() {
    if (http_) http_->stop();
}

} // namespace liveops
