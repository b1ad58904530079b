// The commands every scenario can use. The language is described in docs/scenarios.md.
//
// [SECTION] helpers   [SECTION] scenes and time   [SECTION] input   [SECTION] fields   [SECTION] checks
// [SECTION] waits   [SECTION] stored state   [SECTION] the scene's contents
// [SECTION] kept values and comparisons   [SECTION] rotations and quitting

#include "audio/SoundScape.h"
#include "core/GameObject.h"
#include "core/Runtime.h"
#include "core/StaticFields.h"
#include "core/Transform.h"
#include "data/SceneWriter.h"
#include "graphics/Graphics.h"
#include "net/HttpClient.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "scenario/ScenarioCommands.h"
#include "ui/Button.h"
#include "ui/LinkText.h"
#include "ui/Slider.h"
#include "ui/Text.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace qs::scenario {

namespace {

using Words = std::vector<std::string>;

// [SECTION] helpers
// ------------------------------------------------------------------------------------------

void add(const char* name, int words, const char* usage, bool takesRest, ScenarioHandler handler) {
    // `words` is the number of leading words a handler finds in `w`. Handlers index `w` without a
    // check of their own, so the count must cover the highest index they use; what follows comes
    // in `rest` when takesRest is set.
    addScenarioCommand(name, {words, usage, std::move(handler), takesRest});
}

// The whole text must be a number: \"5s\" leaves *end at 's' and fails, while \"1e999\" and
// \"nan\" fail as not finite. Empty text needs its own test, since strtod then stops at the
// terminating zero as it does after a good number. `out` is overwritten even on failure.
bool number(ScenarioContext& ctx, const std::string& text, double& out, const char* what) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(out))
        return ctx.fail("expected " + std::string(what) + ", found '" + text + "'");
    return true;
}

// Only these two spellings count; \"True\" or \"1\" fail and leave `out` as it was.
bool boolean(ScenarioContext& ctx, std::string_view text, bool& out) {
    if (text == "true") return out = true, true;
    if (text == "false") return out = false, true;
    return ctx.fail("expected true or false, found '" + std::string(text) + "'");
}

// "level/0/TotalEnemyForKilled": the field "level" and a JSON pointer into its value.
struct FieldPath {
    std::string field;
    std::string pointer;
};
// The pointer keeps its leading slash, which JSON pointers require: \"level/0/Total\" gives
// \"level\" and \"/0/Total\". Without a slash the pointer is empty, which readField() and
// writeField() take as the whole value.
FieldPath splitField(const std::string& text) {
    std::size_t slash = text.find('/');
    if (slash == std::string::npos) return {text, ""};
    return {text.substr(0, slash), text.substr(slash)};
}

// On success outSelf is the pointer to hand to the field's toJson() and fromJson(). A missing
// field is reported here with the names that exist, so callers just return false on null.
const FieldInfo* findField(ScenarioContext& ctx, Component& c, const std::string& name, void*& outSelf) {
    const TypeInfo& type = c.typeInfo();
    const FieldInfo* f = type.findField(name, type.self(&c), outSelf);
    if (!f) {
        std::string names;
        for (auto& n : type.fieldNames())
            names += (names.empty() ? "" : ", ") + n;
        ctx.fail(type.name() + " has no field '" + name + "' (fields: " + names + ")");
    }
    return f;
}

bool readField(ScenarioContext& ctx, Component& c, const std::string& fieldPath, Json& out) {
    FieldPath fp = splitField(fieldPath);
    void* self = nullptr;
    const FieldInfo* f = findField(ctx, c, fp.field, self);
    if (!f) return false;
    Json whole = f->toJson(self, &ctx.refWriter());
    if (fp.pointer.empty()) return out = std::move(whole), true;
    try {
        // at() throws for a missing key or index and for a malformed pointer, and the catch turns
        // that into a failed command. With the value [{\"Total\": 5}], the pointer \"/0/Total\"
        // yields 5.
        out = whole.at(Json::json_pointer(fp.pointer));
    } catch (const Json::exception&) {
        return ctx.fail(fp.field + " has nothing at " + fp.pointer + " (its value is " + whole.dump() + ")");
    }
    return true;
}

bool writeField(ScenarioContext& ctx, Component& c, const std::string& fieldPath, const Json& value) {
    FieldPath fp = splitField(fieldPath);
    void* self = nullptr;
    const FieldInfo* f = findField(ctx, c, fp.field, self);
    if (!f) return false;
    Json whole = value;
    if (!fp.pointer.empty()) {
        // Fields are read and written whole, so a change of one part takes the current value,
        // replaces that part and writes everything back. at() replaces only what is there: a new
        // key or an index past the end fails instead of growing the value.
        whole = f->toJson(self, &ctx.refWriter());
        try {
            whole.at(Json::json_pointer(fp.pointer)) = value;
        } catch (const Json::exception&) {
            return ctx.fail(fp.field + " has nothing at " + fp.pointer + " (its value is " + whole.dump() +
                            ")");
        }
    }
    ReadError e;
    // e.path is added to the field name, so the message can point at the place inside the value
    // that did not fit.
    if (!f->fromJson(self, whole, &ctx.refReader(), e))
        return ctx.fail(fp.field + e.path + ": expected " + e.expected + ", found " + value.dump());
    return true;
}

// The text of a Text or a LinkText.
std::string* textOf(ScenarioContext& ctx, GameObject& obj) {
    // Text is looked for first, so it wins on an object that has both. The result points into the
    // component: set-text writes straight through it, and it must not be kept beyond the command.
    if (auto* t = obj.getComponent<Text>()) return &t->text;
    if (auto* t = obj.getComponent<LinkText>()) return &t->text;
    ctx.fail("'" + scenarioObjectPath(obj) + "' has no Text or LinkText component");
    return nullptr;
}

bool expectValue(ScenarioContext& ctx, const std::string& what, const Json& expected, const Json& found) {
    if (scenarioValuesEqual(expected, found)) return true;
    return ctx.fail(what + ": expected " + expected.dump() + ", found " + found.dump());
}

// Free text, or a JSON string when it starts with a quote (to keep leading or trailing spaces).
bool text(ScenarioContext& ctx, std::string_view rest, std::string& out) {
    // A leading quote always means JSON, so text that should itself begin with a quote has to be
    // written as a JSON string with that quote escaped. `out` is assigned only once the string was
    // read.
    if (!rest.empty() && rest.front() == '"') {
        Json j;
        if (!ctx.json(rest, j, "a quoted string")) return false;
        if (!j.is_string()) return ctx.fail("expected a quoted string, found " + std::string(rest));
        out = j.get<std::string>();
        return true;
    }
    out = std::string(rest);
    return true;
}

