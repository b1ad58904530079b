#pragma once
// The peer program (NrbfPeer.cs) under Mono's BinaryFormatter, compiled once per test binary: it writes and
// dumps save files as .NET would. Mono is part of the test environment: without it the peer reports why, and
// the tests that need it fail rather than skip.

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdlib.h>
#include <string>

namespace peer {

struct Output {
    int status = -1;
    std::string text;
};

/// Runs a shell command, standard error folded into the output.
inline Output run(const std::string& command) {
    Output out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.text.append(buffer.data(), n);
    out.status = ::pclose(pipe);
    return out;
}

inline std::string shellQuoted(const std::string& s) {
    return "'" + s + "'";
}

class MonoPeer {
public:
    /// The compiled program, or empty with `why()` saying what went wrong.
    static const MonoPeer& shared() {
        static const MonoPeer made;
        return made;
    }
    bool ready() const { return !exe_.empty(); }
    const std::string& why() const { return why_; }
    /// `mono NrbfPeer.exe ARGS`.
    Output operator()(const std::string& args) const { return run("mono " + shellQuoted(exe_) + " " + args); }

    ~MonoPeer() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

private:
    MonoPeer() {
        if (run("command -v mcs && command -v mono").status != 0) {
            why_ = "mcs and mono are needed (packages mono-mcs, mono-runtime)";
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "qs-nrbf-peer-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            why_ = "cannot make a temporary folder";
            return;
        }
        folder_ = tmpl;
        std::string exe = folder_ + "/NrbfPeer.exe";
        Output built = run("mcs -nologo -out:" + shellQuoted(exe) + " " +
                           shellQuoted(std::string(QS_SOURCE_DIR) + "/tests/game/state/peer/NrbfPeer.cs"));
        if (built.status == 0)
            exe_ = exe;
        else
            why_ = built.text;
    }
    std::string folder_;
    std::string exe_;
    std::string why_;
};

/// "name=value" lines → map.
inline std::map<std::string, std::string> fields(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

} // namespace peer
