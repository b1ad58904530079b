#pragma once
// The scenario runner's command table. Each command is registered by name with a handler; later layers add
// their own (aiming and firing, the save file) with `addScenarioCommand`.

#include "core/Log.h"
#include "core/TypeRegistry.h"
#include "scenario/Scenario.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class GameObject;
class Component;
class ScenarioPathRefs;

/// What a command handler works with.
class ScenarioContext {
public:
    ScenarioContext(Runtime& runtime, const ScenarioOptions& options, LogCapture& log,
                    ScenarioResult& result);
    ~ScenarioContext();
    ScenarioContext(const ScenarioContext&) = delete;
    ScenarioContext& operator=(const ScenarioContext&) = delete;

    Runtime& runtime() { return runtime_; }
    const ScenarioOptions& options() const { return options_; }
    /// Every log line since the run began (or the last `clear-log`).
    LogCapture& log() { return log_; }
    int line() const { return line_; }

    /// Records a failure of the current line; returns false so handlers can `return ctx.fail(...)`.
    bool fail(std::string message);
    /// Ends the script here without a failure.
    void stop(std::string message);
    bool stopped() const { return stopped_; }
    /// Writes a line to the run's output.
    void print(const std::string& text);

    float frameTime() const { return frameTime_; }
    void setFrameTime(float dt) { frameTime_ = dt; }
    /// Runs `frames` frames of the frame time; stops early if something asks the application to quit.
    void stepFrames(std::uint64_t frames);

    /// The object at `path` ("Canvas/Menu/Play"), inactive ones included; fails the line if there is none.
    GameObject* object(std::string_view path);
    /// The first component of that registered type name on `obj`; fails the line if there is none.
    Component* component(GameObject& obj, std::string_view typeName);
    /// Parses a JSON value; fails the line with `what` if it is not one.
    bool json(std::string_view text, Json& out, std::string_view what = "a JSON value");

    /// References in printed and expected values: {"path": "Canvas/Menu"} with an optional "component".
    RefWriter& refWriter();
    RefReader& refReader();

    /// Keeps a value under a name; `${NAME}` in a later line stands for its JSON text.
    void keep(const std::string& name, Json value);
    /// The value kept under `name`, or nullptr.
    const Json* kept(std::string_view name) const;
    /// Replaces every `${NAME}` of `line` by the JSON text of the value kept under NAME; fails the line for a
    /// name with nothing kept.
    bool substitute(std::string_view line, std::string& out);
    /// Runs one line (a command and its arguments) as if it stood in the script; false after a failure.
    bool runLine(std::string_view line);
    /// Everything printed so far.
    const std::string& output() const;

    void setLine(int line) { line_ = line; }

private:
    Runtime& runtime_;
    const ScenarioOptions& options_;
    LogCapture& log_;
    ScenarioResult& result_;
    float frameTime_;
    int line_ = 0;
    bool stopped_ = false;
    std::unique_ptr<ScenarioPathRefs> refs_;
    std::map<std::string, Json, std::less<>> kept_;
};

/// A command's handler: `words` are the leading words the command asked for, `rest` the remainder of the
/// line (a JSON value or free text), trimmed.
using ScenarioHandler =
    std::function<bool(ScenarioContext& ctx, const std::vector<std::string>& words, std::string_view rest)>;

struct ScenarioCommand {
    /// How many words come before the rest of the line.
    int words = 0;
    /// Shown when the line does not fit: "press OBJECT-PATH".
    std::string usage;
    ScenarioHandler handler;
    /// False if the command takes nothing after its words.
    bool takesRest = false;
};

/// Adds (or replaces) a command.
void addScenarioCommand(std::string name, ScenarioCommand command);
const ScenarioCommand* findScenarioCommand(std::string_view name);
std::vector<std::string> scenarioCommandNames();

/// JSON equality where numbers that are not both integers may differ by a relative 1e-5 (floats stored by
/// the game against decimals written in a script).
/// Splits text into words the way command lines are split ("quoted words" may hold spaces); false on a
/// broken quote.
bool splitScenarioWords(std::string_view text, std::vector<std::string>& outWords);

/// "Canvas/Menu/Play": the names from the root down to `obj`.
std::string scenarioObjectPath(const GameObject& obj);

bool scenarioValuesEqual(const Json& expected, const Json& found);

namespace scenario {
void addBuiltinCommands();
}

} // namespace qs
