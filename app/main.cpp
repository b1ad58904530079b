// quiverstone: the game. In a window, on the first screen, when a display is there; otherwise (or with
// --headless) the same game headless: the autoplay bot walks the screens from the first one through a mission
// and back to the main menu, or a scenario script runs (--script, docs/scenarios.md).

#include "setup/Autoplay.h"
#include "setup/GameSetup.h"
#include "setup/MenuWalk.h"
#include "setup/MissionReplay.h"

#include "menus/PlayerSettings.h"

#include "ClientLoop.h"
#include "ads/AdDisplay.h"
#include "core/AppLoop.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Runtime.h"
#include "net/Reachability.h"
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "render/Client.h"
#include "render/Display.h"
#include "render/InputState.h"
#include "render/Screenshot.h"
#include "replay/ReplayFile.h"
#include "scenario/Scenario.h"
#include "ui/Button.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

struct Options {
    bool headless = false;
    std::optional<std::uint64_t> frames;
    std::optional<std::uint64_t> seed;
    std::string script;
    std::string screenshot;
    int level = 1;
    bool allLevels = false; ///< --level all: the bot plays the thirty missions in order
    bool idle = false;
    /// The bot's profile (perfect or human) and, with --survey, the runs per level of the difficulty table.
    std::string bot = "perfect";
    std::uint64_t survey = 0;
    /// Client: the scene to open after the first one, the local clock, buttons clicked in its first frame.
    std::string scene;
    std::optional<std::pair<int, int>> clock;
    std::vector<std::string> presses;
    /// Client: zoom steps taken after the presses, one a frame (screenshots through the scope).
    std::uint64_t zoom = 0;
    /// A recorded mission to play again (docs/replays.md), and whether a mismatch fails the run.
    std::string replay;
    bool check = false;
};

std::string checkLevel(const std::string& text) {
    if (text == "all" || qs::checkWholeNumber(text, 1, 30).empty()) return {};
    return "expected a whole number from 1 to 30 or all, found \"" + text + "\"";
}

std::string checkClock(const std::string& text) {
    int h = -1, m = -1;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d:%d%c", &h, &m, &tail) != 2 || h < 0 || h > 23 || m < 0 || m > 59)
        return "expected HH:MM, found \"" + text + "\"";
    return {};
}

/// The game's own options, beside the settings (docs/settings.md). Returns the exit code if the program
/// should stop at once (after --help, --version or a bad command line).
std::optional<int> parse(int argc, char** argv, Options& out) {
    qs::CommandLine cli(
        "quiverstone",
        "Quiverstone, a sniper-mission game. Opens the game's window; without a display (or with "
        "--headless) the autoplay bot plays a mission headless, or --script runs a scenario.");
    CLI::App& app = cli.app();
    app.add_flag("--headless", out.headless, "Run without a window, even when a display is there");
    app.add_flag("--idle", out.idle, "Headless: run the first scene's frame loop only, without the bot");
    std::uint64_t frames = 0, seed = 0;
    std::string level = "1", clock;
    auto* framesOption = cli.addWholeNumber(
        "--frames", frames, 1, 1000000000,
        "Run this many frames, then stop (headless: of the first scene; in the window: then exit)");
    auto* seedOption =
        cli.addWholeNumber("--seed", seed, 0, UINT64_MAX, "Seed of the random draws (repeatable runs)");
    cli.addText("--script", out.script, "Run a scenario script headless (docs/scenarios.md)")
        ->type_name("FILE");
    cli.addText("--replay", out.replay, "Play a recorded mission (.qsreplay) again and compare it")
        ->type_name("FILE");
    app.add_flag("--check", out.check, "With --replay: exit non-zero when the playback differs");
    cli.addText("--screenshot", out.screenshot,
                "Window: save a PNG of the last frame to this file (with --script: the scenario plays in the "
                "window)")
        ->type_name("FILE");
    cli.addText(
           "--level", level,
           "The mission the bot picks: 1 to 30 (the highest open one below it while it is locked), or all "
           "(the thirty in order); in the window, the mission of --scene MyScene",
           checkLevel)
        ->type_name("N|all");
    cli.addText("--scene", out.scene, "Window: the scene to open after the first one")->type_name("NAME");
    cli.addText("--clock", clock, "The local time of day (sky and light of the mission)", checkClock)
        ->type_name("HH:MM");
    app.add_option("--press", out.presses, "Window: click the button at this object path in the first frame")
        ->type_name("PATH");
    cli.addWholeNumber("--zoom", out.zoom, 0, 8, "Window: zoom the rifle this many steps after the presses");
    app.add_option("--bot", out.bot, "Headless: how the bot plays, perfect (the default) or human")
        ->check(CLI::IsMember({"perfect", "human"}));
    cli.addWholeNumber(
        "--survey", out.survey, 1, 1000,
        "Headless: play every level this many times with the bot and print the difficulty table "
        "(docs/mission.md)");
    cli.addSettings(qs::Settings::global());
    if (auto exit = cli.parse(argc, argv)) return exit;
    if (*framesOption) out.frames = frames;
    if (*seedOption) out.seed = seed;
    if (level == "all")
        out.allLevels = true;
    else
        out.level = static_cast<int>(qs::readWholeNumber(level));
    if (!clock.empty()) {
        int h = 0, m = 0;
        std::sscanf(clock.c_str(), "%d:%d", &h, &m);
        out.clock = std::make_pair(h, m);
    }
    return std::nullopt;
}

