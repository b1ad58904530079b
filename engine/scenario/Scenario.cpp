// The runner: splits the script into lines and words, looks each command up in the table and runs it.

#include "scenario/Scenario.h"

#include "core/GameObject.h"
#include "core/JsonDepth.h"
#include "core/Random.h"
#include "core/Runtime.h"
#include "core/Transform.h"
#include "data/Prefabs.h"
#include "data/SceneRegistry.h"
#include "platform/Folders.h"
#include "scenario/ScenarioCommands.h"
#include "ui/UiTypes.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace qs {

// [SECTION] command table ----------------------------------------------------------------------------------

namespace {

// Built on first use, so a command can be registered at any point in start-up. The transparent
// std::less<> lets a lookup by string_view run without building a std::string first.
std::map<std::string, ScenarioCommand, std::less<>>& commandTable() {
    static std::map<std::string, ScenarioCommand, std::less<>> table;
    return table;
}

// The flag is set before the built-ins are added, not after: addScenarioCommand calls this
// function too, so a registration made from inside addBuiltinCommands must find it done and return
// at once instead of recursing.
void ensureBuiltins() {
    static bool done = false;
    if (done) return;
    done = true;
    scenario::addBuiltinCommands();
}

} // namespace

// Loading the built-ins first means a caller's command of the same name replaces the built-in,
// rather than being overwritten by it later.
void addScenarioCommand(std::string name, ScenarioCommand command) {
    ensureBuiltins();
    commandTable()[std::move(name)] = std::move(command);
}

// The pointer refers to an entry inside the map, so it stays valid while other commands are added.
// Registering the same name again changes the command behind it.
const ScenarioCommand* findScenarioCommand(std::string_view name) {
    ensureBuiltins();
    auto it = commandTable().find(name);
    return it == commandTable().end() ? nullptr : &it->second;
}

std::vector<std::string> scenarioCommandNames() {
    ensureBuiltins();
    std::vector<std::string> out;
    for (auto& [name, c] : commandTable())
        out.push_back(name);
    return out;
}

// Numbers compare with a tolerance that is absolute up to magnitude 1 and relative above it: 0
// matches 0.000005, and 1000 matches 1000.005 because the allowance there is about 0.01. Arrays
// and objects recurse, so their elements get the same treatment.
bool scenarioValuesEqual(const Json& expected, const Json& found) {
    if (expected.is_number() && found.is_number()) {
        // Two integers must match exactly. Through the tolerance below, 1000000 and 1000001 would
        // count as equal.
        if (expected.is_number_integer() && found.is_number_integer())
            return expected.get<long long>() == found.get<long long>();
        double a = expected.get<double>(), b = found.get<double>();
        return std::fabs(a - b) <= 1e-5 * std::max({1.0, std::fabs(a), std::fabs(b)});
    }
    // Has to come after the number case, since an integer 1 and a floating 1.0 have different JSON
    // types yet should match.
    if (expected.type() != found.type()) return false;
    if (expected.is_array()) {
        if (expected.size() != found.size()) return false;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (!scenarioValuesEqual(expected[i], found[i])) return false;
        return true;
    }
    if (expected.is_object()) {
        // With equal sizes, finding each expected key also proves that the other side has no extra
        // ones.
        if (expected.size() != found.size()) return false;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            auto f = found.find(it.key());
            if (f == found.end() || !scenarioValuesEqual(it.value(), *f)) return false;
        }
        return true;
    }
    return expected == found;
}

// [SECTION] context
// ------------------------------------------------------------------------------------------

