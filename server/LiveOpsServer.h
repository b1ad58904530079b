#pragma once
// The live-ops server: the content folder, the install store, the routes (Routes.h) that decide every answer,
// and the HTTP layer (HttpServer.h) that carries them. One process may listen on several ports; each serves
// every route.

#include "ContentFolder.h"
#include "HttpServer.h"
#include "InstallStore.h"
#include "Metrics.h"
#include "Routes.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace liveops {

struct ServerConfig {
    std::string contentDir = "data/liveops";
    /// A SQLite file, or a PostgreSQL address ("postgresql://...").
    std::string databasePath;
    /// The server's settings file (projects, probe, faults); empty: `liveops.json` of the content folder.
    std::string settingsFile;
    /// Paths made slow, failing or garbled (for tests of the game's error handling).
    std::vector<Fault> faults;
    /// Connections, time-outs and the largest request body accepted (larger ones get 413).
    HttpLimits http;
    bool logRequests = true;
    /// The folder of the game's web page, served at /play/; empty: none.
    std::string webDir;
};

class LiveOpsServer {
public:
    explicit LiveOpsServer(ServerConfig config);
    ~LiveOpsServer();
    LiveOpsServer(const LiveOpsServer&) = delete;
    LiveOpsServer& operator=(const LiveOpsServer&) = delete;

    /// Checks the content folder and opens the database. False with the reason in `outError`.
    bool open(std::string& outError);
    /// Binds a listener on `host`:`port` (0: a free port). The bound port, or -1. Call after `open`.
    int bind(const std::string& host, int port);
    /// Starts serving on every bound listener and returns.
    void start();
    /// Stops every listener, stores what is queued, and waits for the threads.
    void stop();

private:
    void logLine(const std::string& line);

    ServerConfig config_;
    ContentFolder content_;
    Metrics metrics_;
    std::unique_ptr<InstallStore> installs_;
    std::unique_ptr<Routes> routes_;
    std::unique_ptr<HttpServer> http_;
    std::mutex logMutex_;
};

} // namespace liveops