/// Plays a recorded mission on a scratch data folder (the player's own progress is never touched), in the
/// window when there is one and --headless is not given; prints the outcome, or the first frame and object
/// that differ.
int playReplay(qs::Runtime& runtime, const Options& options) {
    qs::replay::Replay replay;
    std::string why;
    if (!qs::replay::readFile(options.replay, replay, why)) {
        std::fprintf(stderr, "replay: %s\n", why.c_str());
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path(ec) / ("quiverstone-replay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch, ec);
    qs::folders::setPersistentDataPath(scratch.string());
    game::ReplayRun run;
    {
        game::MissionPlayback playback(runtime, replay);
        bool started = false;
        if (!options.headless && qs::render::displayAvailable()) {
            qs::render::ClientOptions client;
            client.appDataDir = qs::folders::applicationDataPath();
            client.width = qs::windowRequest().width;
            client.height = qs::windowRequest().height;
            client.frames = options.frames.value_or(0);
            client.screenshotPath = options.screenshot;
            // The scene loads in the window's first frame, so that the window sees it built.
            client.drive = [&] {
                if (started) return playback.step();
                started = true;
                return playback.begin(why);
            };
            app::runClient(runtime, client);
        } else {
            qs::application::setHeadless(true);
            started = true;
            if (playback.begin(why))
                while (playback.step()) {
                }
        }
        run = playback.result();
        if (!why.empty()) run.message = why;
    }
    std::filesystem::remove_all(scratch, ec);
    std::string outcome;
    for (const auto& [k, v] : run.outcome)
        outcome += (outcome.empty() ? "" : ", ") + k + " " + v;
    std::printf("replay: %zu frames, %zu checkpoints compared; %s\n", run.frames, run.checkpoints,
                outcome.c_str());
    if (run.matched) {
        std::printf("replay: matches the recording\n");
        return 0;
    }
    std::fprintf(stderr, "replay: differs from the recording: %s\n", run.message.c_str());
    return options.check ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    qs::folders::setApplicationDataPath(qs::folders::findApplicationData(QS_DEFAULT_DATA_DIR));
    Options options;
    if (auto exit = parse(argc, argv, options)) return *exit;
    if (options.seed) qs::random::seed(*options.seed);
    const std::string appData = qs::folders::applicationDataPath();

    game::registerTypes();
    game::registerScenarioCommands();
    qs::Runtime runtime;
    game::Session session(runtime, qs::Settings::global());
    game::registerScenes(runtime, appData);
    // The player's aim, window and volume settings from the settings store (the sound switch waits for the
    // main menu).
    menus::applyPlayerSettings(menus::loadPlayerSettings());

    if (!options.replay.empty()) return playReplay(runtime, options);

    if (!options.script.empty()) {
        qs::application::setHeadless(true);
        qs::ScenarioOptions run;
        run.runtime = &runtime;
        run.setNetwork = [](bool online) {
            qs::net::setReachabilityOverride(online ? qs::net::Reachability::LocalNetwork
                                                    : qs::net::Reachability::NotReachable);
        };
        // With --screenshot and a display the scenario plays in a window, which draws each of its frames;
        // its last frame is the picture (the documentation's shots of a mission's moments).
        std::unique_ptr<qs::render::Client> window;
        if (!options.screenshot.empty() && !options.headless && qs::render::displayAvailable()) {
            qs::render::ClientOptions client;
            client.appDataDir = appData;
            client.width = qs::windowRequest().width;
            client.height = qs::windowRequest().height;
            client.fixedStep = true;
            client.audio = false;
            // Watched, not played: the scenario steps the frames and makes the input.
            client.drive = [] { return true; };
            window = std::make_unique<qs::render::Client>(runtime);
            if (!window->open(client)) return 1;
            window->setCapture(true);
        }
        qs::ScenarioResult result = qs::runScenarioFile(options.script, run);
        if (window) {
            std::string err;
            if (!qs::writePng(options.screenshot, window->lastPicture(), err)) {
                std::fprintf(stderr, "screenshot not written: %s\n", err.c_str());
                return 1;
            }
            window.reset();
        }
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
        if (!runtime.loadSceneNow("termandcondition")) return 1;
        // --scene opens another screen over the first one (screenshots, a designer's look at one screen); the
        // mission then plays --level.
        if (!options.scene.empty()) {
            if (options.scene == "MyScene") game::chooseLevel(runtime, options.level);
            if (!runtime.loadSceneNow(options.scene)) return 1;
        }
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
        // In the window the player closes each ad on its panel; headless ads keep closing by themselves.
        qs::kit::AdDisplay::get().setAutoCloseSeconds(-1);
        qs::render::ClientOptions client;
        client.appDataDir = appData;
        client.input = qs::inputSettings();
        client.width = qs::windowRequest().width;
        client.height = qs::windowRequest().height;
        client.fullscreen = qs::windowRequest().fullscreen;
        client.frames = options.frames.value_or(0);
        client.screenshotPath = options.screenshot;
        client.fixedStep = !client.screenshotPath.empty();
        return app::runClient(runtime, client);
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
    const game::BotProfile profile = options.bot == "human"
                                         ? game::BotProfile::human(options.seed.value_or(1))
                                         : game::BotProfile::perfect();
    if (options.survey)
        return game::surveyLevels(runtime, profile, static_cast<int>(options.survey),
                                  options.seed.value_or(1))
                   ? 0
                   : 1;
    if (options.allLevels) return game::autoplayAll(runtime, 300, profile) ? 0 : 1;
    game::AutoplayResult result = game::autoplay(runtime, options.level, 600, profile);
    return result.finished && game::walkBackToMainMenu(runtime) ? 0 : 1;
}
