// quiverstone-server: the live-ops server. See docs/operations.md.
//
//   quiverstone-server [--settings FILE] [--content-dir DIR] [--liveops-settings FILE] [--db FILE]
//                      [--host ADDRESS] [--port N] [--upload-port N|none] [--fault PATH=FAULT]...
//                      [--fail-path PATH]... [--max-upload-bytes N] [--threads N] [--max-connections N]
//                      [--max-connections-per-address N] [--header-timeout S] [--body-timeout S]
//                      [--write-timeout S] [--keep-alive-requests N] [--worker-queue N] [--quiet]
//
// Prints one line "listening on HOST:PORT" per listener on standard output, logs one line per request on
// standard error, and stops cleanly on SIGTERM or SIGINT.

#include "InstallStore.h"
#include "LiveOpsServer.h"

#include "platform/CommandLine.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

/// A whole-number limit of the HTTP side: `--NAME N` on the command line, `"NAME": N` in the "server" object
/// of the server's settings file; the command line wins.
struct Limit {
    std::string name;
    std::uint64_t lo, hi;
    std::string help;
    std::function<std::uint64_t(const liveops::HttpLimits&)> read;
    std::function<void(liveops::HttpLimits&, std::uint64_t)> write;
    std::uint64_t value = 0;
    bool given = false; // on the command line
};

template <typename T>
Limit limit(std::string name, std::uint64_t lo, std::uint64_t hi, std::string help,
            T liveops::HttpLimits::*field) {
    return {std::move(name),
            lo,
            hi,
            std::move(help),
            [field](const liveops::HttpLimits& l) { return static_cast<std::uint64_t>(l.*field); },
            [field](liveops::HttpLimits& l, std::uint64_t v) { l.*field = static_cast<T>(v); }};
}

std::vector<Limit> limits() {
    using L = liveops::HttpLimits;
    return {
        limit("max-upload-bytes", 1, std::uint64_t{1} << 30,
              "The largest install-upload body, in bytes (default 16384)", &L::maxBodyBytes),
        limit("threads", 1, 64, "Threads serving connections (default: up to 4)", &L::threads),
        limit(
            "max-connections", 1, 1000000,
            "Open connections at most; a new one closes a lingering or the longest-waiting one to make room, "
            "and is refused only if all are being answered (default 10000)",
            &L::maxConnections),
        limit("max-connections-per-address", 0, 1000000,
              "Open connections at most from one client address, 0 for no cap (default 256; behind a proxy "
              "every client has the proxy's address)",
              &L::maxConnectionsPerAddress),
        limit("header-timeout", 1, 3600,
              "Seconds a client has to send a request header, also the idle time of a kept-alive connection "
              "(default 10)",
              &L::headerTimeoutSeconds),
        limit("body-timeout", 1, 3600, "Seconds a client has to send a request body (default 30)",
              &L::bodyTimeoutSeconds),
        limit("write-timeout", 1, 3600,
              "Seconds a client has to take each piece of an answer before it is dropped (default 30)",
              &L::writeTimeoutSeconds),
        limit("keep-alive-requests", 1, 1000000,
              "Requests served on one connection before it is closed (default 100)", &L::keepAliveRequests),
        limit("worker-queue", 1, 1000000,
              "Requests waiting for the install database at most; further ones get 503 (default 1024)",
              &L::workQueue),
    };
}

struct Options {
    Options() { server.contentDir.clear(); } // empty: found beside the installed data
    std::string settingsFile;
    std::string host = "127.0.0.1";
    int port = -1;       // -1: the port of the config-server setting
    int uploadPort = -1; // -1: the port of the install-server setting; -2: none
    liveops::ServerConfig server;
    std::vector<Limit> limits = ::limits();
};

std::string defaultDatabase() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        base = ".";
    }
    return base + "/quiverstone-server/installs.sqlite";
}

/// A port, or "none" where `allowNone`.
std::string checkPort(const std::string& text, bool allowNone) {
    if (allowNone && text == "none") return {};
    if (qs::checkWholeNumber(text, 0, 65535).empty()) return {};
    return std::string("expected a port from 0 to 65535") + (allowNone ? " or none" : "") + ", found \"" +
           text.substr(0, 60) + "\"";
}

