#pragma once
// What the live-ops server answers, apart from how it talks HTTP: a request goes in as plain values and the
// answer comes out as plain values (a status, a body or a file to stream, a delay to wait first). The HTTP
// layer (LiveOpsServer.cpp) only translates; another server library can take these routes over as they are.
//
// | method and path         | answer                                                                  |
// |-------------------------|-------------------------------------------------------------------------|
// | GET /appdata            | the configuration answer, from the settings file's projects             |
// | GET /game/adshide.json  | the ad-availability probe's answer, from the settings file              |
// | POST /game/adddetails   | the install upload, stored in the install database                      |
// | GET /healthz            | 200 while the install database answers, else 503                        |
// | GET /metrics            | the counters (Metrics.h) in the Prometheus text format                  |
// | GET /play/<path>        | the game's web page (--web-dir): a file of its folder, gzip-coded when  |
// |                         | the client takes it and the folder has the file's .gz beside it         |
// | GET /<path>             | a file of the content folder                                            |
// Faults (from the command line or the settings file) apply before any of these.

#include "ContentFolder.h"
#include "InstallStore.h"
#include "LiveOpsSettings.h"
#include "Metrics.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace liveops {

struct RouteRequest {
    std::string method; // "GET", "POST"...
    /// The decoded path, without the query.
    std::string path;
    std::string contentType;
    std::string body;
    /// The request's Accept-Encoding and If-None-Match headers.
    std::string acceptEncoding;
    std::string ifNoneMatch;
};

struct RouteResponse {
    int status = 200;
    std::string contentType = "application/json";
    /// The body, unless `file` is set.
    std::string body;
    /// A file to stream as the body.
    std::optional<std::filesystem::path> file;
    /// Further header lines (name, value): coding, caching.
    std::vector<std::pair<std::string, std::string>> headers;
    /// Seconds to wait before answering (a slow fault).
    double delaySeconds = 0;
    /// Bytes per second to send the answer at (a trickle fault); 0: as fast as the client takes it.
    std::uint64_t trickleBytesPerSecond = 0;
};

struct RoutesConfig {
    /// The settings file; empty: `liveops.json` of the content folder.
    std::filesystem::path settingsFile;
    /// Faults given when the server started; the settings file may add more.
    std::vector<Fault> faults;
    /// Largest request body accepted (larger ones get 413).
    std::size_t maxUploadBytes = 16 * 1024;
    /// The folder of the game's web page (scripts/web-build.sh), served at /play/; empty: none.
    std::filesystem::path webDir;
};

class Routes {
public:
    /// `log` receives one line per problem worth an operator's attention (a damaged settings file);
    /// `metrics` (may be null) counts stored rows and makes the metrics page.
    Routes(RoutesConfig config, const ContentFolder& content, InstallStore& installs,
           std::function<void(const std::string&)> log, Metrics* metrics = nullptr);

    /// The answer to one request. Safe to call from several threads at once.
    RouteResponse handle(const RouteRequest& request) const;

    /// True for the requests that call the install database (the upload, the health check, the metrics):
    /// the HTTP layer runs those on its worker.
    static bool needsStore(const RouteRequest& request);

    /// The file name of the settings file inside the content folder; it is never served as content.
    static constexpr const char* kSettingsFileName = "liveops.json";

private:
    /// The settings file as it is now: read again only when its size, time or identity changed since the last
    /// request, so an edit is seen at the next request without every request parsing the file.
    std::shared_ptr<const LiveOpsSettings> settings(std::string& outError) const;
    RouteResponse upload(const RouteRequest& request) const;
    RouteResponse file(const std::string& path) const;
    RouteResponse page(const RouteRequest& request) const;

    RoutesConfig config_;
    const ContentFolder& content_;
    InstallStore& installs_;
    std::function<void(const std::string&)> log_;
    Metrics* metrics_;
    std::optional<ContentFolder> web_;
    std::filesystem::path settingsCanonical_;
    struct SettingsCache {
        bool filled = false;
        std::uintmax_t device = 0, inode = 0, size = 0;
        long long modifiedNs = 0;
        std::shared_ptr<const LiveOpsSettings> settings; // null: the file is broken, for `error`
        std::string error;
    };
    mutable std::mutex cacheMutex_;
    mutable SettingsCache cache_;
};

/// `{"status": N, "message": "..."}`, the body of every answer that is not content.
std::string jsonMessage(int status, const std::string& message);

} // namespace liveops
