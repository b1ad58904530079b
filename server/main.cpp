// quiverstone-server: the live-ops server. See docs/operations.md.
//
//   quiverstone-server [--settings FILE] [--content-dir DIR] [--liveops-settings FILE] [--db FILE]
//                      [--host ADDRESS] [--port N] [--upload-port N|none] [--fault PATH=FAULT]...
//                      [--fail-path PATH]... [--max-upload-bytes N] [--quiet]
//
// Prints one line "listening on HOST:PORT" per listener on standard output, logs one line per request on
// standard error, and stops cleanly on SIGTERM or SIGINT.

#include "LiveOpsServer.h"

#include "platform/Settings.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pthread.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
    std::string settingsFile;
    std::string host = "127.0.0.1";
    int port = -1;       // -1: the port of the config-server setting
    int uploadPort = -1; // -1: the port of the install-server setting; -2: none
    liveops::ServerConfig server;
};

void usage() {
    std::fprintf(
        stderr,
        "usage: quiverstone-server [--settings FILE] [--content-dir DIR] [--liveops-settings FILE]\n"
        "                          [--db FILE] [--host ADDRESS] [--port N] [--upload-port N|none]\n"
        "                          [--fault PATH=slow:SECONDS,status:N,garbage]... [--fail-path PATH]...\n"
        "                          [--max-upload-bytes N] [--quiet]\n");
}

bool parsePort(const char* text, int& out) {
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (!*text || *end || n < 0 || n > 65535) return false;
    out = static_cast<int>(n);
    return true;
}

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

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quiverstone-server: %s needs a value\n", argv[i]);
                return nullptr;
            }
            return argv[++i];
        };
        const char* v = nullptr;
        if (a == "--quiet") {
            o.server.logRequests = false;
            continue;
        }
        if (a == "--help" || a == "-h") {
            usage();
            std::exit(0);
        }
        if (!(v = value())) return false;
        if (a == "--settings") {
            o.settingsFile = v;
        } else if (a == "--content-dir") {
            o.server.contentDir = v;
        } else if (a == "--db") {
            o.server.databasePath = v;
        } else if (a == "--host") {
            o.host = v;
        } else if (a == "--port") {
            if (!parsePort(v, o.port))
                return std::fprintf(stderr, "quiverstone-server: bad port %s\n", v), false;
        } else if (a == "--upload-port") {
            if (std::string_view(v) == "none") {
                o.uploadPort = -2;
            } else if (!parsePort(v, o.uploadPort)) {
                return std::fprintf(stderr, "quiverstone-server: bad port %s\n", v), false;
            }
        } else if (a == "--liveops-settings") {
            o.server.settingsFile = v;
        } else if (a == "--fault") {
            liveops::Fault fault;
            std::string error;
            if (!liveops::parseFault(v, fault, error))
                return std::fprintf(stderr, "quiverstone-server: --fault: %s\n", error.c_str()), false;
            o.server.faults.push_back(std::move(fault));
        } else if (a == "--fail-path") {
            liveops::Fault fault;
            fault.path = v;
            fault.status = 500;
            o.server.faults.push_back(std::move(fault));
        } else if (a == "--max-upload-bytes") {
            char* end = nullptr;
            unsigned long long n = std::strtoull(v, &end, 10);
            if (!*v || *end || n == 0)
                return std::fprintf(stderr, "quiverstone-server: bad size %s\n", v), false;
            o.server.maxUploadBytes = static_cast<std::size_t>(n);
        } else {
            std::fprintf(stderr, "quiverstone-server: unknown option %s\n", argv[i]);
            usage();
            return false;
        }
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
    if (!parse(argc, argv, o)) return 2;

    // The listening ports follow the addresses the game is given, so one settings file serves both.
    qs::Settings settings;
    if (!o.settingsFile.empty()) {
        settings.loadFile(o.settingsFile);
    } else if (std::filesystem::exists("data/quiverstone.json")) {
        settings.loadFile("data/quiverstone.json");
    }
    if (o.port == -1) o.port = portOf(settings, "config-server", 8765);
    if (o.uploadPort == -1) o.uploadPort = portOf(settings, "install-server", 8080);
    if (o.server.databasePath.empty()) o.server.databasePath = defaultDatabase();

    // Signals are taken by sigwait below, so block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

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
    }
    std::fflush(stdout);
    server.start();

    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "quiverstone-server: stopping (%s)\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    server.stop();
    return 0;
}
