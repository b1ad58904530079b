#pragma once
// A throw-away PostgreSQL server for one test: initdb in a temporary folder, started on a free port with its
// unix socket in that folder (no TCP listener), stopped and removed at the end. Run as root, it runs as the
// `postgres` user that Debian's package makes (PostgreSQL refuses to run as root).
//
//     qs::test::TempPostgres db;
//     if (!db.running()) GTEST_SKIP() << db.error();
//     store = liveops::openInstallStore(db.url(), error);

#include "support/RawHttp.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace qs::test {

class TempPostgres {
public:
    /// Without `durable`, PostgreSQL runs with fsync off (a test's data need not survive a power cut); with
    /// it, with PostgreSQL's own defaults, as a server's database runs (for benchmarks).
    explicit TempPostgres(bool durable = false) : durable_(durable) { start(); }
    ~TempPostgres() {
        if (started_) run(bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop >/dev/null 2>&1");
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    TempPostgres(const TempPostgres&) = delete;
    TempPostgres& operator=(const TempPostgres&) = delete;

    bool running() const { return started_; }
    /// Why it is not running (PostgreSQL is not installed, initdb failed...).
    const std::string& error() const { return error_; }
    /// The connection address for libpq and `quiverstone-server --db`.
    std::string url() const {
        return "postgresql://postgres@/postgres?host=" + dir_ + "&port=" + std::to_string(port_);
    }

private:
    void start() {
        bin_ = newestBin();
        if (bin_.empty()) {
            error_ = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb): the PostgreSQL "
                     "cases skip";
            return;
        }
        if (::geteuid() == 0) {
            passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                error_ = "running as root and there is no postgres user to run PostgreSQL as";
                return;
            }
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
            asUser_ = "runuser -u postgres -- ";
        }
        std::string pattern = "/tmp/qs-pg-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) {
            error_ = "cannot make a temporary folder";
            return;
        }
        dir_ = name.data();
        if (!asUser_.empty() && ::chown(dir_.c_str(), uid_, gid_) != 0) {
            error_ = "cannot give " + dir_ + " to the postgres user";
            return;
        }
        if (run(bin_ + "/initdb -D " + dir_ + "/data -U postgres -A trust -E UTF8 --no-locale --no-sync >" +
                dir_ + "/initdb.log 2>&1") != 0) {
            error_ = "initdb failed: " + read(dir_ + "/initdb.log");
            return;
        }
        // A port that was free a moment ago; a clash makes pg_ctl fail, and the next try takes another.
        for (int attempt = 0; attempt < 3 && !started_; ++attempt) {
            port_ = closedPort(); // free now; the server takes it
            started_ =
                run(bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -w -t 60 -o \"-k " +
                    dir_ + " -p " + std::to_string(port_) + " -c listen_addresses=''" +
                    (durable_ ? "" : " -c fsync=off") + "\" start >/dev/null 2>&1") == 0;
        }
        if (!started_) error_ = "PostgreSQL did not start: " + read(dir_ + "/server.log");
    }

    int run(const std::string& command) const {
        int status = std::system((asUser_ + command).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string newestBin() {
        std::string best;
        int bestVersion = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            std::string bin = entry.path().string() + "/bin";
            int version = std::atoi(entry.path().filename().c_str());
            if (version > bestVersion && std::filesystem::exists(bin + "/initdb") &&
                std::filesystem::exists(bin + "/pg_ctl")) {
                best = bin;
                bestVersion = version;
            }
        }
        return best;
    }

    static std::string read(const std::string& file) {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    }

    std::string bin_, dir_, asUser_, error_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    int port_ = 0;
    bool started_ = false;
    bool durable_ = false;
};

} // namespace qs::test
