#pragma once
// What the mission shows over the 3D view: the crosshair, the ammunition in the magazine and in reserve, the
// bolt being worked, a hit marker, a score notice, the targets left, the distance of the last hit, and what a
// shooter reads for a long shot: the wind, the range-finder's reading, the breath held and, where the game
// allows it, the point of impact; and the subtitles of sound cues. The game fills these values; the desktop
// client draws them. Headless runs can fill them too, so this part of engine/render never touches SDL or
// OpenGL.

#include <string>
#include <vector>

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
    /// The wind at the player: m/s (negative hides it) and the way it blows in degrees clockwise from the
    /// view's forward (0 away from the player, 90 from left to right).
    float windSpeed = -1;
    float windDegrees = 0;
    /// The range-finder's reading in metres (negative hides it) and the hold it gives for that range and the
    /// wind of the moment, in milliradians up and to the right (drawn while `holdShown`).
    float range = -1;
    bool holdShown = true;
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

    /// Subtitles of sound cues ("[Distant gunshot]"), newest last, each shown until its seconds (unscaled)
    /// run out; at most `kMaxCaptions` at a time. They show over the bullet camera's ride too.
    struct Caption {
        std::string text;
        float seconds = 0;
    };
    static constexpr std::size_t kMaxCaptions = 3;
    std::vector<Caption> captions;

    /// Adds a subtitle for `seconds` of real time (the oldest goes when there are too many; the same text
    /// again only renews it).
    void showCaption(std::string text, float seconds = 3.0f) {
        for (auto it = captions.begin(); it != captions.end(); ++it)
            if (it->text == text) {
                captions.erase(it);
                break;
            }
        if (captions.size() >= kMaxCaptions) captions.erase(captions.begin());
        captions.push_back({std::move(text), seconds});
    }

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
        for (Caption& c : captions)
            c.seconds -= unscaledDt;
        std::erase_if(captions, [](const Caption& c) { return c.seconds <= 0; });
    }
    bool noticeVisible() const { return noticeSeconds > 0 && !notice.empty(); }
    /// The marker shown now: "hit", "kill", or "" when none is.
    std::string markerShown() const { return markerSeconds > 0 ? marker : std::string(); }
};

/// The HUD values of this process.
HudInfo& hud();

} // namespace qs
