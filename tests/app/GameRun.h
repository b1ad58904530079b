#pragma once
// Runs a program of this build with a shell command line and collects what it prints.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct GameRun {
    int code = -1;
    std::string output; // standard output and standard error together
};

inline GameRun runGame(const std::string& args, const std::string& program = QS_APP) {
    std::string cmd = program + " " + args + " 2>&1";
    GameRun r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        r.output.append(buf.data(), n);
    int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace
