#pragma once
// What the mission shows over the 3D view: the crosshair, the ammunition in the magazine and in reserve, a
// score notice, the targets left, the distance of the last hit, and what a shooter reads for a long shot:
// the wind, the range-finder's reading, the breath held and, where the game allows it, the point of impact.
// The game fills these values; the desktop client draws them. Headless runs can fill them too, so this part
// of engine/render never touches SDL or OpenGL.

#include <string>

namespace qs {

struct HudInfo {
    /// Draw the HUD at all (the mission scene switches it on; menus leave it off).
    bool visible = false;
    bool crosshair = true;
    /// Rounds in the magazine and spare rounds; a negative value hides the count.
    int magazine = -1;
    int spare = -1;
    /// Targets killed and needed; a negative `targetsNeeded` hides the count.
    int targetsKilled = 0;
    int targetsNeeded = -1;
    /// Metres to the point the last scoring shot struck; negative hides it.
    float lastHitDistance = -1;
    /// The wind at the player: m/s (negative hides it) and the way it blows in degrees clockwise from the
    /// view's forward (0 away from the player, 90 from left to right).
    float windSpeed = -1;
    float windDegrees = 0;
    /// The range-finder's reading in metres (negative hides it) and the hold it gives for that range and the
    /// wind of the moment, in milliradians up and to the right.
    float range = -1;
    float holdUpMils = 0;
    float holdRightMils = 0;
    /// Breath left to hold, 0 to 1 (negative hides it), and whether it is held now.
    float breath = -1;
    bool breathHeld = false;
    /// Through the scope, a second mark where the shot strikes for the range under the reticle, in
    /// milliradians right of and below the reticle's centre.
    bool impactMark = false;
    float impactRightMils = 0;
    float impactDownMils = 0;
    /// A line about the mission's own state ("Drone 80%   Rings 5/12"), shown under the targets; empty hides
    /// it.
    std::string status;
    /// A short notice ("Headshot +150"), shown until `noticeSeconds` (unscaled) run out.
    std::string notice;
    float noticeSeconds = 0;

    /// Shows `text` as the notice for `seconds` of real time.
    void showNotice(std::string text, float seconds = 2.0f) {
        notice = std::move(text);
        noticeSeconds = seconds;
    }
    /// Counts the notice down by `unscaledDt`; the client calls this once a frame.
    void tick(float unscaledDt) {
        if (noticeSeconds > 0) noticeSeconds = noticeSeconds > unscaledDt ? noticeSeconds - unscaledDt : 0;
    }
    bool noticeVisible() const { return noticeSeconds > 0 && !notice.empty(); }
};

/// The HUD values of this process.
HudInfo& hud();

} // namespace qs
