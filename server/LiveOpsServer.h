#pragma once
// The live-ops server: serves the content folder (configuration answer at /appdata, the gun catalogue, the
// ad-availability probe answer, the content list and its bundles, pages) and takes the install-details upload
// (POST /game/adddetails) into SQLite. One process may listen on several ports; each serves every route.

#include "ContentFolder.h"
#include "InstallStore.h"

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
    /// Paths answered with status 500 (for tests of the game's error handling).
    std::vector<std::string> failPaths;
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
    std::vector<std::unique_ptr<httplib::Server>> servers_;
    std::vector<std::thread> threads_;
    std::mutex logMutex_;
};

} // namespace liveops
