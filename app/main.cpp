// quiverstone: the game. For now it runs the headless frame loop of the empty first scene.

#include "core/AppLoop.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Runtime.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Options {
    std::uint64_t frames = 600;
    std::uint64_t seed = 0;
    bool hasSeed = false;
};

bool parse(int argc, char** argv, Options& out) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](const char* flag) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quiverstone: %s needs a value\n", flag);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--frames") {
            const char* v = value("--frames");
            if (!v) return false;
            out.frames = std::strtoull(v, nullptr, 10);
        } else if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return false;
            out.seed = std::strtoull(v, nullptr, 10);
            out.hasSeed = true;
        } else if (a == "--headless") {
        } else if (a == "--app-data-dir" || a == "--data-dir") {
            if (!value(argv[i])) return false;
        } else {
            std::fprintf(stderr, "quiverstone: unknown option %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;
    if (options.hasSeed) qs::random::seed(options.seed);

    qs::Runtime runtime;
    runtime.defineScene("termandcondition", [](qs::Runtime&) { return true; });
    runtime.loadSceneNow("termandcondition");
    qs::log::info("quiverstone: no window yet; running the empty first scene headless for " +
                  std::to_string(options.frames) + " frames");
    std::uint64_t frames = qs::runFixedSteps(runtime, 1.0f / 60.0f, {options.frames, 0});
    qs::log::info("quiverstone: ran " + std::to_string(frames) + " frames, game time " +
                  std::to_string(runtime.time().time) + " s");
    return 0;
}
