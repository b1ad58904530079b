// Scenario commands that read and set a body's animation (docs/scenarios.md): the controller's state,
// parameters and normalised time, the clip player's clip.

#include "anim/AnimAssets.h"
#include "anim/Animation.h"
#include "anim/Animator.h"
#include "core/GameObject.h"
#include "scenario/ScenarioCommands.h"

#include <cmath>
#include <cstdlib>

namespace qs::anim {

namespace {

using Words = std::vector<std::string>;

// The object's (or the first below it) animation controller, else clip player, as one JSON value.
bool animationState(ScenarioContext& ctx, const std::string& path, Json& out) {
    GameObject* obj = ctx.object(path);
    if (!obj) return false;
    // An Animator at or below the object wins, even when an Animation sits closer to it.
    if (auto* a = obj->getComponentInChildren<Animator>(true)) {
        // These keys are what expect-anim looks up, so renaming one breaks scenarios. Both kinds
        // of player supply "clip" and "time"; expect-anim-time relies on the latter.
        out = {{"state", std::string(a->currentState())},
               {"clip", std::string(a->currentClip())},
               {"time", a->normalizedTime()},
               {"speed", a->speed()},
               {"parameters", a->parameters()}};
        return true;
    }
    if (auto* p = obj->getComponentInChildren<Animation>(true)) {
        out = {{"clip", std::string(p->currentClip())},
               {"time", p->normalizedTime()},
               {"playing", p->isPlaying()},
               {"queued", p->queuedCount()}};
        return true;
    }
    return ctx.fail(path + " has no Animator or Animation");
}

// For the commands that set values: an Animation alone does not do here. The missing component is
// reported before returning, so callers need only check for nullptr.
Animator* animator(ScenarioContext& ctx, const std::string& path) {
    GameObject* obj = ctx.object(path);
    if (!obj) return nullptr;
    auto* a = obj->getComponentInChildren<Animator>(true);
    if (!a) ctx.fail(path + " has no Animator");
    return a;
}

} // namespace

// In each entry the number equals how many words the handler indexes in w, and the last flag is
// true just for handlers that read rest, which carries JSON such as [0.2, 0.8] with its spaces.
// Keep both in step when a handler changes.
void registerScenarioCommands() {
    addScenarioCommand("print-anim", {1, "print-anim OBJECT-PATH",
                                      [](ScenarioContext& ctx, const Words& w, std::string_view) {
                                          Json state;
                                          if (!animationState(ctx, w[0], state)) return false;
                                          ctx.print(w[0] + " animation = " + state.dump());
                                          return true;
                                      },
                                      false});
    addScenarioCommand("expect-anim",
                       {2, "expect-anim OBJECT-PATH state|clip|playing|speed|parameters/NAME JSON-VALUE",
                        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
                            Json state, expected;
                            // The state is fetched first, so a missing object or component ends
                            // the command before the JSON is parsed.
                            if (!animationState(ctx, w[0], state) || !ctx.json(rest, expected)) return false;
                            Json found;
                            try {
                                // The word becomes a JSON pointer: "parameters/Speed" turns into
                                // "/parameters/Speed" and reaches into the nested object. A '/' or
                                // '~' inside a parameter's own name must be written ~1 or ~0.
                                // Using at() makes an absent key throw instead of yielding null.
                                found = state.at(Json::json_pointer("/" + w[1]));
                            } catch (const Json::exception&) {
                                // The base exception type covers both an absent key and a
                                // malformed pointer. The whole state goes into the message so that
                                // the scenario's writer can see which keys exist.
                                return ctx.fail("animation of " + w[0] + " has no '" + w[1] + "' (it is " +
                                                state.dump() + ")");
                            }
                            if (!scenarioValuesEqual(expected, found))
                                return ctx.fail(w[1] + " of the animation of " + w[0] + ": expected " +
                                                expected.dump() + ", found " + found.dump());
                            return true;
                        },
                        true});
    addScenarioCommand("expect-anim-time",
                       {1, "expect-anim-time OBJECT-PATH [MIN, MAX]",
                        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
                            Json state, range;
                            if (!animationState(ctx, w[0], state) || !ctx.json(rest, range, "[MIN, MAX]"))
                                return false;
                            // The order of these tests matters: indexing an object such as {"min":
                            // 0} by number throws, and indexing past the end of a short array
                            // would grow it.
                            if (!range.is_array() || range.size() != 2 || !range[0].is_number() ||
                                !range[1].is_number())
                                return ctx.fail("expected [MIN, MAX], found " + range.dump());
                            // Both ends are inclusive: with [0.25, 0.75] a time of 0.25 passes and
                            // 0.8 fails. A reversed range such as [0.75, 0.25] rejects every
                            // ordinary time.
                            double t = state["time"].get<double>();
                            if (t < range[0].get<double>() || t > range[1].get<double>())
                                return ctx.fail("normalised time of " + w[0] + ": expected within " +
                                                range.dump() + ", found " + std::to_string(t));
                            return true;
                        },
                        true});
    addScenarioCommand("set-anim-param",
                       {2, "set-anim-param OBJECT-PATH NAME true|false|NUMBER",
                        [](ScenarioContext& ctx, const Words& w, std::string_view rest) {
                            Animator* a = animator(ctx, w[0]);
                            Json value;
                            if (!a || !ctx.json(rest, value)) return false;
                            // The JSON type picks the setter, not the parameter's declared type:
                            // true goes to setBool, while 1 and 0.5 both go to setFloat. A quoted
                            // "true" is a string and fails.
                            if (value.is_boolean())
                                a->setBool(w[1], value.get<bool>());
                            else if (value.is_number())
                                a->setFloat(w[1], value.get<float>());
                            else
                                return ctx.fail("expected true, false or a number, found " + value.dump());
                            return true;
                        },
                        true});
    addScenarioCommand("set-anim-trigger", {2, "set-anim-trigger OBJECT-PATH NAME",
                                            [](ScenarioContext& ctx, const Words& w, std::string_view) {
                                                Animator* a = animator(ctx, w[0]);
                                                // The outcome depends only on finding an Animator,
                                                // whose absence animator() has already reported.
                                                if (a) a->setTrigger(w[1]);
                                                return a != nullptr;
                                            },
                                            false});
}

} // namespace qs::anim
