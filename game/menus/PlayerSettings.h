#pragma once
// The player's own settings beside the sound switch: aim sensitivities, invert Y, master volume, the window,
// how the mouse aims, the bullet camera and the difficulty. They live in the settings store (keys in
// docs/settings.md); values out of range in the store are clamped when read, with a log line.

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
    Difficulty difficulty = Difficulty::Normal;
    /// On the easy difficulty the scope marks where the shot strikes for the range under the reticle.
    bool impactMark = true;

    /// The scope shows the point-of-impact mark.
    bool showsImpactMark() const { return difficulty == Difficulty::Easy && impactMark; }
    /// The range-finder's reading gives the hold for its range.
    bool showsHold() const { return difficulty != Difficulty::Hard; }
};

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
