/*
 * Lets a scenario script send navigation agents to places, wait for them and check their state and
 * mesh. registerNavScenarioCommands ties each command's name to a handler, which gets the
 * command's leading words, the rest of its line as text, and the context. A handler looks its
 * agent up through agentAt where it needs one and returns true when the step passed. Printing,
 * checking and the message of a wait that ran out all show an agent through stateOf, so a field
 * added there appears in all three.
 */
#include "nav/NavScenarioCommands.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "nav/NavMeshAgent.h"
#include "nav/NavWorld.h"
#include "scenario/ScenarioCommands.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace qs {

namespace {

using Words = std::vector<std::string>;

// Reports a missing component itself, so on null the callers just return false without a message
// of their own.
NavMeshAgent* agentAt(ScenarioContext& ctx, const std::string& path) {
    GameObject* obj = ctx.object(path);
    if (!obj) return nullptr;
    auto* agent = obj->getComponent<NavMeshAgent>();
    if (!agent) ctx.fail(path + " has no NavMeshAgent");
    return agent;
}

// Uses the same codec that set-destination reads with, so a printed position can be given back as
// a destination.
Json vec(Vec3 v) {
    return FieldCodec<Vec3>::toJson(v, nullptr);
}

/// What print-agent shows and expect-agent checks.
Json stateOf(const NavMeshAgent& a) {
    return {{"destination", vec(a.destination())},
            {"remainingDistance", a.remainingDistance()},
            {"hasPath", a.hasPath()},
            {"pathPending", a.pathPending()},
            {"position", vec(a.transform().position())},
            {"stopped", a.isStopped()},
            {"onNavMesh", a.isOnNavMesh()}};
}

// An agent whose path is still being worked out may have no path yet either, so `pathPending` must
// be tested too. The floor of 0.05 lets an agent with a stopping distance of 0 arrive without
// hitting the point exactly.
bool arrived(const NavMeshAgent& a) {
    return a.isOnNavMesh() && !a.pathPending() && !a.hasPath() &&
           a.remainingDistance() <= std::max(a.stoppingDistance, 0.05f);
}

/// Within `tolerance`: numbers apart by at most it, positions by at most it in distance.
bool near(const Json& expected, const Json& found, double tolerance) {
    if (expected.is_number() && found.is_number())
        return std::fabs(expected.get<double>() - found.get<double>()) <= tolerance;
    if (expected.is_array() && found.is_array() && expected.size() == 3 && found.size() == 3) {
        // Straight-line distance, not a limit for each axis: [1, 0, 2] against [1, 0.3, 2.4] is
        // 0.5 apart, so a tolerance of 0.6 passes and 0.4 fails.
        double d = 0;
        for (int i = 0; i < 3; ++i) {
            // Only the expected side is tested, because it comes from the script and may hold
            // anything; the found side was built from a Vec3.
            if (!expected[i].is_number()) return false;
            double e = expected[i].get<double>() - found[i].get<double>();
            d += e * e;
        }
        return std::sqrt(d) <= tolerance;
    }
    // Values that are neither two numbers nor two triples, such as booleans, have no distance and
    // are compared without the tolerance.
    return scenarioValuesEqual(expected, found);
}

bool setDestination(ScenarioContext& ctx, const Words& w, std::string_view rest) {
    NavMeshAgent* agent = agentAt(ctx, w[0]);
    Json j;
    // A missing agent ends the step before the JSON is read, so only the first problem is
    // reported.
    if (!agent || !ctx.json(rest, j, "a destination [x, y, z]")) return false;
    Vec3 point;
    ReadError e;
    if (!FieldCodec<Vec3>::fromJson(point, j, nullptr, e))
        return ctx.fail("expected a destination [x, y, z]");
    if (!agent->setDestination(point)) return ctx.fail(w[0] + " refused the destination " + j.dump());
    return true;
}

bool printAgent(ScenarioContext& ctx, const Words& w, std::string_view) {
    NavMeshAgent* agent = agentAt(ctx, w[0]);
    if (agent) ctx.print(w[0] + " agent = " + stateOf(*agent).dump());
    return agent != nullptr;
}

bool expectAgent(ScenarioContext& ctx, const Words& w, std::string_view rest) {
    NavMeshAgent* agent = agentAt(ctx, w[0]);
    if (!agent) return false;
    const Json state = stateOf(*agent);
    // Must come before the lookups of `state[w[1]]` below, which count on the key being there.
    if (!state.contains(w[1]))
        return ctx.fail("an agent has no '" + w[1] +
                        "' (destination, remainingDistance, hasPath, pathPending, "
                        "position, stopped, onNavMesh)");
    // "> N" or "< N" for a number (a path longer than the straight way), else JSON, optionally followed by
    // "within TOLERANCE".
    std::string text(rest);
    // The space after the sign is required. No JSON value begins with either sign, so the two
    // forms cannot be confused.
    if (text.size() > 2 && (text[0] == '>' || text[0] == '<') && text[1] == ' ') {
        const std::string number = text.substr(2);
        char* end = nullptr;
        const double bound = std::strtod(number.c_str(), &end);
        // The whole text has to be a number: "5m" stops strtod at the m and is refused.
        if (end == number.c_str() || *end != '\0')
            return ctx.fail("expected a number after " + text.substr(0, 1));
        const Json& found = state[w[1]];
        if (!found.is_number()) return ctx.fail(w[1] + " is not a number");
        const double value = found.get<double>();
        // Both comparisons are strict, so a value equal to the bound fails either way.
        if (text[0] == '>' ? value > bound : value < bound) return true;
        return ctx.fail(w[1] + " of " + w[0] + ": expected " + text + ", found " + found.dump());
    }
    // Negative means that no tolerance was given; one from the script is refused below 0, so 0
    // remains usable.
    double tolerance = -1;
    // The last " within " counts, and 8 is its length with both spaces. "[1, 0, 2] within 0.5"
    // leaves "[1, 0, 2]" to be read as JSON and 0.5 as the tolerance.
    if (std::size_t at = text.rfind(" within "); at != std::string::npos) {
        const std::string number = text.substr(at + 8);
        char* end = nullptr;
        tolerance = std::strtod(number.c_str(), &end);
        if (end == number.c_str() || *end != '\0' || tolerance < 0)
            return ctx.fail("expected a tolerance after within");
        text.resize(at);
    }
    Json expected;
    if (!ctx.json(text, expected)) return false;
    const Json& found = state[w[1]];
    const bool ok = tolerance >= 0 ? near(expected, found, tolerance) : scenarioValuesEqual(expected, found);
    if (ok) return true;
    return ctx.fail(w[1] + " of " + w[0] + ": expected " + expected.dump() +
                    (tolerance >= 0 ? " within " + std::to_string(tolerance) : "") + ", found " +
                    found.dump());
}

bool waitArrived(ScenarioContext& ctx, const Words& w, std::string_view rest) {
    NavMeshAgent* agent = agentAt(ctx, w[0]);
    if (!agent) return false;
    double limit = 60;
    if (!rest.empty()) {
        std::string text(rest);
        char* end = nullptr;
        limit = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0' || limit <= 0)
            return ctx.fail("expected a number of seconds");
    }
    // Stepping frames can destroy the agent, so it is fetched anew through this reference on each
    // turn and the raw pointer is not used across a step.
    Ref<NavMeshAgent> watched(agent);
    const double until = ctx.runtime().time().realtimeSinceStartup + limit;
    while (true) {
        NavMeshAgent* a = watched.get();
        if (!a) return ctx.fail(w[0] + " was removed before it arrived");
        // Tested before the time limit: an agent already there needs no frame, and one that
        // arrives in the very last frame still passes.
        if (arrived(*a)) return true;
        // A request to quit ends the wait too, or the script would hold the program open until the
        // limit.
        if (ctx.runtime().time().realtimeSinceStartup >= until || ctx.runtime().quitRequested())
            return ctx.fail(w[0] + " did not arrive within " + std::to_string(limit) +
                            " s: " + stateOf(*a).dump());
        // Runs the game for one frame, which is what lets the agent move between two tests.
        ctx.stepFrames(1);
    }
}

/// The scene's navigation walks on the mesh LABEL (a file's path, or the label of placed content's mesh),
/// and every running agent stands on it; with a count, at least that many agents run.
bool expectNavMesh(ScenarioContext& ctx, const Words& w, std::string_view rest) {
    // Without a count the minimum is 0, so a scene with no running agents passes.
    long least = 0;
    if (!rest.empty()) {
        const std::string text(rest);
        char* end = nullptr;
        least = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != '\0' || least < 0)
            return ctx.fail("expected a number of agents after the mesh, found '" + text + "'");
    }
    NavWorld* world = NavWorld::of(ctx.runtime());
    if (!world) return ctx.fail("the runtime has no navigation");
    if (!world->hasMesh())
        return ctx.fail("no navigation mesh is loaded (last tried: " + world->meshPath() + ")");
    const std::string& label = world->meshPath();
    // Matches the whole label or its last parts after a slash: "Town.navmesh" fits
    // "maps/Town.navmesh" but not "maps/OldTown.navmesh".
    if (label != w[0] && !label.ends_with("/" + w[0]))
        return ctx.fail("the navigation mesh is " + label + ", not " + w[0]);
    int agents = 0;
    for (GameObject* obj : ctx.runtime().allObjects())
        for (NavMeshAgent* agent : obj->getComponents<NavMeshAgent>()) {
            // A disabled agent is neither counted nor required to stand on the mesh.
            if (!agent->isActiveAndEnabled()) continue;
            if (!agent->isOnNavMesh()) return ctx.fail(obj->name() + " is not on the navigation mesh");
            ++agents;
        }
    // Printed before the count is judged, so the number shows up in the output of a failed step as
    // well.
    ctx.print("navigation mesh " + label + ": " + std::to_string(agents) + " agents on it");
    if (agents < least)
        return ctx.fail("expected at least " + std::to_string(least) + " agents running, found " +
                        std::to_string(agents));
    return true;
}

} // namespace

// The number in each entry matches how many words its handler takes from `w` without checking, so
// the two must change together. The last flag is false for print-agent, the one handler that
// ignores the rest of the line.
void registerNavScenarioCommands() {
    addScenarioCommand("expect-navmesh", {1, "expect-navmesh MESH [AGENTS]", expectNavMesh, true});
    addScenarioCommand("set-destination", {1, "set-destination OBJECT-PATH [X, Y, Z]", setDestination, true});
    addScenarioCommand("print-agent", {1, "print-agent OBJECT-PATH", printAgent, false});
    addScenarioCommand(
        "expect-agent",
        {2, "expect-agent OBJECT-PATH STATE JSON [within TOLERANCE] | > N | < N", expectAgent, true});
    addScenarioCommand("wait-arrived", {1, "wait-arrived OBJECT-PATH [SECONDS]", waitArrived, true});
}

} // namespace qs
