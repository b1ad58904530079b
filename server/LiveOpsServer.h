#pragma once
// The live-ops server's HTTP side, on cpp-httplib: it hands every request to the routes (Routes.h), which
// decide the answer, and sends that answer (streaming files, waiting out a slow fault). One process may
// listen on several ports; each serves every route.

#include "ContentFolder.h"
#include "InstallStore.h"
#include "Routes.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace liveops {

struct ServerConfig {
    std::string contentDir = "data/liveops";
    std::string databasePath;
    /// The server's settings file (projects, probe, faults); empty: `liveops.json` of the content folder.
    std::string settingsFile;
    /// Paths made slow, failing or garbled (for tests of the game's error handling).
    std::vector<Fault> faults;
    /// Largest request body accepted (larger ones get 413).
    std::size_t maxUploadBytes = 16 * 1024;
    bool logRequests = true;
};

class LiveOpsServer {
public:
    explicit LiveOpsServer(ServerConfig config);
    ~LiveOpsServer();
    LiveOpsServer(const LiveOpsServer&) = delete;
    LiveOpsServer& operator=(const LiveOpsServer&) = delete;

    /// Checks the content folder and opens the database. False with the reason in `outError`.
    bool open(std::string& outError);
    /// Binds a listener on `host`:`port` (0: a free port). The bound port, or -1.
    int bind(const std::string& host, int port);
    /// Starts serving on every bound listener (one thread each) and returns.
    void start();
    /// Stops every listener and waits for them.
    void stop();

    InstallStore& installs() { return installs_; }

private:
    void addRoutes(httplib::Server& server);
    void logLine(const std::string& line);

    ServerConfig config_;
    ContentFolder content_;
    InstallStore installs_;
    Routes routes_;
    std::vector<std::unique_ptr<httplib::Server>> servers_;
    std::vector<std::thread> threads_;
    std::mutex logMutex_;
};

} // namespace liveops