std::string scenarioObjectPath(const GameObject& obj) {
    std::string path = obj.name();
    // Walks from the object up to its root and puts each parent in front, so Gun under Player
    // under World gives "World/Player/Gun".
    for (Transform* t = obj.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

// Turns object references into scene paths and back, so that a script can name them as text.
// Objects that share a path also share the written reference; reading it gives whichever one
// findByPath picks.
class ScenarioPathRefs final : public RefWriter, public RefReader {
public:
    explicit ScenarioPathRefs(Runtime& rt) : rt_(rt) {}
    Json write(const Object* target) override {
        if (!target) return nullptr;
        if (auto* obj = dynamic_cast<const GameObject*>(target)) return {{"path", scenarioObjectPath(*obj)}};
        auto* comp = dynamic_cast<const Component*>(target);
        return {{"path", scenarioObjectPath(comp->gameObject())}, {"component", comp->typeInfo().name()}};
    }
    // On a null result outExpected describes what would have been accepted. It starts with the
    // general shape and is narrowed once the path or the component turns out to be the part that
    // does not match.
    Object* read(const Json& id, std::string& outExpected) override {
        outExpected = "{\"path\": object path} with an optional \"component\"";
        // The key is tested before it is indexed, because operator[] on a const Json requires the
        // key to exist.
        if (!id.is_object() || !id.contains("path") || !id["path"].is_string()) return nullptr;
        GameObject* obj = rt_.findByPath(id["path"].get<std::string>(), true);
        if (!obj) {
            outExpected = "the path of an existing object";
            return nullptr;
        }
        auto comp = id.find("component");
        if (comp == id.end()) return obj;
        if (!comp->is_string()) return nullptr;
        // The transform is reached through its own accessor, so it is answered before the
        // component search. Among several components of one type, the first wins.
        if (*comp == "Transform") return &obj->transform();
        for (const auto& c : obj->components())
            if (c->typeInfo().name() == comp->get<std::string>()) return c.get();
        outExpected = "a component of '" + obj->name() + "'";
        return nullptr;
    }

private:
    Runtime& rt_;
};

ScenarioContext::ScenarioContext(Runtime& runtime, const ScenarioOptions& options, LogCapture& log,
                                 ScenarioResult& result)
    : runtime_(runtime), options_(options), log_(log), result_(result), frameTime_(options.frameTime),
      refs_(std::make_unique<ScenarioPathRefs>(runtime)) {}

// Defined here, after ScenarioPathRefs, because destroying the unique_ptr needs the complete type.
ScenarioContext::~ScenarioContext() = default;

// Keeps only the first failure: a nonzero result line means one is already recorded. A handler's
// precise message therefore survives the generic one that runLine adds afterwards. The constant
// false lets callers write "return fail(...)".
bool ScenarioContext::fail(std::string message) {
    if (result_.line == 0) {
        result_.ok = false;
        result_.line = line_;
        result_.message = options_.file + ":" + std::to_string(line_) + ": " + message;
    }
    return false;
}

// Ends the script without failing it: the result's line stays 0 and ok is left alone, while
// runLines sees the flag before it takes the next line.
void ScenarioContext::stop(std::string message) {
    stopped_ = true;
    result_.message = std::move(message);
}

void ScenarioContext::print(const std::string& text) {
    result_.output += text + "\n";
    if (options_.echo) std::printf("%s\n", text.c_str());
}

// The quit request is tested before each step, so fewer frames than asked may run, and none at all
// if quitting was already requested.
void ScenarioContext::stepFrames(std::uint64_t frames) {
    for (std::uint64_t i = 0; i < frames && !runtime_.quitRequested(); ++i)
        runtime_.step(frameTime_);
}

// A null return has already recorded the failure, so a handler only needs to return false.
GameObject* ScenarioContext::object(std::string_view path) {
    GameObject* obj = runtime_.findByPath(path, true);
    if (!obj) fail("no object at path '" + std::string(path) + "'");
    return obj;
}

Component* ScenarioContext::component(GameObject& obj, std::string_view typeName) {
    if (typeName == "Transform") return &obj.transform();
    std::string names;
    for (const auto& c : obj.components()) {
        if (c->typeInfo().name() == typeName) return c.get();
        names += (names.empty() ? "" : ", ") + c->typeInfo().name();
    }
    fail("'" + scenarioObjectPath(obj) + "' has no " + std::string(typeName) + " component (it has " + names +
         ")");
    return nullptr;
}

namespace {

constexpr int kMaxValueDepth = 64;

} // namespace

bool ScenarioContext::json(std::string_view text, Json& out, std::string_view what) {
    // Deeper values are refused before parsing, since comparing and printing them recurse.
    if (jsonNestingDepth(text, kMaxValueDepth) > kMaxValueDepth)
        return fail("expected " + std::string(what) + " nested at most " + std::to_string(kMaxValueDepth) +
                    " levels deep");
    // The last argument turns exceptions off; malformed text comes back as a discarded value,
    // which is tested next.
    out = Json::parse(text, nullptr, false);
    if (out.is_discarded() || text.empty())
        return fail("expected " + std::string(what) + ", found '" + std::string(text) + "'");
    return true;
}

RefWriter& ScenarioContext::refWriter() {
    return *refs_;
}
RefReader& ScenarioContext::refReader() {
    return *refs_;
}

void ScenarioContext::keep(const std::string& name, Json value) {
    kept_[name] = std::move(value);
}

// Null means the name was never kept, which differs from a kept JSON null. Keeping the name again
// changes the value behind the pointer.
const Json* ScenarioContext::kept(std::string_view name) const {
    auto it = kept_.find(name);
    return it == kept_.end() ? nullptr : &it->second;
}

// Replaces each ${name} with the kept value as JSON text. In "log ${hp}!" with hp kept as 40, open
// is 4, close is 8, the name is the 2 characters from 6, and copying resumes at 9, giving "log
// 40!". Inserted text is not scanned again, so a value containing "${" is left as it is. A kept
// string arrives with its quotes and escapes, which nextWord reads back as one word.
bool ScenarioContext::substitute(std::string_view line, std::string& out) {
    out.clear();
    for (std::size_t at = 0;;) {
        const std::size_t open = line.find("${", at);
        if (open == std::string_view::npos) {
            out += line.substr(at);
            return true;
        }
        const std::size_t close = line.find('}', open + 2);
        if (close == std::string_view::npos) return fail("a ${ without its }");
        const std::string_view name = line.substr(open + 2, close - open - 2);
        const Json* value = kept(name);
        if (!value)
            return fail("nothing is kept as '" + std::string(name) + "' (keep NAME COMMAND keeps a value)");
        out += line.substr(at, open - at);
        out += value->dump();
        at = close + 1;
    }
}

const std::string& ScenarioContext::output() const {
    return result_.output;
}

// [SECTION] runner
// -------------------------------------------------------------------------------------------

namespace {

// Splits a line into words; "quoted words" may hold spaces and JSON escapes. Returns false on a broken quote.
bool nextWord(std::string_view& rest, std::string& out) {
    std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return false;
    }
    rest.remove_prefix(start);
    if (rest.front() == '"') {
        std::size_t i = 1;
        for (; i < rest.size(); ++i) {
            // Skips the escaped character, so \" does not close the word. A backslash at the very
            // end pushes i past the size, which the check after the loop also treats as unclosed.
            if (rest[i] == '\\')
                ++i;
            else if (rest[i] == '"')
                break;
        }
        if (i >= rest.size()) return false;
        // The slice includes both quotes, making it a complete JSON string whose escapes the
        // parser decodes. For "a b" the closing quote is at 4 and the slice is 5 characters.
        Json s = Json::parse(rest.substr(0, i + 1), nullptr, false);
        if (!s.is_string()) return false;
        out = s.get<std::string>();
        rest.remove_prefix(i + 1);
        return true;
    }
    std::size_t end = rest.find_first_of(" \t");
    out = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    return true;
}

} // namespace

// Words are appended to outWords, which is not cleared first; after a broken quote, the words
// before it remain there.
bool splitScenarioWords(std::string_view text, std::vector<std::string>& outWords) {
    std::string w;
    while (text.find_first_not_of(" \t\r") != std::string_view::npos) {
        if (!nextWord(text, w)) return false;
        outWords.push_back(w);
    }
    return true;
}

bool ScenarioContext::runLine(std::string_view line) {
    std::string name;
    std::string_view rest = line;
    // The result can be ignored: a broken quote leaves the name empty, and the lookup then reports
    // it.
    nextWord(rest, name);
    const ScenarioCommand* cmd = findScenarioCommand(name);
    if (!cmd) return fail("unknown command '" + name + "'");
    std::vector<std::string> words;
    bool ok = true;
    // Stops at the first missing word. The empty entry pushed for it never reaches a handler,
    // since the usage failure comes first.
    for (int i = 0; i < cmd->words && ok; ++i) {
        std::string w;
        ok = nextWord(rest, w);
        words.push_back(std::move(w));
    }
    const std::size_t a = rest.find_first_not_of(" \t\r");
    rest = a == std::string_view::npos ? std::string_view()
                                       : rest.substr(a, rest.find_last_not_of(" \t\r") - a + 1);
    // For a command with one word and no rest, "name a b" leaves "b" over and is refused instead
    // of silently dropping it.
    if (!ok || (!cmd->takesRest && !rest.empty())) return fail("usage: " + cmd->usage);
    if (!cmd->handler(*this, words, rest)) return fail(name + " failed"); // a handler that forgot to say why
    return true;
}

namespace {

std::string_view trim(std::string_view s) {
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

ScenarioResult runLines(std::string_view script, Runtime& runtime, const ScenarioOptions& options,
                        LogCapture& log) {
    ScenarioResult result;
    result.ok = true;
    ScenarioContext ctx(runtime, options, log, result);
    int lineNo = 0;
    // Testing the result's line as well ends the script when a handler records a failure but still
    // returns true.
    while (!script.empty() && result.line == 0 && !ctx.stopped()) {
        std::size_t nl = script.find('\n');
        std::string_view line = script.substr(0, nl);
        script = nl == std::string_view::npos ? std::string_view() : script.substr(nl + 1);
        // Blank and comment lines count too, so a failure message gives the line number seen in an
        // editor.
        ++lineNo;
        ctx.setLine(lineNo);
        line = trim(line);
        // Comments are skipped before substitution, so a "${" inside one cannot fail the script. A
        // # later in a line is ordinary text.
        if (line.empty() || line.front() == '#') continue;
        std::string expanded;
        if (!ctx.substitute(line, expanded) || !ctx.runLine(expanded)) break;
    }
    if (result.line != 0) result.ok = false;
    return result;
}

} // namespace

// Folders and the random seed are applied before any runtime is set up, so the setup callback
// already sees them. A caller's runtime is used as it stands, without registering scenes here.
ScenarioResult runScenario(std::string_view script, const ScenarioOptions& options) {
    ui::registerTypes();
    if (!options.appDataDir.empty()) {
        folders::setApplicationDataPath(options.appDataDir);
        data::Prefabs::shared().setFolder(options.appDataDir + "/prefabs");
    }
    if (!options.dataDir.empty()) folders::setPersistentDataPath(options.dataDir);
    if (options.seed) random::seed(*options.seed);
    // What the set-up writes (a first scene's start) is already visible to the script's log checks.
    LogCapture log;
    if (options.runtime) {
        if (options.setup) options.setup(*options.runtime);
        return runLines(script, *options.runtime, options, log);
    }
    // Lives only for this call and is destroyed before the log capture, so the setup callback must
    // not hold on to it.
    Runtime runtime;
    data::registerScenes(runtime);
    if (options.setup) options.setup(runtime);
    return runLines(script, runtime, options, log);
}

// Takes the options by value so that the file name used in messages can be filled in; a name the
// caller chose is kept.
ScenarioResult runScenarioFile(const std::string& path, ScenarioOptions options) {
    if (options.file == "<script>") options.file = path;
    // A script is a hand-written text; a larger file (or a folder, a device) is not one.
    constexpr std::size_t kMaxScriptBytes = 1 << 20;
    auto text = folders::readTextFile(path, kMaxScriptBytes);
    if (!text) {
        ScenarioResult r;
        r.message = path + ": cannot read the script";
        return r;
    }
    return runScenario(*text, options);
}

} // namespace qs
