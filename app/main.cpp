// quiverstone: the game. Headless for now: it runs the first scene's frame loop, or a scenario script with
// --script (docs/scenarios.md).

#include "core/AppLoop.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Runtime.h"
#include "data/Prefabs.h"
#include "data/SceneRegistry.h"
#include "net/Reachability.h"
#include "platform/Folders.h"
#include "scenario/Scenario.h"
#include "ui/UiTypes.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Options {
    std::uint64_t frames = 600;
    std::optional<std::uint64_t> seed;
    std::string script;
    std::string dataDir;
    std::string appDataDir;
    std::optional<bool> online;
};

bool wholeNumber(const char* text, std::uint64_t& out) {
    char* end = nullptr;
    if (!*text || *text == '-') return false;
    out = std::strtoull(text, &end, 10);
    return *end == '\0';
}

bool parse(int argc, char** argv, Options& out) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quiverstone: %s needs a value\n", argv[i]);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--headless") continue;
        bool known = a == "--frames" || a == "--seed" || a == "--script" || a == "--data-dir" ||
                     a == "--app-data-dir" || a == "--network";
        if (!known) {
            std::fprintf(stderr, "quiverstone: unknown option %s\n", argv[i]);
            return false;
        }
        const char* v = value();
        if (!v) return false;
        if (a == "--frames" || a == "--seed") {
            std::uint64_t n = 0;
            if (!wholeNumber(v, n)) {
                std::fprintf(stderr, "quiverstone: %s needs a whole number, not '%s'\n", argv[i - 1], v);
                return false;
            }
            if (a == "--frames")
                out.frames = n;
            else
                out.seed = n;
        } else if (a == "--script") {
            out.script = v;
        } else if (a == "--data-dir") {
            out.dataDir = v;
        } else if (a == "--app-data-dir") {
            out.appDataDir = v;
        } else { // --network
            if (std::string_view(v) != "online" && std::string_view(v) != "offline") {
                std::fprintf(stderr, "quiverstone: --network takes online or offline, not '%s'\n", v);
                return false;
            }
            out.online = std::string_view(v) == "online";
        }
    }
    return true;
}

// The installed data folder: the one given, else ./data, else the source tree's data/ of this build.
std::string applicationData(const Options& options) {
    if (!options.appDataDir.empty()) return options.appDataDir;
    if (qs::folders::directoryExists("data/scenes")) return "data";
    return QS_DEFAULT_DATA_DIR;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;
    if (options.seed) qs::random::seed(*options.seed);
    if (!options.dataDir.empty()) qs::folders::setPersistentDataPath(options.dataDir);
    std::string appData = applicationData(options);
    qs::folders::setApplicationDataPath(appData);
    qs::data::Prefabs::shared().setFolder(appData + "/prefabs");
    // Fixed by --network, else the platform's answer; scenarios switch it with `network`.
    auto setNetwork = [](bool online) {
        qs::net::setReachabilityOverride(online ? qs::net::Reachability::LocalNetwork
                                                : qs::net::Reachability::NotReachable);
    };
    if (options.online) setNetwork(*options.online);

    qs::ui::registerTypes();
    qs::Runtime runtime;
    qs::data::registerScenes(runtime, appData + "/scenes");
    if (!runtime.hasScene("termandcondition"))
        runtime.defineScene("termandcondition", [](qs::Runtime&) { return true; });

    if (!options.script.empty()) {
        qs::ScenarioOptions run;
        run.runtime = &runtime;
        run.setNetwork = setNetwork;
        qs::ScenarioResult result = qs::runScenarioFile(options.script, run);
        if (!result.ok) {
            std::fprintf(stderr, "scenario failed: %s\n", result.message.c_str());
            return 1;
        }
        std::printf("scenario passed: %s%s%s\n", options.script.c_str(), result.message.empty() ? "" : ": ",
                    result.message.c_str());
        return 0;
    }

    runtime.loadSceneNow("termandcondition");
    qs::log::info("quiverstone: no window yet; running the first scene headless for " +
                  std::to_string(options.frames) + " frames");
    std::uint64_t frames = qs::runFixedSteps(runtime, 1.0f / 60.0f, {options.frames, 0});
    qs::log::info("quiverstone: ran " + std::to_string(frames) + " frames, game time " +
                  std::to_string(runtime.time().time) + " s");
    return 0;
}
