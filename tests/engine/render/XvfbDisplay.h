#pragma once
// A virtual X display for the client's tests: starts `Xvfb` on a free display number (chosen by Xvfb
// itself through -displayfd) and points DISPLAY at it, so the tests run the same on a desktop and on a CI
// machine without a screen. Mesa's software renderer draws into it.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qs::test {

class XvfbDisplay {
public:
    /// Starts Xvfb with a screen of `width` × `height`; `ok()` tells whether it came up.
    XvfbDisplay(int width = 1280, int height = 720) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            // Xvfb's chatter goes nowhere (or, if /dev/null cannot be opened, to the test's output).
            [[maybe_unused]] FILE* quiet = std::freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // Xvfb writes the display number once it accepts connections.
        char buf[32] = {};
        ssize_t n = 0, got = 0;
        while (got < static_cast<ssize_t>(sizeof buf) - 1 &&
               (n = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0) {
            got += n;
            if (buf[got - 1] == '\n') break;
        }
        close(fds[0]);
        if (got <= 0) return;
        display_ = ":" + std::string(buf, static_cast<std::size_t>(buf[got - 1] == '\n' ? got - 1 : got));
        const char* old = std::getenv("DISPLAY");
        if (old) oldDisplay_ = old, hadDisplay_ = true;
        setenv("DISPLAY", display_.c_str(), 1);
    }
    ~XvfbDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (hadDisplay_)
            setenv("DISPLAY", oldDisplay_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string oldDisplay_;
    bool hadDisplay_ = false;
};

/// The display of the whole test program, once `ProgramDisplay` has started it (null before).
inline XvfbDisplay*& programDisplay() {
    static XvfbDisplay* display = nullptr;
    return display;
}

/// Starts one display before the program's first test and stops it after its last:
/// `::testing::AddGlobalTestEnvironment(new ProgramDisplay(1280, 720))`.
class ProgramDisplay : public ::testing::Environment {
public:
    ProgramDisplay(int width, int height) : width_(width), height_(height) {}
    void SetUp() override { programDisplay() = new XvfbDisplay(width_, height_); }
    void TearDown() override {
        delete programDisplay();
        programDisplay() = nullptr;
    }

private:
    int width_, height_;
};

} // namespace qs::test