/// Returns the exit code if the server should stop at once (--help, --version, a bad command line).
std::optional<int> parse(int argc, char** argv, Options& o) {
    qs::CommandLine cli("quiverstone-server",
                        "The live-ops server: configuration answer, gun catalogue, content list and bundles, "
                        "ad-availability probe and install-details upload (docs/operations.md).");
    CLI::App& app = cli.app();
    std::string port, uploadPort;
    cli.addText("--settings", o.settingsFile, "The game's settings file; the ports follow its addresses")
        ->type_name("FILE");
    cli.addText("--content-dir", o.server.contentDir,
                "The content folder served (default: liveops/ of the installed data, else data/liveops)")
        ->type_name("DIR");
    cli.addText("--web-dir", o.server.webDir,
                "The game's web page to serve at /play/ (build/web/site of scripts/web-build.sh)")
        ->type_name("DIR");
    cli.addText("--db", o.server.databasePath,
                "The install records: a SQLite file, or postgresql://... for a PostgreSQL database shared by "
                "several servers")
        ->type_name("FILE|URL");
    cli.addText("--host", o.host, "The address to listen on")->type_name("ADDRESS");
    cli.addText("--port", port, "The configuration port (0: any free port)",
                [](const std::string& t) { return checkPort(t, false); })
        ->type_name("N");
    cli.addText("--upload-port", uploadPort, "The install-upload port, or none",
                [](const std::string& t) { return checkPort(t, true); })
        ->type_name("N|none");
    cli.addText("--liveops-settings", o.server.settingsFile,
                "The server's own settings: projects, probe answer, faults (default: liveops.json of the "
                "content folder)")
        ->type_name("FILE");
    std::vector<std::string> faults, failPaths;
    app.add_option("--fault", faults,
                   "Make requests of PATH slow, failing or garbled (tests): "
                   "slow:SECONDS, status:N, garbage, joined by commas")
        ->type_name("PATH=FAULT")
        ->check(CLI::Validator(
            [](std::string& text) {
                liveops::Fault fault;
                std::string error;
                return liveops::parseFault(text, fault, error) ? std::string() : error;
            },
            "PATH=FAULT"));
    app.add_option("--fail-path", failPaths, "Answer 500 for this path (tests): --fault PATH=status:500")
        ->type_name("PATH");
    // The limits, each given on the command line or in the "server" object of the server's settings file.
    o.server.http.threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<CLI::Option*> limitOptions;
    for (Limit& limit : o.limits) {
        limit.value = limit.read(o.server.http);
        limitOptions.push_back(
            cli.addWholeNumber("--" + limit.name, limit.value, limit.lo, limit.hi, limit.help));
    }
    bool quiet = false;
    app.add_flag("--quiet", quiet, "Log no line per request");
    if (auto exit = cli.parse(argc, argv)) return exit;
    if (!port.empty()) o.port = static_cast<int>(qs::readWholeNumber(port));
    if (uploadPort == "none")
        o.uploadPort = -2;
    else if (!uploadPort.empty())
        o.uploadPort = static_cast<int>(qs::readWholeNumber(uploadPort));
    for (std::size_t i = 0; i < o.limits.size(); ++i) {
        o.limits[i].given = static_cast<bool>(*limitOptions[i]);
        if (o.limits[i].given) o.limits[i].write(o.server.http, o.limits[i].value);
    }
    if (quiet) o.server.logRequests = false;
    for (const std::string& text : faults) {
        liveops::Fault fault;
        std::string error;
        liveops::parseFault(text, fault, error); // checked above
        o.server.faults.push_back(std::move(fault));
    }
    for (const std::string& path : failPaths) {
        liveops::Fault fault;
        fault.path = path;
        fault.status = 500;
        o.server.faults.push_back(std::move(fault));
    }
    return std::nullopt;
}

/// The limits of the "server" object of the server's settings file, where the command line did not give them.
/// A missing file, or one that is not JSON, leaves them (the routes report such a file); a bad value stops
/// the server. False with the reason in `outError`.
bool readFileLimits(const std::string& file, Options& o, std::string& outError) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return true;
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return true;
    auto server = doc.find("server");
    if (server == doc.end()) return true;
    if (!server->is_object()) {
        outError = file + ": /server: expected an object";
        return false;
    }
    for (const auto& [key, value] : server->items()) {
        auto it =
            std::find_if(o.limits.begin(), o.limits.end(), [&](const Limit& l) { return l.name == key; });
        if (it == o.limits.end()) {
            outError = file + ": /server/" + key.substr(0, 60) + ": unknown setting";
            return false;
        }
        const std::string text = value.dump();
        std::string why = value.is_number_unsigned()
                              ? qs::checkWholeNumber(text, it->lo, it->hi)
                              : "expected a whole number from " + std::to_string(it->lo) + " to " +
                                    std::to_string(it->hi) + ", found " + text.substr(0, 60);
        if (!why.empty()) {
            outError = file + ": /server/" + key + ": " + why;
            return false;
        }
        if (!it->given) it->write(o.server.http, value.get<std::uint64_t>());
    }
    return true;
}

/// The port of an address setting, or `fallback`.
int portOf(const qs::Settings& settings, std::string_view key, int fallback) {
    std::string host;
    int port = 0;
    return qs::splitHttpAddress(settings.getString(key), host, port) ? port : fallback;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (auto exit = parse(argc, argv, o)) return *exit;

    // The listening ports follow the addresses the game is given, so one settings file serves both.
    // Without --settings and --content-dir, the installed data (or data/ of the working folder) is used.
    const std::string appData = qs::folders::findApplicationData("");
    qs::Settings settings;
    if (!o.settingsFile.empty()) {
        // A file named on the command line must be read; only the default one may be absent.
        if (std::string error; !settings.loadFile(o.settingsFile, &error)) {
            std::fprintf(stderr, "quiverstone-server: --settings: %s\n", error.c_str());
            return 2;
        }
    } else if (!appData.empty() && std::filesystem::exists(appData + "/quiverstone.json")) {
        settings.loadFile(appData + "/quiverstone.json");
    }
    if (o.server.contentDir.empty())
        o.server.contentDir = appData.empty() ? "data/liveops" : appData + "/liveops";
    if (o.port == -1) o.port = portOf(settings, "config-server", 8765);
    if (o.uploadPort == -1) o.uploadPort = portOf(settings, "install-server", 8080);
    if (o.server.databasePath.empty()) {
        // The server's own data folder is made for it; a file given with --db goes where it is told, into a
        // folder that exists.
        o.server.databasePath = defaultDatabase();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(o.server.databasePath).parent_path(), ec);
    } else if (!liveops::isPostgresLocation(o.server.databasePath)) {
        const std::filesystem::path parent = std::filesystem::path(o.server.databasePath).parent_path();
        if (std::error_code ec; !parent.empty() && !std::filesystem::is_directory(parent, ec)) {
            std::fprintf(stderr, "quiverstone-server: --db: the folder %s does not exist\n", parent.c_str());
            return 2;
        }
    }
    if (std::string error; !readFileLimits(
            o.server.settingsFile.empty() ? o.server.contentDir + "/liveops.json" : o.server.settingsFile, o,
            error)) {
        std::fprintf(stderr, "quiverstone-server: %s\n", error.c_str());
        return 2;
    }

    // Signals are taken by sigwait below, so block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Each open connection is a file descriptor: take every one the system allows this process.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    liveops::LiveOpsServer server(o.server);
    std::string error;
    if (!server.open(error)) {
        std::fprintf(stderr, "quiverstone-server: %s\n", error.c_str());
        return 1;
    }
    std::vector<int> ports = {o.port};
    if (o.uploadPort >= 0 && (o.uploadPort != o.port || o.port == 0)) ports.push_back(o.uploadPort);
    for (int wanted : ports) {
        int bound = server.bind(o.host, wanted);
        if (bound < 0) {
            std::fprintf(stderr, "quiverstone-server: cannot listen on %s:%d\n", o.host.c_str(), wanted);
            return 1;
        }
        std::printf("listening on %s:%d\n", o.host.c_str(), bound);
        if (!o.server.webDir.empty() && wanted == o.port)
            std::printf("the game's page: http://%s:%d/play/\n", o.host.c_str(), bound);
    }
    std::fflush(stdout);
    server.start();

    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "quiverstone-server: stopping (%s)\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    server.stop();
    return 0;
}
