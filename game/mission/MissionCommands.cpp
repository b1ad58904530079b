#include "mission/MissionCommands.h"

#include "shooting/Bullet.h"
#include "shooting/FireControl.h"

#include "physics/Collider.h"
#include "scenario/ScenarioCommands.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "render/Hud.h"
#include "render/InputState.h"

#include <cstdio>
#include <cstdlib>

namespace {

/// The point to aim at on an object: the centre of its collider, else its position.
qs::Vec3 aimPoint(qs::GameObject& obj) {
    // An object's position may lie at its edge, such as a character's feet, so the collider's
    // centre is preferred. Bounds are read only from a collider that is in the physics world.
    if (auto* c = obj.getComponent<qs::Collider>(); c && c->inWorld()) return c->bounds().center;
    return obj.transform().position();
}

/// The fire control and the point of OBJECT-PATH [PART-PATH] to aim at; nullptr after a failure.
qs::kit::FireControl* aimed(qs::ScenarioContext& ctx, const std::vector<std::string>& words,
                            std::string_view rest, qs::Vec3& outPoint) {
    qs::GameObject* obj = ctx.object(words[0]);
    if (!obj) return nullptr;
    if (!rest.empty()) {
        qs::Transform* part = obj->transform().find(rest);
        if (!part) {
            ctx.fail("'" + words[0] + "' has no part '" + std::string(rest) + "'");
            return nullptr;
        }
        obj = &part->gameObject();
    }
    auto* control = ctx.runtime().findObjectOfType<qs::kit::FireControl>();
    if (!control) ctx.fail("there is no fire control to aim with");
    outPoint = aimPoint(*obj);
    return control;
}

bool aim(qs::ScenarioContext& ctx, const std::vector<std::string>& words, std::string_view rest) {
    qs::Vec3 point;
    qs::kit::FireControl* control = aimed(ctx, words, rest, point);
    if (control) control->aimAt(point);
    return control != nullptr;
}

bool sight(qs::ScenarioContext& ctx, const std::vector<std::string>& words, std::string_view rest) {
    qs::Vec3 point;
    qs::kit::FireControl* control = aimed(ctx, words, rest, point);
    if (control) control->sightOn(point);
    return control != nullptr;
}

bool hold(qs::ScenarioContext& ctx, const std::vector<std::string>& words, std::string_view rest) {
    auto* control = ctx.runtime().findObjectOfType<qs::kit::FireControl>();
    if (!control) return ctx.fail("there is no fire control to aim with");
    char* end = nullptr;
    const float up = std::strtof(words[0].c_str(), &end);
    if (end == words[0].c_str() || *end != '\0')
        return ctx.fail("expected milliradians up, found '" + words[0] + "'");
    float right = 0;
    if (!rest.empty()) {
        const std::string text(rest);
        right = std::strtof(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0')
            return ctx.fail("expected milliradians right, found '" + text + "'");
    }
    control->holdOff(up, right);
    return true;
}

/// ACTION down|up|tap: the player's key or touch button of a named action ("HoldBreath", "RangeFinder",
/// "Zoom"), as the client would set it; it counts from the next frame.
bool action(qs::ScenarioContext& ctx, const std::vector<std::string>& words, std::string_view) {
    const std::string& how = words[1];
    if (how == "down")
        qs::gameInput().setHeld(words[0], true);
    else if (how == "up")
        qs::gameInput().setHeld(words[0], false);
    else if (how == "tap")
        qs::gameInput().tap(words[0]);
    else
        return ctx.fail("expected down, up or tap, found '" + how + "'");
    return true;
}

/// KEY-NAME / BUTTON-NAME: a key or a gamepad button pressed and let go, as the client hands it on: a
/// screen that waits for one to bind takes it; otherwise the action bound to it is tapped.
bool key(qs::ScenarioContext& ctx, const std::vector<std::string>&, std::string_view rest, bool pad) {
    std::string name(rest);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    const int code = pad ? qs::padButtonCode(name) : qs::keyCode(name);
    if (pad ? code == qs::kNoButton : code == 0)
        return ctx.fail(std::string("expected a ") + (pad ? "gamepad button" : "key") + " name, found '" +
                        name + "'");
    qs::InputState& in = qs::gameInput();
    const qs::InputBindings& bindings = qs::inputBindings();
    if (bindings.capturing) {
        (pad ? in.padPressed : in.keyPressed) = code;
        return true;
    }
    if (std::string_view bound = pad ? bindings.actionOfPad(code) : bindings.actionOfKey(code);
        !bound.empty())
        in.tap(bound);
    return true;
}

bool fire(qs::ScenarioContext& ctx, const std::vector<std::string>&, std::string_view) {
    qs::gameInput().tap(qs::actions::kFire1);
    // Steps one frame so that the game can process the tap before the next command runs.
    ctx.stepFrames(1);
    return true;
}

bool waitLanded(qs::ScenarioContext& ctx, const std::vector<std::string>&, std::string_view rest) {
    double limit = 10;
    if (!rest.empty()) {
        char* end = nullptr;
        std::string text(rest);
        limit = std::strtod(text.c_str(), &end);
        // The whole word must be a positive number: "2.5" passes, while "abc", "5s" and "0" are
        // refused.
        if (end == text.c_str() || *end != '\0' || limit <= 0)
            return ctx.fail("expected a number of seconds");
    }
    // Measured in real time, because game time stands still at a time scale of 0 and the limit
    // would then not run out.
    const double until = ctx.runtime().time().realtimeSinceStartup + limit;
    // With no bullet in flight the command succeeds at once without stepping a frame.
    while (qs::kit::Bullet::inFlight() > 0) {
        if (ctx.runtime().time().realtimeSinceStartup >= until)
            return ctx.fail(std::to_string(qs::kit::Bullet::inFlight()) +
                            " bullet(s) still in flight after " + std::string(rest.empty() ? "10" : rest) +
                            " s");
        ctx.stepFrames(1);
    }
    return true;
}

/// The last bullet to land struck OBJECT-PATH or something below it (a building's walls, a character's part),
/// and, where named, as that surface.
bool expectStruck(qs::ScenarioContext& ctx, const std::vector<std::string>& words, std::string_view rest) {
    qs::GameObject* obj = ctx.object(words[0]);
    if (!obj) return false;
    const qs::kit::Bullet::Strike& strike = qs::kit::Bullet::lastStrike();
    qs::GameObject* struck = strike.object.get();
    if (!struck) return ctx.fail("no bullet has struck anything that is still there");
    if (struck != obj && !struck->transform().isChildOf(obj->transform()))
        return ctx.fail("the last bullet struck " + qs::scenarioObjectPath(*struck) + ", not " + words[0]);
    if (!rest.empty() && strike.surface != rest)
        return ctx.fail("the last bullet struck " + words[0] + " as " + strike.surface + ", not " +
                        std::string(rest));
    return true;
}

/// One value of what the HUD shows: visible, crosshair (the reticle), bulletCamera (the view rides a bullet,
/// nothing drawn), marker ("hit", "kill" or "" while none shows), bolt (0 to 1, negative hidden), impactMark
/// (the scope's point-of-impact mark shows), hold (the range-finder's reading gives its hold), notice (the
/// score notice, "" while none shows), lastHit (the last hit's distance, -1 while none shows), captions (the
/// subtitles shown, oldest first).
bool expectHud(qs::ScenarioContext& ctx, const std::vector<std::string>& words, std::string_view rest) {
    const qs::HudInfo& hud = qs::hud();
    qs::Json found;
    if (words[0] == "visible")
        found = hud.visible;
    else if (words[0] == "crosshair")
        found = hud.crosshair;
    else if (words[0] == "bulletCamera")
        found = hud.bulletCamera;
    else if (words[0] == "marker")
        found = hud.markerShown();
    else if (words[0] == "bolt")
        found = hud.bolt;
    else if (words[0] == "impactMark")
        found = hud.impactMark;
    else if (words[0] == "hold")
        found = hud.holdShown;
    else if (words[0] == "notice")
        found = hud.noticeSeconds > 0 ? hud.notice : std::string();
    else if (words[0] == "lastHit")
        found = hud.lastHitDistance;
    else if (words[0] == "captions") {
        found = qs::Json::array();
        for (const qs::HudInfo::Caption& c : hud.captions)
            found.push_back(c.text);
    } else
        return ctx.fail(
            "expected visible, crosshair, bulletCamera, marker, bolt, impactMark, hold, notice, lastHit or "
            "captions, found '" +
            words[0] + "'");
    qs::Json expected;
    if (!ctx.json(rest, expected)) return false;
    if (!qs::scenarioValuesEqual(expected, found))
        return ctx.fail("HUD " + words[0] + ": expected " + expected.dump() + ", found " + found.dump());
    return true;
}

/// Prints what the last bullet to land struck and where.
bool printStruck(qs::ScenarioContext& ctx, const std::vector<std::string>&, std::string_view) {
    const qs::kit::Bullet::Strike& strike = qs::kit::Bullet::lastStrike();
    qs::GameObject* struck = strike.object.get();
    char at[96];
    std::snprintf(at, sizeof at, " at [%.3f, %.3f, %.3f]", static_cast<double>(strike.point.x),
                  static_cast<double>(strike.point.y), static_cast<double>(strike.point.z));
    ctx.print("struck " + (struck ? qs::scenarioObjectPath(*struck) : std::string("nothing")) + at);
    return true;
}

/// Prints what the HUD reads for a long shot: wind, range and the hold for it.
bool printHud(qs::ScenarioContext& ctx, const std::vector<std::string>&, std::string_view) {
    const qs::HudInfo& h = qs::hud();
    char line[160];
    std::snprintf(
        line, sizeof line, "wind %.1f m/s at %.0f degrees, range %.1f m, hold up %.2f right %.2f mil",
        static_cast<double>(h.windSpeed), static_cast<double>(h.windDegrees), static_cast<double>(h.range),
        static_cast<double>(h.holdUpMils), static_cast<double>(h.holdRightMils));
    ctx.print(line);
    return true;
}

} // namespace

void registerMissionCommands() {
    qs::addScenarioCommand("aim", {1, "aim OBJECT-PATH [PART-PATH]", aim, true});
    qs::addScenarioCommand("sight", {1, "sight OBJECT-PATH [PART-PATH]", sight, true});
    qs::addScenarioCommand("hold", {1, "hold MILS-UP [MILS-RIGHT]", hold, true});
    qs::addScenarioCommand("action", {2, "action NAME down|up|tap", action, false});
    qs::addScenarioCommand("key", {0, "key KEY-NAME",
                                   [](qs::ScenarioContext& ctx, const std::vector<std::string>& w,
                                      std::string_view rest) { return key(ctx, w, rest, false); },
                                   true});
    qs::addScenarioCommand("pad-button", {0, "pad-button BUTTON-NAME",
                                          [](qs::ScenarioContext& ctx, const std::vector<std::string>& w,
                                             std::string_view rest) { return key(ctx, w, rest, true); },
                                          true});
    qs::addScenarioCommand("fire", {0, "fire", fire, false});
    qs::addScenarioCommand("wait-landed", {0, "wait-landed [SECONDS]", waitLanded, true});
    qs::addScenarioCommand("print-hud", {0, "print-hud", printHud, false});
    qs::addScenarioCommand("print-struck", {0, "print-struck", printStruck, false});
    qs::addScenarioCommand("expect-struck", {1, "expect-struck OBJECT-PATH [SURFACE]", expectStruck, true});
    qs::addScenarioCommand(
        "expect-hud",
        {1, "expect-hud visible|crosshair|bulletCamera|marker|bolt|impactMark|hold|captions JSON", expectHud,
         true});
}
