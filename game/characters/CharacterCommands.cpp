// Scenario commands for characters: counting tagged characters, how far a character moved, whether a
// behaviour runs. (Animation and navigation states have those modules' own commands.)

#include "characters/CharactersTypes.h"

#include "scenario/ScenarioCommands.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

using Words = std::vector<std::string>;

/// Where `mark-position` saw each object, by path.
std::map<std::string, qs::Vec3>& marks() {
    // Created on first use and kept until the process ends, so a mark set by one command is there
    // for a later one. Marking the same path again replaces the position.
    static std::map<std::string, qs::Vec3> m;
    return m;
}

// Copies the view because strtod needs a terminated string, then accepts the text only if it was
// read to its end and is finite: "2.5" passes, while "2.5m", empty text, "inf" and "1e999" fail
// the command.
bool number(qs::ScenarioContext& ctx, std::string_view text, double& out) {
    const std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !std::isfinite(out))
        return ctx.fail("expected a number, found '" + s + "'");
    return true;
}

/// "N", "= N", ">= N", "<= N", "> N" or "< N" against `found`.
bool compare(qs::ScenarioContext& ctx, const std::string& what, std::string_view rest, double found) {
    std::string op = "=";
    std::string_view value = rest;
    // The two-character operators come first: for ">= 3" a match on ">" would leave "= 3", which
    // is no number. Text without an operator, such as "3", keeps the default "=" and is taken
    // whole.
    for (const char* candidate : {">=", "<=", ">", "<", "="}) {
        std::string_view c(candidate);
        if (rest.substr(0, c.size()) == c) {
            op = c;
            value = rest.substr(c.size());
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            break;
        }
    }
    double expected = 0;
    if (!number(ctx, value, expected)) return false;
    // Only equality has a tolerance, relative above 1 and fixed below it: an expected 200 accepts
    // a difference of up to 0.002, an expected 0.5 one of up to 0.00001. The orderings compare
    // exactly.
    const bool ok = op == "="    ? std::fabs(found - expected) <= 1e-5 * std::max(1.0, std::fabs(expected))
                    : op == ">=" ? found >= expected
                    : op == "<=" ? found <= expected
                    : op == ">"  ? found > expected
                                 : found < expected;
    if (ok) return true;
    char text[64];
    std::snprintf(text, sizeof text, "%g", found);
    return ctx.fail(what + ": expected " + op + " " + std::string(value) + ", found " + text);
}

// The return value tells whether the text could be read, not what it said: "false" sets out to
// false and still returns true.
bool boolean(qs::ScenarioContext& ctx, std::string_view text, bool& out) {
    if (text == "true") return out = true, true;
    if (text == "false") return out = false, true;
    return ctx.fail("expected true or false, found '" + std::string(text) + "'");
}

void add(const char* name, int words, const char* usage, bool takesRest, qs::ScenarioHandler handler) {
    qs::addScenarioCommand(name, {words, usage, std::move(handler), takesRest});
}

} // namespace

void registerCharactersCommands() {
    add("expect-tagged", 1, "expect-tagged TAG [>=|<=|>|<] N", true,
        [](qs::ScenarioContext& ctx, const Words& w, std::string_view rest) {
            // Turned into a double so that counts and distances can share compare.
            const auto count = static_cast<double>(ctx.runtime().findGameObjectsWithTag(w[0]).size());
            return compare(ctx, "active objects tagged " + w[0], rest, count);
        });
    add("mark-position", 1, "mark-position OBJECT-PATH", false,
        [](qs::ScenarioContext& ctx, const Words& w, std::string_view) {
            qs::GameObject* obj = ctx.object(w[0]);
            if (!obj) return false;
            marks()[w[0]] = obj->transform().position();
            return true;
        });
    add("expect-moved", 1, "expect-moved OBJECT-PATH [>=|<=|>|<] DISTANCE", true,
        [](qs::ScenarioContext& ctx, const Words& w, std::string_view rest) {
            // The path text is the key, so it must be spelled as it was for mark-position. The
            // distance is the straight line from the mark to the present position, not the way
            // walked: from (0, 0, 0) to (3, 0, 4) it is 5.
            auto it = marks().find(w[0]);
            if (it == marks().end()) return ctx.fail("no mark-position of '" + w[0] + "' before");
            qs::GameObject* obj = ctx.object(w[0]);
            if (!obj) return false;
            return compare(ctx, "distance moved by " + w[0], rest,
                           qs::distance(it->second, obj->transform().position()));
        });
    add("expect-distance", 2, "expect-distance OBJECT-PATH OBJECT-PATH [>=|<=|>|<] DISTANCE", true,
        [](qs::ScenarioContext& ctx, const Words& w, std::string_view rest) {
            qs::GameObject* a = ctx.object(w[0]);
            // The second path is looked up only once the first was found, so testing b alone
            // covers both.
            qs::GameObject* b = a ? ctx.object(w[1]) : nullptr;
            if (!b) return false;
            return compare(ctx, "distance from " + w[0] + " to " + w[1], rest,
                           qs::distance(a->transform().position(), b->transform().position()));
        });
    add("expect-running", 2, "expect-running OBJECT-PATH COMPONENT true|false", true,
        [](qs::ScenarioContext& ctx, const Words& w, std::string_view rest) {
            qs::GameObject* obj = ctx.object(w[0]);
            // A missing object leaves the component null as well, so one test covers both, and the
            // expected word is parsed only when there is a component to check.
            qs::Component* c = obj ? ctx.component(*obj, w[1]) : nullptr;
            bool expected = false;
            if (!c || !boolean(ctx, rest, expected)) return false;
            if (c->isActiveAndEnabled() == expected) return true;
            return ctx.fail(w[1] + " of " + w[0] + (expected ? " is not running" : " is running"));
        });
}