// An absolute path is taken as it is and a relative one lies in the persistent folder. This serves
// the checks for existence; remove-file goes through the stricter persistentFile().
std::string filePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return folders::persistentDataPath() + "/" + path;
}

// Stricter than number(): from_chars takes no leading space or plus sign, \"12x\" fails because
// `end` stops early, and 2147483648 fails as out of range instead of wrapping.
bool integer(ScenarioContext& ctx, const std::string& text, std::int32_t& out, const char* what) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return ctx.fail("expected " + std::string(what) + ", found '" + text + "'");
    return true;
}

/// Runs one frame. While HTTP requests are in flight it first waits for the network for up to one frame
/// time, so that frames do not outrun the answers: a wait counted in frames then covers at least as much real
/// time as the network needs, on any machine.
void pacedFrame(ScenarioContext& ctx) {
    // The frame time is turned into whole milliseconds, 16 for 1/60 s. The floor of 1 keeps a
    // frame time below a millisecond from becoming a wait of 0.
    if (net::HttpClient* http = net::HttpClient::current(); http && http->inFlight() > 0)
        http->waitForActivity(std::max(1, static_cast<int>(ctx.frameTime() * 1000)));
    ctx.stepFrames(1);
}

/// A path inside the persistent folder: relative, without "." or ".." segments.
bool persistentFile(ScenarioContext& ctx, const std::string& path, std::string& out) {
    bool bad = path.empty() || path.front() == '/' || path.find('\0') != std::string::npos;
    // Checks the path segment by segment, so \"a/../b\" fails while \"a..b\" passes. start may
    // equal the size: after a trailing slash the last segment is empty, which is let through.
    for (std::size_t start = 0; !bad && start <= path.size();) {
        std::size_t slash = path.find('/', start);
        std::string segment =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        bad = segment == "." || segment == "..";
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (bad)
        return ctx.fail(
            "expected a file of the persistent folder (a relative path without . or ..), found '" + path +
            "'");
    out = folders::persistentDataPath() + "/" + path;
    return true;
}

/// How many objects of the loaded scenes, active in the hierarchy, carry the component or the name.
bool countObjects(ScenarioContext& ctx, const std::string& kind, const std::string& value, std::size_t& out) {
    if (kind != "component" && kind != "name")
        return ctx.fail("expected component or name, found '" + kind + "'");
    out = 0;
    for (GameObject* obj : ctx.runtime().allObjects()) {
        if (!obj->activeInHierarchy()) continue;
        if (kind == "name") {
            out += obj->name() == value;
            continue;
        }
        // Each object has a transform(), so Transform matches without a look at the component
        // list.
        bool has = value == "Transform";
        // Type names are compared exactly, so a derived type does not count under its base's name.
        // An object with two such components still counts once.
        for (const auto& c : obj->components())
            has = has || c->typeInfo().name() == value;
        out += has;
    }
    return true;
}

/// A number within [lo, hi], with the tolerance of equality at the ends (0.1 written in a script matches the
/// float the game stores).
bool within(double v, double lo, double hi) {
    // The slack grows with the larger bound but never falls below 1e-5: for [0, 500] it is 0.005,
    // so 500.004 still passes; for [0, 0.5] it is 1e-5.
    const double slack = 1e-5 * std::max({1.0, std::fabs(lo), std::fabs(hi)});
    return v >= lo - slack && v <= hi + slack;
}

/// Reads "[MIN, MAX]" of numbers.
bool range(ScenarioContext& ctx, std::string_view text, double& lo, double& hi) {
    Json j;
    if (!ctx.json(text, j, "a range [MIN, MAX]")) return false;
    // The checks run left to right, so the elements are read as numbers only once the shape is
    // known. MIN may equal MAX, which asks for one value within the slack.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number() ||
        j[0].get<double>() > j[1].get<double>())
        return ctx.fail("expected a range [MIN, MAX] of two numbers, MIN first, found " + j.dump());
    lo = j[0].get<double>();
    hi = j[1].get<double>();
    return true;
}

/// A value lies within [lo, hi]: a number, or every number of an array (a position, a table).
bool valueWithin(const Json& v, double lo, double hi) {
    if (v.is_number()) return within(v.get<double>(), lo, hi);
    // An empty array fails here, because all_of() over nothing would be true and a check of an
    // empty table would pass. Nested arrays are searched to the bottom; text, objects and null
    // inside them fail.
    if (!v.is_array() || v.empty()) return false;
    return std::all_of(v.begin(), v.end(), [&](const Json& e) { return valueWithin(e, lo, hi); });
}

/// The next word of `rest` (up to white space), taken off it with the white space after it.
std::string takeWord(std::string_view& rest) {
    const std::size_t a = rest.find_first_not_of(" \t");
    // Nothing but white space counts as the end: `rest` becomes empty and so does the word, which
    // callers test for.
    if (a == std::string_view::npos) return rest = {}, std::string();
    rest.remove_prefix(a);
    const std::size_t end = rest.find_first_of(" \t");
    // For \"inside  [[0, 0, 0], [1, 1, 1]]\" the word is \"inside\" and `rest` then starts at the
    // first bracket. The word is a copy, while `rest` stays a view into the caller's text.
    std::string word(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    const std::size_t b = rest.find_first_not_of(" \t");
    rest = b == std::string_view::npos ? std::string_view() : rest.substr(b);
    return word;
}

/// A word of `compare`: a JSON value, or else the word as text.
Json wordValue(const std::string& word) {
    // Parsed without exceptions: 5 becomes a number, true a boolean and Menu, which is no JSON,
    // the text \"Menu\". A word that arrives with its quotes, \"5\", is the text 5 and not the
    // number.
    Json j = Json::parse(word, nullptr, false);
    return j.is_discarded() ? Json(word) : j;
}

/// The value a print command printed last: what follows " = " on its last line, as JSON when it is JSON
/// (without a trailing remark in brackets), else as text.
bool printedValue(const std::string& printed, Json& out) {
    std::string_view text = printed;
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    // Only the last line counts. An object dump printed over several lines ends in a bracket, so
    // no \" = \" is found there and there is no value to keep.
    text = text.substr(text.rfind('\n') == std::string_view::npos ? 0 : text.rfind('\n') + 1);
    const std::size_t eq = text.find(" = ");
    if (eq == std::string_view::npos) return false;
    std::string_view value = text.substr(eq + 3);
    // \"store coins = 12\" gives the number 12. \"Door active = true (not active in the
    // hierarchy)\" fails as JSON at first, is cut at \" (\" and gives true. \"store coins =
    // absent\" is no JSON either way and stays text.
    out = Json::parse(value, nullptr, false);
    if (!out.is_discarded()) return true;
    if (std::size_t remark = value.find(" ("); remark != std::string_view::npos) {
        out = Json::parse(value.substr(0, remark), nullptr, false);
        if (!out.is_discarded()) return true;
    }
    out = std::string(value);
    return true;
}

/// The objects active in the hierarchy with that name.
std::vector<GameObject*> objectsNamed(ScenarioContext& ctx, const std::string& name) {
    std::vector<GameObject*> out;
    for (GameObject* obj : ctx.runtime().allObjects())
        if (obj->activeInHierarchy() && obj->name() == name) out.push_back(obj);
    return out;
}

/// The angle between two rotations, in degrees (in double, so that hundredths of a degree show).
double degreesBetween(Quat a, Quat b) {
    a = a.normalized();
    b = b.normalized();
    // A quaternion and its negative are the same rotation, hence the absolute value.
    const double d = std::fabs(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                               static_cast<double>(a.z) * b.z + static_cast<double>(a.w) * b.w);
    // The dot product is the cosine of half the angle: for a quarter turn it is about 0.7071, acos
    // gives 45 degrees and the result is 90. Rounding can lift it just above 1, where acos would
    // return NaN, so it is capped.
    return 2.0 * std::acos(std::min(d, 1.0)) * 180.0 / 3.14159265358979323846;
}

} // namespace

