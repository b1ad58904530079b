#pragma once
// Where the benchmarks find their data: the game's data folder where the game itself finds it, and files of
// the source tree. A benchmark whose data is missing stops with a message and a failed exit: a mission
// without its navigation mesh or its animation controllers still runs, and would measure a cheaper frame
// than the game's.

#include "core/Log.h"
#include "platform/Folders.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef QS_SOURCE_DIR
#error "benchmarks are built with QS_SOURCE_DIR (see qs_bench)"
#endif

namespace qs::bench {

/// Ends the run: `why` on standard error, exit status 1.
[[noreturn]] inline void fail(const std::string& why) {
    std::fprintf(stderr, "benchmark data: %s\n", why.c_str());
    std::exit(1);
}

/// The game's data folder, found as the game finds it (beside the installed program, `./data`, then the
/// source tree this benchmark was built from), and made the application data folder. Ends the run when none
/// is there.
inline const std::string& gameData() {
    static const std::string dir = [] {
        std::string found = folders::findApplicationData(QS_SOURCE_DIR "/data");
        if (found.empty())
            fail("no game data folder (looked beside the program, in ./data and in " QS_SOURCE_DIR "/data)");
        folders::setApplicationDataPath(found);
        return found;
    }();
    return dir;
}

/// A file or folder of the source tree (`relative` to its root); ends the run when it is missing.
inline std::string sourcePath(const std::string& relative) {
    const std::string path = std::string(QS_SOURCE_DIR) + "/" + relative;
    if (!folders::fileExists(path) && !folders::directoryExists(path)) fail(path + " is missing");
    return path;
}

/// Watches the log while it lives: `check` ends the run when an error was logged since it was made (a
/// navigation mesh, a model or an animation controller that did not load).
class NoErrorsLogged {
public:
    explicit NoErrorsLogged(std::string what) : what_(std::move(what)) {}
    void check() const {
        std::string errors;
        for (const LogLine& line : log_.lines())
            if (line.level == LogLevel::Error) errors += "\n  " + line.text;
        if (!errors.empty()) fail(what_ + " logged errors:" + errors);
    }

private:
    LogCapture log_;
    std::string what_;
};

} // namespace qs::bench
