#pragma once
// The player's own settings beside the sound switch: aim sensitivities, invert Y, master volume, the window,
// how the mouse aims, the bullet camera, the difficulty, the UI scale, subtitles, and the keys and gamepad
// buttons of the actions. They live in the settings store (keys in docs/settings.md);
// values out of range in the store are clamped when read, with a log line.

#include "render/InputState.h"

#include <cstdint>

namespace menus {

/// How much the scope helps. Easy offers the point-of-impact mark (the `impactMark` switch); Normal shows
/// the reticle's marks and the range-finder's hold; Hard leaves the hold to the player (the range-finder
/// reads the distance alone).
enum class Difficulty { Easy = 0, Normal = 1, Hard = 2 };

/// The difficulty's name as the settings screen shows it ("Easy", "Normal", "Hard").
const char* difficultyName(Difficulty difficulty);

struct PlayerSettings {
    /// Percent of the normal aim rate for the mouse and for touch drags (10 to 400).
    int mouseSensitivity = 100;
    int touchSensitivity = 100;
    /// Percent applied on top while zoomed in (10 to 400).
    int zoomSensitivity = 100;
    bool invertY = false;
    /// Percent of full volume while sound is on (0 to 100).
    int masterVolume = 100;
    bool fullScreen = false;
    int windowWidth = 1280;
    int windowHeight = 720;
    /// False: mouse look while the game holds the pointer. True: aim only while dragging with the left
    /// button.
    bool dragToAim = false;
    /// The bullet camera follows shots bound for a target.
    bool bulletCamera = true;
    /// Percent of the right stick's normal aim rate (10 to 400).
    int stickSensitivity = 100;
    /// Percent of the size that fits the window for the widgets and the HUD (75 to 200, in steps of 25).
    int uiScale = 100;
    /// Subtitles for the sound cues.
    bool subtitles = false;
    /// The key and gamepad button of each action, in the order of `qs::InputBindings::kDefaults`.
    int keys[qs::InputBindings::kCount] = {};
    int pads[qs::InputBindings::kCount] = {};

    PlayerSettings();
    /// Binds `action` to the key (`key` true) or gamepad button `code`; an action that had it takes this
    /// one's old key or button, so no two actions share one and none is left without.
    void bind(int index, bool key, int code);
    Difficulty difficulty = Difficulty::Normal;
    /// On the easy difficulty the scope marks where the shot strikes for the range under the reticle.
    bool impactMark = true;

    /// The scope shows the point-of-impact mark.
    bool showsImpactMark() const { return difficulty == Difficulty::Easy && impactMark; }
    /// The range-finder's reading gives the hold for its range.
    bool showsHold() const { return difficulty != Difficulty::Hard; }
};

/// The UI scales the settings screen steps through, in percent.
inline constexpr int kUiScales[] = {75, 100, 125, 150, 175, 200};

/// The window sizes the settings screen offers, in order.
inline constexpr int kWindowSizes[][2] = {{1024, 576}, {1280, 720}, {1600, 900}, {1920, 1080}};

/// Reads the settings from the store; absent keys give the defaults.
PlayerSettings loadPlayerSettings();
/// Writes every setting to the store.
void storePlayerSettings(const PlayerSettings& settings);
/// Counts the stores of `storePlayerSettings`: a reader that keeps the settings reads them again when it
/// changes.
int playerSettingsRevision();
/// Hands the aim settings to the input layer and the window settings to the client; both take them at once.
void applyPlayerSettings(const PlayerSettings& settings);
/// The master volume while sound is on, 0 to 1.
float soundOnVolume();

} // namespace menus
