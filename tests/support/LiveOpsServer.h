#pragma once
// Starts the built quiverstone-server as a real process on an ephemeral loopback port for one test (or one
// suite), and stops it at the end.
//
//     qs::test::LiveOpsServer server({.contentDir = content.path()});
//     ASSERT_TRUE(server.running()) << server.error();
//     auto request = http.get(server.url("/game/creature.json"));
//
// Link the test with `qs_test_support`, which also builds the server first.

#include "support/TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace qs::test {

struct LiveOpsServerOptions {
    /// The content folder; empty: the shipped data/liveops.
    std::string contentDir;
    /// The install database (a SQLite file or a PostgreSQL address); empty: a file in a temporary folder of
    /// the server's own.
    std::string databasePath;
    /// Also listen on a second ephemeral port (as the install-details server).
    bool uploadPort = false;
    /// Where the server's request log goes; empty: the test's standard error.
    std::string logFile;
    /// Further options (`--fail-path /broken`, `--max-upload-bytes 1024`).
    std::vector<std::string> extraArgs;
};

/// The path of the built server.
inline std::string liveOpsServerBinary() {
    return QS_LIVEOPS_SERVER_BIN;
}

class LiveOpsServer {
public:
    explicit LiveOpsServer(LiveOpsServerOptions options = {}) : options_(std::move(options)) { start(); }
    ~LiveOpsServer() { stop(); }
    LiveOpsServer(const LiveOpsServer&) = delete;
    LiveOpsServer& operator=(const LiveOpsServer&) = delete;

    bool running() const { return pid_ > 0 && port_ > 0; }
    /// Why it did not start.
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    /// The second port (with `uploadPort`), else the first.
    int uploadPort() const { return uploadPort_ > 0 ? uploadPort_ : port_; }
    /// "http://127.0.0.1:PORT" followed by `path`.
    std::string url(std::string_view path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    std::string uploadUrl(std::string_view path = "") const {
        return "http://127.0.0.1:" + std::to_string(uploadPort()) + std::string(path);
    }
    const std::string& databasePath() const { return databasePath_; }

    /// Sends SIGTERM and waits for the process (SIGKILL after 10 s). Its exit status, or -1 if it did not
    /// exit by itself.
    int stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 1000; ++i) {
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return -1;
    }

    /// Kills the process at once (SIGKILL), as a crash or an operator's kill -9 would, and waits for it.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    void start() {
        databasePath_ = options_.databasePath;
        if (databasePath_.empty()) {
            ownFolder_ = std::make_unique<TempFolder>();
            databasePath_ = ownFolder_->file("installs.sqlite");
        }
        std::string content =
            options_.contentDir.empty() ? std::string(QS_SOURCE_DIR) + "/data/liveops" : options_.contentDir;
        std::vector<std::string> args = {liveOpsServerBinary(),
                                         "--content-dir",
                                         content,
                                         "--db",
                                         databasePath_,
                                         "--host",
                                         "127.0.0.1",
                                         "--port",
                                         "0",
                                         "--upload-port",
                                         options_.uploadPort ? "0" : "none"};
        args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int out[2];
        if (::pipe(out) != 0) {
            error_ = "cannot make a pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        if (!options_.logFile.empty())
            posix_spawn_file_actions_addopen(&actions, 2, options_.logFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (err != 0) {
            pid_ = 0;
            ::close(out[0]);
            error_ = "cannot start " + args[0];
            return;
        }
        int wanted = options_.uploadPort ? 2 : 1;
        std::vector<int> ports = readPorts(out[0], wanted);
        ::close(out[0]);
        if (static_cast<int>(ports.size()) < wanted) {
            error_ = "the server did not say where it listens";
            stop();
            return;
        }
        port_ = ports[0];
        if (wanted > 1) uploadPort_ = ports[1];
    }

    /// Reads "listening on HOST:PORT" lines from the server's standard output, for at most 20 s.
    static std::vector<int> readPorts(int fd, int wanted) {
        std::vector<int> ports;
        std::string buffer;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (static_cast<int>(ports.size()) < wanted && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char chunk[256];
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0) break; // the server exited
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t eol;
            while ((eol = buffer.find('\n')) != std::string::npos) {
                std::string line = buffer.substr(0, eol);
                buffer.erase(0, eol + 1);
                constexpr std::string_view prefix = "listening on ";
                std::size_t colon = line.rfind(':');
                if (line.rfind(prefix, 0) == 0 && colon != std::string::npos)
                    ports.push_back(std::atoi(line.c_str() + colon + 1));
            }
        }
        return ports;
    }

    LiveOpsServerOptions options_;
    std::unique_ptr<TempFolder> ownFolder_;
    std::string databasePath_;
    std::string error_;
    pid_t pid_ = 0;
    int port_ = 0;
    int uploadPort_ = 0;
};

} // namespace qs::test
