#pragma once
// What the mission shows over the 3D view: the crosshair, the ammunition in the magazine and in reserve, the
// bolt being worked, a hit marker, a score notice, the targets left and the distance of the last hit. The
// game fills these values; the desktop client draws them. Headless runs can fill them too, so this part of
// engine/render never touches SDL or OpenGL.

#include <string>

namespace qs {

struct HudInfo {
    /// Draw the HUD at all (the mission scene switches it on; menus leave it off).
    bool visible = false;
    /// The crosshair, and the scope's reticle when zoomed in (the bullet camera hides both).
    bool crosshair = true;
    /// The view rides a bullet: nothing of the HUD is drawn, yet the mission keeps the pointer and the keys
    /// (a click skips the ride).
    bool bulletCamera = false;
    /// Rounds in the magazine and spare rounds; a negative value hides the count.
    int magazine = -1;
    int spare = -1;
    /// Targets killed and needed; a negative `targetsNeeded` hides the count.
    int targetsKilled = 0;
    int targetsNeeded = -1;
    /// Metres to the point the last scoring shot struck; negative hides it.
    float lastHitDistance = -1;
    /// How far the bolt has been worked since the last shot, 0 to 1 (1: ready to fire); negative hides it.
    float bolt = -1;
    /// The hit marker of the last shot: "hit" (someone hurt) or "kill", shown until `markerSeconds`
    /// (unscaled) run out.
    std::string marker;
    float markerSeconds = 0;
    /// A short notice ("Headshot +150"), shown until `noticeSeconds` (unscaled) run out.
    std::string notice;
    float noticeSeconds = 0;

    /// Shows `text` as the notice for `seconds` of real time.
    void showNotice(std::string text, float seconds = 2.0f) {
        notice = std::move(text);
        noticeSeconds = seconds;
    }
    void showMarker(std::string kind, float seconds = 0.6f) {
        marker = std::move(kind);
        markerSeconds = seconds;
    }
    /// Counts the notice and the marker down by `unscaledDt`; the client calls this once a frame.
    void tick(float unscaledDt) {
        if (noticeSeconds > 0) noticeSeconds = noticeSeconds > unscaledDt ? noticeSeconds - unscaledDt : 0;
        if (markerSeconds > 0) markerSeconds = markerSeconds > unscaledDt ? markerSeconds - unscaledDt : 0;
    }
    bool noticeVisible() const { return noticeSeconds > 0 && !notice.empty(); }
    /// The marker shown now: "hit", "kill", or "" when none is.
    std::string markerShown() const { return markerSeconds > 0 ? marker : std::string(); }
};

/// The HUD values of this process.
HudInfo& hud();

} // namespace qs
