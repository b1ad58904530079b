#pragma once
// The scenario runner: a line-based script (docs/scenarios.md) that loads scenes, advances time, presses
// buttons, calls operations, reads and writes registered fields, and checks what happened. Used by
// `quiverstone --headless --script FILE` and by tests.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

class Runtime;

struct ScenarioOptions {
    /// The script's name in messages ("tests/app/hello.scenario").
    std::string file = "<script>";
    /// The application data folder (scenes/, prefabs/); empty keeps the current one.
    std::string appDataDir;
    /// The persistent data folder; empty keeps the current one.
    std::string dataDir;
    std::optional<std::uint64_t> seed;
    /// Seconds per frame for `frames` and `seconds`, until the script sets another.
    float frameTime = 1.0f / 60.0f;
    /// Switches network reachability for the `network` command (the app wires in the platform's switch).
    std::function<void(bool online)> setNetwork;
    /// Runs on the runtime once its scenes are registered, before the first line.
    std::function<void(Runtime&)> setup;
    /// Runs the script on this runtime, with the scenes it already has, instead of a new one with the scenes
    /// of the application data folder.
    Runtime* runtime = nullptr;
    /// Writes `print` output to standard output (it is always kept in the result too).
    bool echo = true;
};

struct ScenarioResult {
    bool ok = false;
    /// Why it failed, or the message of a `stop`; empty for a plain pass.
    std::string message;
    /// The script line that failed (from 1), or 0.
    int line = 0;
    /// Everything `print` and `echo` wrote.
    std::string output;
};

/// Runs a script given as text.
ScenarioResult runScenario(std::string_view script, const ScenarioOptions& options = {});
/// Runs a script file; `options.file` is set to the path when it is left at its default.
ScenarioResult runScenarioFile(const std::string& path, ScenarioOptions options = {});

} // namespace qs
