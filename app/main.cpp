// quiverstone: the game. In a window when a display is there; otherwise (or with --headless) the same game
// headless: the autoplay bot plays a mission, or a scenario script runs (--script, docs/scenarios.md).

#include "setup/Autoplay.h"
#include "setup/GameSetup.h"

#include "core/AppLoop.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "platform/Application.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "render/Client.h"
#include "render/Display.h"
#include "render/InputState.h"
#include "scenario/Scenario.h"
#include "ui/Button.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
    bool headless = false;
    std::optional<std::uint64_t> frames;
    std::optional<std::uint64_t> seed;
    std::string script;
    std::string screenshot;
    int level = 1;
    bool idle = false;
    /// Client: the scene to open after the first one, the local clock, buttons clicked in its first frame.
    std::string scene;
    std::optional<std::pair<int, int>> clock;
    std::vector<std::string> presses;
    /// Client: zoom steps taken after the presses, one a frame (screenshots through the scope).
    std::uint64_t zoom = 0;
};

bool wholeNumber(const std::string& text, std::uint64_t& out) {
    char* end = nullptr;
    if (text.empty() || text[0] == '-') return false;
    out = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0';
}

/// The options that are not settings (those were taken by the settings already).
bool parse(const std::vector<std::string>& args, Options& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") {
            out.headless = true;
            continue;
        }
        if (a == "--idle") { // the first scene's frame loop only, no bot
            out.idle = true;
            continue;
        }
        bool known = a == "--frames" || a == "--seed" || a == "--script" || a == "--screenshot" ||
                     a == "--level" || a == "--scene" || a == "--clock" || a == "--press" || a == "--zoom";
        if (!known) {
            std::fprintf(stderr, "quiverstone: unknown option %s\n", a.c_str());
            return false;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "quiverstone: %s needs a value\n", a.c_str());
            return false;
        }
        const std::string& v = args[++i];
        if (a == "--frames" || a == "--seed" || a == "--level" || a == "--zoom") {
            std::uint64_t n = 0;
            if (!wholeNumber(v, n) || (a == "--level" && (n < 1 || n > 30))) {
                std::fprintf(stderr, "quiverstone: %s needs a whole number%s, not '%s'\n", a.c_str(),
                             a == "--level" ? " from 1 to 30" : "", v.c_str());
                return false;
            }
            if (a == "--frames")
                out.frames = n;
            else if (a == "--seed")
                out.seed = n;
            else if (a == "--zoom")
                out.zoom = std::min<std::uint64_t>(n, 8);
            else
                out.level = static_cast<int>(n);
        } else if (a == "--script") {
            out.script = v;
        } else if (a == "--scene") {
            out.scene = v;
        } else if (a == "--press") {
            out.presses.push_back(v);
        } else if (a == "--clock") {
            int h = -1, m = -1;
            char tail = 0;
            if (std::sscanf(v.c_str(), "%d:%d%c", &h, &m, &tail) != 2 || h < 0 || h > 23 || m < 0 || m > 59) {
                std::fprintf(stderr, "quiverstone: --clock needs HH:MM, not '%s'\n", v.c_str());
                return false;
            }
            out.clock = std::make_pair(h, m);
        } else {
            out.screenshot = v;
        }
    }
    return true;
}

/// The installed data folder: the one set, else ./data, else the source tree's data/ of this build.
std::string applicationData() {
    const std::string& set = qs::Settings::global().getString("app-data-dir");
    if (!set.empty()) return set;
    if (qs::folders::directoryExists("data/scenes")) return "data";
    return QS_DEFAULT_DATA_DIR;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> rest;
    if (!qs::Settings::global().loadFromCommandLine(argc, argv, rest)) return 2;
    Options options;
    if (!parse(rest, options)) return 2;
    if (options.seed) qs::random::seed(*options.seed);
    const std::string appData = applicationData();
    qs::folders::setApplicationDataPath(appData);

    game::registerTypes();
    game::registerScenarioCommands();
    qs::Runtime runtime;
    game::Session session(runtime, qs::Settings::global());
    game::registerScenes(runtime, appData);

    if (!options.script.empty()) {
        qs::application::setHeadless(true);
        qs::ScenarioOptions run;
        run.runtime = &runtime;
        run.setNetwork = [](bool online) {
            qs::net::setReachabilityOverride(online ? qs::net::Reachability::LocalNetwork
                                                    : qs::net::Reachability::NotReachable);
        };
        qs::ScenarioResult result = qs::runScenarioFile(options.script, run);
        if (!result.ok) {
            std::fprintf(stderr, "scenario failed: %s\n", result.message.c_str());
            return 1;
        }
        std::printf("scenario passed: %s%s%s\n", options.script.c_str(), result.message.empty() ? "" : ": ",
                    result.message.c_str());
        return 0;
    }

    if (options.clock) {
        runtime.localClock().hour = options.clock->first;
        runtime.localClock().minute = options.clock->second;
    }
    if (!options.headless && qs::render::displayAvailable()) {
        runtime.loadSceneNow("termandcondition");
        // Until the menus lead there, the window opens on the mission of --level (1 unless given).
        if (options.scene.empty()) {
            game::chooseLevel(runtime, options.level);
            options.scene = "MyScene";
        }
        if (!runtime.loadSceneNow(options.scene)) return 1;
        for (const std::string& path : options.presses) {
            runtime.post([&runtime, path] {
                qs::GameObject* obj = runtime.findByPath(path);
                auto* button = obj ? obj->getComponent<qs::Button>() : nullptr;
                if (!button || !button->click()) qs::log::error("quiverstone: cannot press " + path);
            });
        }
        // One zoom step a frame: a tap lasts the frame it is made in.
        std::function<void(std::uint64_t)> zoom = [&runtime, &zoom](std::uint64_t left) {
            if (left == 0) return;
            qs::gameInput().tap(qs::actions::kZoom);
            runtime.post([&zoom, left] { zoom(left - 1); });
        };
        if (options.zoom) runtime.post([&zoom, n = options.zoom] { zoom(n); });
        qs::render::ClientOptions client;
        client.appDataDir = appData;
        client.frames = options.frames.value_or(0);
        client.screenshotPath = options.screenshot;
        client.fixedStep = !client.screenshotPath.empty();
        return qs::render::runClient(runtime, client);
    }

    qs::application::setHeadless(true);
    if (!options.headless) qs::log::info("quiverstone: no display; playing headless with the autoplay bot");
    if (options.idle || options.frames) {
        runtime.loadSceneNow("termandcondition");
        const std::uint64_t frames = options.frames.value_or(600);
        qs::log::info("quiverstone: running the first scene headless for " + std::to_string(frames) +
                      " frames");
        std::uint64_t ran = qs::runFixedSteps(runtime, 1.0f / 60.0f, {frames, 0});
        qs::log::info("quiverstone: ran " + std::to_string(ran) + " frames, game time " +
                      std::to_string(runtime.time().time) + " s");
        return 0;
    }
    game::AutoplayResult result = game::autoplay(runtime, options.level);
    return result.finished ? 0 : 1;
}