// Fills the command table, so it has to run before a script uses these commands. A handler returns
// false for a failed command; the helpers and the lookups through `ctx` report their own failures,
// so after them a plain false is enough. Commands that print a single value write it as \"NAME =
// VALUE\", the form printedValue() reads for keep, so a new print command should do the same.
void addBuiltinCommands() {
    // [SECTION] scenes and time
    // ------------------------------------------------------------------------------
    add("load", 1, "load SCENE", false, [](ScenarioContext& ctx, const Words& w, std::string_view) {
        // Asked first so that a misspelt name and a scene that fails to build give different
        // messages.
        if (!ctx.runtime().hasScene(w[0])) return ctx.fail("no scene named '" + w[0] + "'");
        if (!ctx.runtime().loadSceneNow(w[0]))
            return ctx.fail("scene '" + w[0] + "' failed to build (see the log)");
        return true;
    });
    add("frames", 1, "frames N", false, [](ScenarioContext& ctx, const Words& w, std::string_view) {
        double n = 0;
        if (!number(ctx, w[0], n, "a frame count")) return false;
        // number() also takes fractions and exponents, so 1e3 passes as 1000 and 2.5 is refused
        // here. The bounds come before the cast, since turning a negative double into an unsigned
        // count is undefined.
        if (n < 0 || n > 10'000'000 || n != std::floor(n))
            return ctx.fail("expected a frame count, found " + w[0]);
        ctx.stepFrames(static_cast<std::uint64_t>(n));
        return true;
    });
    add("seconds", 1, "seconds S", false, [](ScenarioContext& ctx, const Words& w, std::string_view) {
        double s = 0;
        if (!number(ctx, w[0], s, "seconds")) return false;
        if (s < 0 || s > 1e6) return ctx.fail("expected seconds from 0, found " + w[0]);
        // The frame count that covers S; the small slack keeps 1 s at 1/60 s per frame at 60 frames.
        ctx.stepFrames(static_cast<std::uint64_t>(std::ceil(s / ctx.frameTime() - 1e-6)));
        return true;
    });
    add("frame-time", 1, "frame-time SECONDS", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            double dt = 0;
            if (!number(ctx, w[0], dt, "seconds per frame")) return false;
            // Zero must not get through, because seconds and wait-log divide by the frame time.
            if (dt <= 0 || dt > 10) return ctx.fail("expected seconds per frame above 0, found " + w[0]);
            ctx.setFrameTime(static_cast<float>(dt));
            return true;
        });
    add("network", 1, "network online|offline", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            if (w[0] != "online" && w[0] != "offline")
                return ctx.fail("expected online or offline, found " + w[0]);
            // The switch is supplied by whoever starts the run and may be empty, so the command
            // fails with a message instead of calling it.
            if (!ctx.options().setNetwork)
                return ctx.fail("network: no network switch is wired into this run");
            ctx.options().setNetwork(w[0] == "online");
            return true;
        });
    add("clock", 1, "clock HH:MM", false, [](ScenarioContext& ctx, const Words& w, std::string_view) {
        int h = -1, m = -1;
        char tail = 0;
        // The third conversion is there to catch leftovers: \"12:30\" fills two values, \"12:30x\"
        // fills three and is refused, and \"12\" fills one. A single digit is accepted, so 7:05
        // works.
        if (std::sscanf(w[0].c_str(), "%d:%d%c", &h, &m, &tail) != 2 || h < 0 || h > 23 || m < 0 || m > 59)
            return ctx.fail("expected a local time HH:MM, found " + w[0]);
        ctx.runtime().localClock() = {h, m};
        return true;
    });
    add("time-scale", 1, "time-scale X", false, [](ScenarioContext& ctx, const Words& w, std::string_view) {
        double s = 0;
        if (!number(ctx, w[0], s, "a time scale")) return false;
        ctx.runtime().setTimeScale(static_cast<float>(s));
        return true;
    });

    // [SECTION] input
    // ----------------------------------------------------------------------------------------
    add("press", 1, "press OBJECT-PATH", false, [](ScenarioContext& ctx, const Words& w, std::string_view) {
        GameObject* obj = ctx.object(w[0]);
        if (!obj) return false;
        // Each reason a press cannot happen gets its own message. The tests come before the click
        // so that a script fails loudly instead of pressing a button that would ignore it.
        auto* button = obj->getComponent<Button>();
        if (!button) return ctx.fail("'" + w[0] + "' has no Button component");
        if (!obj->activeInHierarchy()) return ctx.fail("cannot press '" + w[0] + "': it is not active");
        if (!button->enabled()) return ctx.fail("cannot press '" + w[0] + "': its Button is disabled");
        if (!button->interactable) return ctx.fail("cannot press '" + w[0] + "': it is not interactable");
        // A press behind an open dialog reaches nothing, as a player's click there would.
        if (behindModalPanel(*obj)) {
            log::info("press: '" + w[0] + "' is behind a dialog; nothing happens");
            return true;
        }
        // By::Outside marks it as a user's click and not one by the game's own code; a replay
        // makes its recorded clicks the same way.
        button->click(Button::By::Outside);
        return true;
    });
    add("tap", 1, "tap OBJECT-PATH LINK-NAME", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            GameObject* obj = ctx.object(w[0]);
            if (!obj) return false;
            auto* links = obj->getComponent<LinkText>();
            if (!links) return ctx.fail("'" + w[0] + "' has no LinkText component");
            if (!links->isActiveAndEnabled()) return ctx.fail("cannot tap '" + w[0] + "': it is not active");
            std::string name;
            // The link name is the rest of the line, so it may hold spaces without quotes.
            if (!text(ctx, rest, name)) return false;
            // tap() returns false when it finds no link to follow, and the names that do exist are
            // then listed to help with a misspelling.
            if (!links->tap(name, LinkText::By::Outside)) {
                std::string names;
                for (auto& l : links->links())
                    names += (names.empty() ? "" : ", ") + l.name;
                return ctx.fail("'" + w[0] + "' has no link '" + name + "' (links: " + names + ")");
            }
            return true;
        });
    add("slide", 2, "slide OBJECT-PATH VALUE", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            GameObject* obj = ctx.object(w[0]);
            if (!obj) return false;
            auto* slider = obj->getComponent<Slider>();
            if (!slider) return ctx.fail("'" + w[0] + "' has no Slider component");
            // The same two conditions under which a replay agrees to move a slider, so a move made
            // here can be repeated there.
            if (!slider->isActiveAndEnabled() || !slider->interactable)
                return ctx.fail("cannot move '" + w[0] + "': it is not active and interactable");
            double v = 0;
            if (!number(ctx, w[1], v, "a slider value")) return false;
            slider->setValue(static_cast<float>(v), Slider::By::Outside);
            return true;
        });
    add("call", 3, "call OBJECT-PATH COMPONENT OPERATION [JSON-ARGUMENT]", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            GameObject* obj = ctx.object(w[0]);
            if (!obj) return false;
            Component* c = ctx.component(*obj, w[1]);
            if (!c) return false;
            Json arg;
            // The argument may be left out; `arg` then stays JSON null, and the operation itself
            // has to decide whether that will do.
            if (!rest.empty() && !ctx.json(rest, arg, "a JSON argument")) return false;
            std::string err;
            // call() needs the pointer from self() and not the Component pointer, because the two
            // need not be the same address.
            if (!c->typeInfo().call(c->typeInfo().self(c), w[2], arg, err)) return ctx.fail(err);
            return true;
        });

    // [SECTION] fields
    // ---------------------------------------------------------------------------------------
    add("set", 3, "set OBJECT-PATH COMPONENT FIELD[/POINTER] JSON-VALUE", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            GameObject* obj = ctx.object(w[0]);
            Component* c = obj ? ctx.component(*obj, w[1]) : nullptr;
            Json value;
            // The order of the chain matters: `c` is tested before it is dereferenced, and the
            // value is parsed before anything is written, so a malformed value leaves the field
            // untouched.
            return c && ctx.json(rest, value) && writeField(ctx, *c, w[2], value);
        });
    add("expect", 3, "expect OBJECT-PATH COMPONENT FIELD[/POINTER] JSON-VALUE", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            GameObject* obj = ctx.object(w[0]);
            Component* c = obj ? ctx.component(*obj, w[1]) : nullptr;
            // Both sides are compared as JSON, so a field of any type that toJson() can write may
            // be checked, whole or in part.
            Json expected, found;
            return c && ctx.json(rest, expected) && readField(ctx, *c, w[2], found) &&
                   expectValue(ctx, w[0] + " " + w[1] + " " + w[2], expected, found);
        });
    add("print", 0, "print OBJECT-PATH [COMPONENT FIELD[/POINTER]]", true,
        [](ScenarioContext& ctx, const Words&, std::string_view rest) {
            std::vector<std::string> args;
            // Registered with no fixed words, since it takes either one or three; it splits the
            // line itself and refuses two, which would name a component without a field.
            if (!splitScenarioWords(rest, args))
                return ctx.fail("usage: print OBJECT-PATH [COMPONENT FIELD]");
            if (args.size() != 1 && args.size() != 3)
                return ctx.fail("usage: print OBJECT-PATH [COMPONENT FIELD]");
            GameObject* obj = ctx.object(args[0]);
            if (!obj) return false;
            if (args.size() == 1) {
                ctx.print(data::dumpObjects({obj}).dump(2));
                return true;
            }
            Component* c = ctx.component(*obj, args[1]);
            Json value;
            if (!c || !readField(ctx, *c, args[2], value)) return false;
            // keep reads this line back: what follows the first \" = \" has to be the bare JSON
            // value.
            ctx.print(args[0] + " " + args[1] + " " + args[2] + " = " + value.dump());
            return true;
        });
    add("print-scene", 0, "print-scene", false, [](ScenarioContext& ctx, const Words&, std::string_view) {
        ctx.print(data::dumpScene(ctx.runtime()).dump(2));
        return true;
    });
    add("set-text", 1, "set-text OBJECT-PATH TEXT", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            GameObject* obj = ctx.object(w[0]);
            std::string* t = obj ? textOf(ctx, *obj) : nullptr;
            // Writes into the component's own string. When a quoted text is malformed, text()
            // fails before assigning, so the old text stays. With nothing after the path the text
            // becomes empty.
            return t && text(ctx, rest, *t);
        });
    add("expect-text", 1, "expect-text OBJECT-PATH TEXT", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            GameObject* obj = ctx.object(w[0]);
            std::string* t = obj ? textOf(ctx, *obj) : nullptr;
            std::string expected;
            // Both sides are text here, so an expected 5 is compared as the string \"5\" and not
            // as a number.
            return t && text(ctx, rest, expected) && expectValue(ctx, "text of " + w[0], expected, *t);
        });
    add("print-text", 1, "print-text OBJECT-PATH", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            GameObject* obj = ctx.object(w[0]);
            std::string* t = obj ? textOf(ctx, *obj) : nullptr;
            // Dumped as JSON so that quotes and line breaks are escaped and the value stays on one
            // line. The added quotes also make keep store \"12\" as text and not as a number.
            if (t) ctx.print(w[0] + " text = " + Json(*t).dump());
            return t != nullptr;
        });
    add("set-active", 2, "set-active OBJECT-PATH true|false", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            GameObject* obj = ctx.object(w[0]);
            bool on = false;
            if (!obj || !boolean(ctx, w[1], on)) return false;
            obj->setActive(on);
            return true;
        });
    add("print-active", 1, "print-active OBJECT-PATH", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            GameObject* obj = ctx.object(w[0]);
            if (!obj) return false;
            // Prints the object's own flag and adds a remark when a parent holds it inactive. The
            // remark has to start with \" (\", where printedValue() cuts it off.
            ctx.print(w[0] + " active = " + (obj->activeSelf() ? "true" : "false") +
                      (obj->activeInHierarchy() ? "" : " (not active in the hierarchy)"));
            return true;
        });
    add("set-position", 1, "set-position OBJECT-PATH [X, Y, Z]", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            GameObject* obj = ctx.object(w[0]);
            Json j;
            Vec3 p;
            ReadError e;
            if (!obj || !ctx.json(rest, j, "a position [x, y, z]")) return false;
            // The position is decoded into a local first, so an array that does not fit fails
            // before the object moves. setPosition() takes world coordinates; print-local shows
            // those relative to the parent.
            if (!FieldCodec<Vec3>::fromJson(p, j, nullptr, e))
                return ctx.fail("expected " + e.expected + ", found " + j.dump());
            obj->transform().setPosition(p);
            return true;
        });

    // [SECTION] checks
    // ---------------------------------------------------------------------------------------
    add("expect-active", 2, "expect-active OBJECT-PATH true|false", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            // Checks the object's own flag. For an object switched on below a parent that is
            // switched off, expect-active finds true and expect-visible finds false.
            GameObject* obj = ctx.object(w[0]);
            bool on = false;
            return obj && boolean(ctx, w[1], on) &&
                   expectValue(ctx, "active flag of " + w[0], on, obj->activeSelf());
        });
    add("expect-visible", 2, "expect-visible OBJECT-PATH true|false", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            GameObject* obj = ctx.object(w[0]);
            bool on = false;
            return obj && boolean(ctx, w[1], on) &&
                   expectValue(ctx, "active in hierarchy of " + w[0], on, obj->activeInHierarchy());
        });
    add("expect-object", 1, "expect-object OBJECT-PATH", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) { return ctx.object(w[0]) != nullptr; });
    add("expect-no-object", 1, "expect-no-object OBJECT-PATH", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            // Asks the runtime directly, because ctx.object() would record a failure for a missing
            // object, which is the wanted outcome here.
            if (ctx.runtime().findByPath(w[0], true))
                return ctx.fail("expected no object at '" + w[0] + "', found one");
            return true;
        });
    add("expect-position", 1, "expect-position OBJECT-PATH [X, Y, Z]", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            GameObject* obj = ctx.object(w[0]);
            Json expected;
            return obj && ctx.json(rest, expected, "a position [x, y, z]") &&
                   expectValue(ctx, "position of " + w[0], expected,
                               FieldCodec<Vec3>::toJson(obj->transform().position(), nullptr));
        });
    add("expect-scene", 1, "expect-scene NAME", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            return expectValue(ctx, "active scene", w[0], ctx.runtime().activeSceneName());
        });
    add("expect-time-scale", 1, "expect-time-scale X", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            double s = 0;
            return number(ctx, w[0], s, "a time scale") &&
                   expectValue(ctx, "time scale", s, static_cast<double>(ctx.runtime().time().timeScale));
        });
    // Shared by the log checks to show what was logged instead. It is local to this function, so
    // the handlers capture it by copy: they live on in the command table after the function
    // returns.
    auto lastLines = [](ScenarioContext& ctx) {
        std::string out;
        const auto& lines = ctx.log().lines();
        // The test avoids an unsigned subtraction below zero: 12 lines start at index 7, and 3
        // lines at 0.
        std::size_t from = lines.size() > 5 ? lines.size() - 5 : 0;
        for (std::size_t i = from; i < lines.size(); ++i)
            out += (out.empty() ? "" : " | ") + lines[i].text;
        return out.empty() ? std::string("no log lines") : "the last lines: " + out;
    };
    add("expect-log", 0, "expect-log TEXT", true,
        [lastLines](ScenarioContext& ctx, const Words&, std::string_view rest) {
            std::string t;
            if (!text(ctx, rest, t)) return false;
            if (!ctx.log().contains(t))
                return ctx.fail("expected the log line " + Json(t).dump() + ", found " + lastLines(ctx));
            return true;
        });
    add("expect-log-prefix", 0, "expect-log-prefix TEXT", true,
        [lastLines](ScenarioContext& ctx, const Words&, std::string_view rest) {
            std::string t;
            if (!text(ctx, rest, t)) return false;
            if (!ctx.log().containsPrefix(t))
                return ctx.fail("expected a log line starting " + Json(t).dump() + ", found " +
                                lastLines(ctx));
            return true;
        });
    add("expect-no-log", 0, "expect-no-log TEXT", true,
        [](ScenarioContext& ctx, const Words&, std::string_view rest) {
            std::string t;
            if (!text(ctx, rest, t)) return false;
            if (ctx.log().contains(t))
                return ctx.fail("expected no log line " + Json(t).dump() + ", found one");
            return true;
        });
    add("clear-log", 0, "clear-log", false, [](ScenarioContext& ctx, const Words&, std::string_view) {
        // Checks look at the whole kept log, so clear it before a step whose line may already have
        // been written earlier.
        ctx.log().clear();
        return true;
    });
    // Sounds made in the world (engine/audio/SoundScape.h): those that started at the listener lately.
    add("expect-sound", 1, "expect-sound CLIP [DELAY-SECONDS]", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            // A negative delay means that any delay will do, which is the case when none is given.
            double delay = -1;
            if (!rest.empty() && !number(ctx, std::string(rest), delay, "a delay in seconds")) return false;
            const auto& started = SoundScape::of(ctx.runtime()).startedSounds();
            std::string seen;
            // Goes from the newest sound back and accepts the first one that fits. Other starts of
            // the clip are collected in `seen`, so the message can tell a wrong delay from a clip
            // that never started.
            for (auto it = started.rbegin(); it != started.rend(); ++it) {
                if (it->clip != w[0]) continue;
                const double took = it->started - it->made;
                // Within one frame: a sound starts in the first frame that has reached its arrival.
                if (delay < 0 || std::abs(took - delay) <= ctx.runtime().time().deltaTime + 1e-6) return true;
                seen += (seen.empty() ? "" : ", ") + std::to_string(took) + " s";
            }
            if (!seen.empty())
                return ctx.fail("expected " + w[0] + " to start " + std::string(rest) +
                                " s after it was made, found " + seen);
            // Reached only when the clip is not in the record at all, so the clips that did start
            // are listed.
            std::string names;
            for (const PlacedSound& s : started)
                names += (names.empty() ? "" : ", ") + s.clip;
            return ctx.fail("expected the sound " + w[0] + " to have started, found " +
                            (names.empty() ? std::string("none") : names));
        });
    add("expect-no-sound", 1, "expect-no-sound CLIP", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            for (const PlacedSound& s : SoundScape::of(ctx.runtime()).startedSounds())
                if (s.clip == w[0]) return ctx.fail("expected no sound " + w[0] + ", found one");
            return true;
        });
    add("clear-sounds", 0, "clear-sounds", false, [](ScenarioContext& ctx, const Words&, std::string_view) {
        // Empties the record that expect-sound and expect-no-sound search, so that later checks
        // see only sounds started from here on.
        SoundScape::of(ctx.runtime()).clearRecord();
        return true;
    });
    add("expect-file", 0, "expect-file PATH", true,
        [](ScenarioContext& ctx, const Words&, std::string_view rest) {
            std::string p;
            // An empty path is refused, since filePath() would turn it into the persistent folder
            // itself.
            if (!text(ctx, rest, p) || p.empty()) return ctx.fail("usage: expect-file PATH");
            if (!folders::fileExists(filePath(p)))
                return ctx.fail("expected the file " + filePath(p) + ", found none");
            return true;
        });
    add("expect-no-file", 0, "expect-no-file PATH", true,
        [](ScenarioContext& ctx, const Words&, std::string_view rest) {
            std::string p;
            if (!text(ctx, rest, p) || p.empty()) return ctx.fail("usage: expect-no-file PATH");
            if (folders::fileExists(filePath(p)))
                return ctx.fail("expected no file " + filePath(p) + ", found one");
            return true;
        });
    add("echo", 0, "echo TEXT", true, [](ScenarioContext& ctx, const Words&, std::string_view rest) {
        std::string t;
        if (!text(ctx, rest, t)) return false;
        ctx.print(t);
        return true;
    });
    add("stop", 0, "stop [MESSAGE]", true, [](ScenarioContext& ctx, const Words&, std::string_view rest) {
        std::string t;
        if (!text(ctx, rest, t)) return false;
        // Stopping counts as success, so the command returns true; `fail` is the one to end with
        // an error.
        ctx.stop(t);
        return true;
    });
    add("fail", 0, "fail MESSAGE", true, [](ScenarioContext& ctx, const Words&, std::string_view rest) {
        std::string t;
        if (!text(ctx, rest, t)) return false;
        return ctx.fail(t.empty() ? "the script failed" : t);
    });

    // [SECTION] waits
    // ----------------------------------------------------------------------------------------
    add("wait-http", 0, "wait-http [SECONDS]", true,
        [](ScenarioContext& ctx, const Words&, std::string_view rest) {
            // The limit used when no seconds are given.
            double limit = 30;
            if (!rest.empty() && !number(ctx, std::string(rest), limit, "seconds")) return false;
            if (limit <= 0 || limit > 3600)
                return ctx.fail("expected seconds above 0, found " + std::string(rest));
            // Real seconds: this waits for the network, whose speed is not the game's.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
            // The client is asked for again in each round, so no pointer to it is held across a
            // frame. Without a client there is nothing to wait for and the command succeeds.
            while (net::HttpClient* http = net::HttpClient::current()) {
                if (http->inFlight() == 0) break;
                // Tested only while something is in flight, so answers that arrive in the last
                // frame before the deadline still count.
                if (std::chrono::steady_clock::now() >= deadline)
                    return ctx.fail(std::to_string(http->inFlight()) +
                                    " HTTP request(s) still in flight after " + std::to_string(limit) + " s");
                if (ctx.runtime().quitRequested())
                    return ctx.fail("the game quit while HTTP requests were in flight");
                // Waits for the network for up to a frame time before stepping, so this loop does
                // not spin through frames while an answer is on its way.
                pacedFrame(ctx);
            }
            return true;
        });
    add("wait-log", 1, "wait-log SECONDS TEXT", true,
        [lastLines](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            double limit = 0;
            std::string t;
            if (!number(ctx, w[0], limit, "seconds") || !text(ctx, rest, t)) return false;
            if (limit < 0 || limit > 1e6) return ctx.fail("expected seconds from 0, found " + w[0]);
            // Counted in frames and not by the clock: 0.5 s at 1/60 s per frame is 30 frames. With
            // requests in flight pacedFrame() may stretch the real time.
            auto frames = static_cast<std::uint64_t>(std::ceil(limit / ctx.frameTime() - 1e-6));
            // The log is searched before each frame and once more after the last. A line that is
            // already there succeeds without running a frame, and 0 seconds is a plain check.
            for (std::uint64_t i = 0; !ctx.log().contains(t); ++i) {
                if (i >= frames || ctx.runtime().quitRequested())
                    return ctx.fail("expected the log line " + Json(t).dump() + " within " + w[0] +
                                    " s, found " + lastLines(ctx));
                pacedFrame(ctx);
            }
            return true;
        });

    // [SECTION] stored state
    // -----------------------------------------------------------------------------------
    add("store-set", 2, "store-set KEY N", false, [](ScenarioContext& ctx, const Words& w, std::string_view) {
        std::int32_t n = 0;
        if (!integer(ctx, w[1], n, "a whole number")) return false;
        SettingsStore::global().setInt(w[0], n);
        return true;
    });
    add("store-delete", 1, "store-delete KEY", false, [](ScenarioContext&, const Words& w, std::string_view) {
        SettingsStore::global().deleteKey(w[0]);
        return true;
    });
    add("expect-store", 2, "expect-store KEY N|absent", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            SettingsStore& store = SettingsStore::global();
            // The word absent asks for a missing key. A number is compared with what getInt()
            // returns without asking hasKey(), so use absent where the difference between a
            // missing key and a value matters.
            if (w[1] == "absent") {
                if (store.hasKey(w[0]))
                    return ctx.fail("expected no settings-store key " + w[0] + ", found " +
                                    std::to_string(store.getInt(w[0])));
                return true;
            }
            std::int32_t n = 0;
            return integer(ctx, w[1], n, "a whole number or absent") &&
                   expectValue(ctx, "settings-store key " + w[0], n, store.getInt(w[0]));
        });
    add("print-store", 1, "print-store KEY", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            SettingsStore& store = SettingsStore::global();
            ctx.print("store " + w[0] + " = " +
                      (store.hasKey(w[0]) ? std::to_string(store.getInt(w[0])) : "absent"));
            return true;
        });
    add("set-static", 1, "set-static CLASS.FIELD JSON-VALUE", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            Json value;
            std::string error;
            if (!ctx.json(rest, value)) return false;
            // The static fields explain in `error` why a name or value was refused; the name is
            // put in front of it.
            if (!StaticFields::global().set(w[0], value, error)) return ctx.fail(w[0] + ": " + error);
            return true;
        });
    add("expect-static", 1, "expect-static CLASS.FIELD JSON-VALUE", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            Json expected, found;
            std::string error;
            if (!ctx.json(rest, expected)) return false;
            if (!StaticFields::global().get(w[0], found, error)) return ctx.fail(w[0] + ": " + error);
            return expectValue(ctx, w[0], expected, found);
        });
    add("print-static", 1, "print-static CLASS.FIELD", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            Json found;
            std::string error;
            if (!StaticFields::global().get(w[0], found, error)) return ctx.fail(w[0] + ": " + error);
            ctx.print(w[0] + " = " + found.dump());
            return true;
        });
    add("remove-file", 0, "remove-file PATH", true,
        [](ScenarioContext& ctx, const Words&, std::string_view rest) {
            std::string p, full;
            // persistentFile() limits deletion to relative paths without dot segments, so an
            // absolute path that expect-file accepts is refused here.
            if (!text(ctx, rest, p) || !persistentFile(ctx, p, full)) return false;
            // A missing file is an error and not a silent success, so a script notices when the
            // game never wrote it.
            if (!folders::fileExists(full))
                return ctx.fail("expected the file " + full + " to remove, found none");
            if (!folders::deleteFile(full)) return ctx.fail("cannot remove " + full);
            return true;
        });

    // [SECTION] the scene's contents
    // ---------------------------------------------------------------------------------
    add("expect-count", 3, "expect-count component|name VALUE N", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            std::size_t found = 0;
            std::int32_t expected = 0;
            // Only objects active in the hierarchy are counted, so hiding a parent takes its
            // children out of the number as well.
            if (!countObjects(ctx, w[0], w[1], found) || !integer(ctx, w[2], expected, "a count"))
                return false;
            return expectValue(ctx, "objects with the " + w[0] + " " + w[1], expected,
                               static_cast<long long>(found));
        });
    add("print-count", 2, "print-count component|name VALUE", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            std::size_t found = 0;
            if (!countObjects(ctx, w[0], w[1], found)) return false;
            ctx.print("objects with the " + w[0] + " " + w[1] + " = " + std::to_string(found));
            return true;
        });
    add("expect-sky", 0, "expect-sky MATERIAL-NAME", true,
        [](ScenarioContext& ctx, const Words&, std::string_view rest) {
            // The whole rest of the line is the name, so a material name with spaces needs no
            // quotes.
            std::string t;
            return text(ctx, rest, t) && expectValue(ctx, "sky material", t, RenderSettings::skybox().name);
        });
    add("print-sky", 0, "print-sky", false, [](ScenarioContext& ctx, const Words&, std::string_view) {
        ctx.print("sky material = " + Json(RenderSettings::skybox().name).dump());
        return true;
    });
    add("place-at-distance", 3, "place-at-distance OBJECT-PATH TARGET-PATH DISTANCE [MEASURED-FROM-PATH]",
        true, [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            GameObject* mover = ctx.object(w[0]);
            // The target is looked up only once the mover was found, so a single failure is
            // reported.
            GameObject* target = mover ? ctx.object(w[1]) : nullptr;
            double d = 0;
            if (!target || !number(ctx, w[2], d, "a distance")) return false;
            if (d < 0) return ctx.fail("expected a distance from 0, found " + w[2]);
            GameObject* from = mover;
            if (!rest.empty()) {
                std::string p;
                // The distance is measured from this object while the mover is what gets moved. It
                // has to move along with the mover, as a child does, or it will not end up at the
                // distance.
                if (!text(ctx, rest, p) || !(from = ctx.object(p))) return false;
            }
            // Along the line from the target through the measured point; straight behind the target when
            // the two coincide.
            const Vec3 aim = target->transform().position();
            Vec3 away = (from->transform().position() - aim).normalized();
            if (away == Vec3::zero()) away = -target->transform().forward();
            // With the target at z = 0, the measured point at 4, the mover at 5 and a distance of
            // 10, the shift is 6: the mover goes to 11 and the measured point, carried along, to
            // 10.
            const Vec3 shift = aim + away * static_cast<float>(d) - from->transform().position();
            mover->transform().setPosition(mover->transform().position() + shift);
            return true;
        });

    // [SECTION] kept values and comparisons
    // ---------------------------------------------------------------------------------
    add("keep", 1, "keep NAME PRINT-COMMAND [ARGUMENTS]", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            if (w[0].empty() || w[0].find_first_of("${} ") != std::string::npos)
                return ctx.fail("expected a name of letters, digits, - or _, found '" + w[0] + "'");
            if (rest.empty()) return ctx.fail("usage: keep NAME PRINT-COMMAND [ARGUMENTS]");
            // Remembers where the output ended, so that only what the nested command prints is
            // searched for a value.
            const std::size_t before = ctx.output().size();
            // Runs the rest as a command of its own: \"keep coins print-store coins\" prints
            // \"store coins = 12\" and keeps the number 12. If that command fails, nothing is
            // kept.
            if (!ctx.runLine(rest)) return false;
            Json value;
            if (!printedValue(ctx.output().substr(before), value))
                return ctx.fail("'" + std::string(rest) + "' printed no value (NAME = VALUE) to keep");
            ctx.keep(w[0], std::move(value));
            return true;
        });
    add("compare", 3, "compare VALUE =|!=|<|<=|>|>= VALUE", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            const Json a = wordValue(w[0]), b = wordValue(w[2]);
            const std::string& op = w[1];
            bool holds = false;
            if (op == "=" || op == "!=") {
                // One line for both operators: for != the right side is false, so the comparison
                // holds exactly when the values are not equal.
                holds = scenarioValuesEqual(a, b) == (op == "=");
            } else if (op == "<" || op == "<=" || op == ">" || op == ">=") {
                // Ordering is defined for numbers only. Text such as \"absent\" from a kept value
                // fails with its own message instead of comparing as false.
                if (!a.is_number() || !b.is_number())
                    return ctx.fail("compare: " + op + " orders numbers, found " + a.dump() + " and " +
                                    b.dump());
                const double x = a.get<double>(), y = b.get<double>();
                // These are plain comparisons of doubles, without the slack that expect-range
                // allows at its ends.
                holds = op == "<" ? x < y : op == "<=" ? x <= y : op == ">" ? x > y : x >= y;
            } else {
                return ctx.fail("expected one of = != < <= > >=, found '" + op + "'");
            }
            if (!holds)
                return ctx.fail("expected " + a.dump() + " " + op + " " + b.dump() + ", which is false");
            return true;
        });
    add("expect-range", 3, "expect-range OBJECT-PATH COMPONENT FIELD[/POINTER] [MIN, MAX]", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            GameObject* obj = ctx.object(w[0]);
            Component* c = obj ? ctx.component(*obj, w[1]) : nullptr;
            double lo = 0, hi = 0;
            Json found;
            if (!c || !range(ctx, rest, lo, hi) || !readField(ctx, *c, w[2], found)) return false;
            // For an array, each number in it has to lie in the range, so one check covers a
            // position or a table.
            if (!valueWithin(found, lo, hi))
                return ctx.fail(w[0] + " " + w[1] + " " + w[2] + ": expected within " + std::string(rest) +
                                ", found " + found.dump());
            return true;
        });
    add("expect-each", 1, "expect-each NAME inside [[X0, Y0, Z0], [X1, Y1, Z1]] | COMPONENT FIELD JSON", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            const std::vector<GameObject*> objects = objectsNamed(ctx, w[0]);
            // No match is a failure, because the loops below would otherwise pass without having
            // checked an object.
            if (objects.empty()) return ctx.fail("expected objects named '" + w[0] + "', found none active");
            // Names the object by its place from 1 and its path, since these objects share one
            // name.
            const auto which = [&](std::size_t i) {
                return w[0] + " " + std::to_string(i + 1) + " of " + std::to_string(objects.size()) + " (" +
                       scenarioObjectPath(*objects[i]) + ")";
            };
            std::string_view after = rest;
            const std::string kind = takeWord(after);
            // The word \"inside\" picks the box form, so it is never looked up as a component.
            if (kind == "inside") {
                Json box;
                if (!ctx.json(after, box, "a box [[X0, Y0, Z0], [X1, Y1, Z1]]")) return false;
                Vec3 lo, hi;
                ReadError e;
                if (!box.is_array() || box.size() != 2 ||
                    !FieldCodec<Vec3>::fromJson(lo, box[0], nullptr, e) ||
                    !FieldCodec<Vec3>::fromJson(hi, box[1], nullptr, e))
                    return ctx.fail("expected a box [[X0, Y0, Z0], [X1, Y1, Z1]], found " + box.dump());
                for (std::size_t i = 0; i < objects.size(); ++i) {
                    const Vec3 p = objects[i]->transform().position();
                    // World positions are tested axis by axis, with within()'s slack at the faces.
                    // The corners are not sorted: the first must hold the lower value on each
                    // axis, or no position passes.
                    if (!within(p.x, lo.x, hi.x) || !within(p.y, lo.y, hi.y) || !within(p.z, lo.z, hi.z))
                        return ctx.fail(which(i) + ": expected inside " + box.dump() + ", found " +
                                        FieldCodec<Vec3>::toJson(p, nullptr).dump());
                }
                return true;
            }
            const std::string field = takeWord(after);
            Json expected;
            // Tested before parsing, so a missing field or value gives the usage line and not a
            // JSON error.
            if (field.empty() || after.empty())
                return ctx.fail("usage: expect-each NAME inside BOX | COMPONENT FIELD JSON");
            if (!ctx.json(after, expected)) return false;
            for (std::size_t i = 0; i < objects.size(); ++i) {
                // Each object of that name must have the component; the first one without it, or
                // with another value, ends the command.
                Component* c = ctx.component(*objects[i], kind);
                Json found;
                if (!c || !readField(ctx, *c, field, found)) return false;
                if (!scenarioValuesEqual(expected, found))
                    return ctx.fail(which(i) + " " + kind + " " + field + ": expected " + expected.dump() +
                                    ", found " + found.dump());
            }
            return true;
        });

    // [SECTION] rotations and quitting
    // -------------------------------------------------------------------------------
    add("print-rotation", 1, "print-rotation OBJECT-PATH", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            GameObject* obj = ctx.object(w[0]);
            if (!obj) return false;
            ctx.print(w[0] + " rotation = " +
                      FieldCodec<Vec3>::toJson(obj->transform().eulerAngles(), nullptr).dump());
            return true;
        });
    add("print-local", 1, "print-local OBJECT-PATH", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            GameObject* obj = ctx.object(w[0]);
            if (!obj) return false;
            // Position and rotation go into one JSON object, so a single keep stores both,
            // relative to the parent.
            Json local = Json::object();
            local["position"] = FieldCodec<Vec3>::toJson(obj->transform().localPosition(), nullptr);
            local["rotation"] = FieldCodec<Vec3>::toJson(obj->transform().localEulerAngles(), nullptr);
            ctx.print(w[0] + " local = " + local.dump());
            return true;
        });
    add("expect-rotation", 1, "expect-rotation OBJECT-PATH [X, Y, Z] [within DEGREES]", true,
        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
            GameObject* obj = ctx.object(w[0]);
            if (!obj) return false;
            double tolerance = 0.05;
            std::string_view angles = rest;
            // \"within\" counts only after the last bracket. For \"[0, 90, 0] within 2\" the
            // angles are the part before it and the tolerance is 2. Without a bracket rfind()
            // gives npos, the test is false and the whole text goes to the JSON reader, which
            // reports it.
            if (const std::size_t at = rest.rfind("within");
                at != std::string_view::npos && at > rest.rfind(']')) {
                angles = rest.substr(0, at);
                std::string t(rest.substr(at + 6));
                // Takes off leading blanks. If nothing but blanks follows, the text becomes empty
                // and number() refuses it.
                t.erase(0, t.find_first_not_of(" \t"));
                if (!number(ctx, t, tolerance, "degrees")) return false;
                if (tolerance < 0) return ctx.fail("expected degrees from 0, found " + t);
            }
            Json j;
            Vec3 degrees;
            ReadError e;
            if (!ctx.json(angles, j, "angles [X, Y, Z]")) return false;
            if (!FieldCodec<Vec3>::fromJson(degrees, j, nullptr, e))
                return ctx.fail("expected angles [X, Y, Z] in degrees, found " + j.dump());
            const Quat found = obj->transform().rotation();
            // The rotations are compared, not the angles, since different triples can mean the
            // same turn: [0, -90, 0] and [0, 270, 0] are 0 degrees apart.
            const double off = degreesBetween(Quat::euler(degrees), found);
            if (off > tolerance)
                return ctx.fail("rotation of " + w[0] + ": expected " + j.dump() + ", found " +
                                FieldCodec<Vec3>::toJson(found.eulerAngles(), nullptr).dump() + " (" +
                                std::to_string(off) + " degrees apart)");
            return true;
        });
    add("expect-quit", 1, "expect-quit true|false", false,
        [](ScenarioContext& ctx, const Words& w, std::string_view) {
            bool asked = false;
            // Checks only whether the game has asked to quit; with false it makes sure that it has
            // not.
            return boolean(ctx, w[0], asked) &&
                   expectValue(ctx, "the game asked to quit", asked, ctx.runtime().quitRequested());
        });
}

} // namespace qs::scenario
