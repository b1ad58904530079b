// The kill cam's scenario commands: scrub and orbit the open kill cam, read what it shows, and the mission's
// state hash (a recording's checkpoint) to show that watching changed nothing.

#include "setup/KillCam.h"
#include "setup/MissionReplay.h"

#include "replay/ReplaySession.h"
#include "scenario/ScenarioCommands.h"

#include <cstdlib>

namespace game {

namespace {

using Words = std::vector<std::string>;

// Parses the whole word or fails: "1.5" gives 1.5, while "1.5x" stops at the x and is refused.
// `out` is written even on failure, so callers use it only after a true result.
bool number(qs::ScenarioContext& ctx, const std::string& word, float& out) {
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    // For an empty word strtof stops at the terminator and yields 0, so the end check alone would
    // accept it as a number.
    if (word.empty() || *end != '\0') return ctx.fail("expected a number, found '" + word + "'");
    return true;
}

qs::Json vec(qs::Vec3 v) {
    return qs::Json::array({v.x, v.y, v.z});
}

// Used only in the usage lines and the error text. The lookup is the chain of comparisons in
// `killCamValue`, so a new key has to be added in both places.
constexpr const char* kKeys = "open|shots|shot|time|speed|playing|bullet|recorded|camera|outcome";

/// One value of what the kill cam shows (`shots` and `open` also while it is closed).
bool killCamValue(qs::ScenarioContext& ctx, const std::string& key, qs::Json& v) {
    KillCam* cam = KillCam::current();
    const auto& shots = ShotRecorder::shots();
    // The comma operator stores the value in `v` first and then returns true. This key and the
    // next come before the null check so that a scenario can ask for them with no kill cam open.
    if (key == "open") return v = cam != nullptr, true;
    if (key == "shots") return v = shots.size(), true;
    if (!cam) return ctx.fail("the kill cam is not open");
    const ShotTrace& shot = shots.at(static_cast<std::size_t>(cam->shot()));
    // Shots are indexed from 0 inside the game but reported from 1, so index 0 prints as 1.
    if (key == "shot")
        v = cam->shot() + 1;
    else if (key == "time")
        v = cam->time();
    else if (key == "speed")
        v = cam->speed();
    else if (key == "playing")
        v = cam->playing();
    else if (key == "bullet")
        v = vec(cam->bulletShown());
    else if (key == "recorded")
        v = vec(shot.bulletAt(cam->time()));
    else if (key == "outcome")
        v = shot.outcome;
    else if (key == "camera" && cam->view()) {
        // Reported as two nested arrays, position [x, y, z] and then rotation [x, y, z, w].
        // Without a view object the condition above is false and the key ends in the error below.
        const qs::Quat q = cam->view()->rotation();
        v = qs::Json::array({vec(cam->view()->position()), qs::Json::array({q.x, q.y, q.z, q.w})});
    } else
        return ctx.fail("no kill cam value '" + key + "' (" + kKeys + ")");
    return true;
}

} // namespace

// In each entry the leading number matches the words its handler reads from `w`, and the closing
// flag is true for the handlers that read `rest`.
void registerKillCamCommands() {
    qs::addScenarioCommand("killcam-seek", {1, "killcam-seek SECONDS",
                                            [](qs::ScenarioContext& ctx, const Words& w, std::string_view) {
                                                KillCam* cam = KillCam::current();
                                                if (!cam) return ctx.fail("the kill cam is not open");
                                                float s = 0;
                                                if (!number(ctx, w[0], s)) return false;
                                                // Paused before seeking, so playback does not carry
                                                // the timeline away from the requested time before a
                                                // later command reads it.
                                                cam->setPlaying(false);
                                                cam->seek(s);
                                                return true;
                                            },
                                            false});
    qs::addScenarioCommand("killcam-orbit",
                           {2, "killcam-orbit YAW PITCH [ZOOM]",
                            [](qs::ScenarioContext& ctx, const Words& w, std::string_view rest) {
                                KillCam* cam = KillCam::current();
                                if (!cam) return ctx.fail("the kill cam is not open");
                                // Zoom is a factor, so 1 keeps the camera's distance when the
                                // optional third word is left out.
                                float yaw = 0, pitch = 0, zoom = 1;
                                if (!number(ctx, w[0], yaw) || !number(ctx, w[1], pitch)) return false;
                                // `number` needs a terminated string, which a string_view does not
                                // promise, hence the copy. Every word is parsed before `orbit`
                                // runs, so a bad one leaves the camera where it was.
                                if (!rest.empty() && !number(ctx, std::string(rest), zoom)) return false;
                                cam->orbit(yaw, pitch, zoom);
                                return true;
                            },
                            true});
    qs::addScenarioCommand("print-killcam", {1, "print-killcam " + std::string(kKeys),
                                             [](qs::ScenarioContext& ctx, const Words& w, std::string_view) {
                                                 qs::Json v;
                                                 // `killCamValue` has already reported the reason
                                                 // through `ctx.fail`, so only the false result is
                                                 // passed on.
                                                 if (!killCamValue(ctx, w[0], v)) return false;
                                                 ctx.print("killcam " + w[0] + " = " + v.dump());
                                                 return true;
                                             },
                                             false});
    qs::addScenarioCommand("expect-killcam",
                           {1, "expect-killcam " + std::string(kKeys) + " JSON",
                            [](qs::ScenarioContext& ctx, const Words& w, std::string_view rest) {
                                qs::Json want, found;
                                // The expected JSON is parsed first, and if it is malformed the
                                // kill cam is not read at all.
                                if (!ctx.json(rest, want) || !killCamValue(ctx, w[0], found)) return false;
                                if (!qs::scenarioValuesEqual(want, found))
                                    return ctx.fail("kill cam " + w[0] + ": expected " + want.dump() +
                                                    ", found " + found.dump());
                                return true;
                            },
                            true});
    qs::addScenarioCommand("print-mission-hash",
                           {0, "print-mission-hash",
                            [](qs::ScenarioContext& ctx, const Words&, std::string_view) {
                                std::vector<qs::replay::ObjectHash> objects;
                                missionState(ctx.runtime(), objects);
                                // The first argument is the same on every call, so what varies
                                // between two printed hashes is the object list from
                                // `missionState`. No kill cam is required, which lets a scenario
                                // compare the hash before, during and after watching.
                                const qs::replay::Checkpoint c = qs::replay::makeCheckpoint(0, objects);
                                // Printed in quotes as text, so a reader that holds numbers as
                                // doubles cannot round a large hash.
                                ctx.print("mission hash = \"" + std::to_string(c.hash) + "\"");
                                return true;
                            },
                            false});
}

} // namespace game
