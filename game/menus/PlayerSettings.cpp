/*
 * Moves the player's settings between three places: the settings store, a PlayerSettings value and
 * the running engine. Loading checks each stored value on the way in, storing writes them all and
 * raises a revision count, and applying turns percentages into factors for the input, display and
 * window layers. The three steps are separate, so a changed value reaches the game only when it is
 * applied and outlasts the session only when it is stored. The master volume is not part of
 * applying; soundOnVolume reads it from the store.
 */
#include "menus/PlayerSettings.h"

#include "core/Log.h"
#include "platform/SettingsStore.h"
#include "render/InputState.h"
#include "shooting/BulletCamera.h"

#include <algorithm>
#include <string>

namespace menus {

namespace {

// Reads one integer and keeps it within low to high. An absent key gives the default without a log
// line. With limits 10 and 400, a stored 500 gives 400 and a stored 3 gives 10; the store itself
// keeps the bad number until the next storePlayerSettings, so the warning can come again on each
// read.
int readInt(const char* key, int defaultValue, int low, int high) {
    qs::SettingsStore& store = qs::SettingsStore::global();
    if (!store.hasKey(key)) return defaultValue;
    const int value = store.getInt(key);
    if (value < low || value > high) {
        const int fixed = std::clamp(value, low, high);
        qs::log::warning("settings: stored " + std::string(key) + " " + std::to_string(value) +
                         " is outside " + std::to_string(low) + " to " + std::to_string(high) + "; using " +
                         std::to_string(fixed));
        return fixed;
    }
    return value;
}

// An absent flag reads as false. A flag that is on by default must call readInt with 1 instead, as
// bulletCamera and impactMark do.
bool readFlag(const char* key) {
    return readInt(key, 0, 0, 1) == 1;
}

// The store key is built from the action's name, not its index, so reordering kDefaults keeps
// stored bindings while renaming an action loses its stored key.
std::string keyOf(int index) {
    return "key" + std::string(qs::InputBindings::kDefaults[index].action);
}

std::string padOf(int index) {
    return "pad" + std::string(qs::InputBindings::kDefaults[index].action);
}

/// A gamepad code is a controller button (0 to 20) or a trigger.
bool validPad(int code) {
    return (code >= 0 && code <= 20) || code == qs::kLeftTrigger || code == qs::kRightTrigger;
}

// Lives in memory only and starts at 0 in each run, so it is good for comparing with an earlier
// reading, not for storing.
int revision = 0;

} // namespace

const char* difficultyName(Difficulty difficulty) {
    switch (difficulty) {
    case Difficulty::Easy:
        return "Easy";
    case Difficulty::Hard:
        return "Hard";
    case Difficulty::Normal:
        break;
    }
    // Normal shares this return with a value outside the enum, so the result is never null.
    return "Normal";
}

int playerSettingsRevision() {
    return revision;
}

// Takes the default bindings from kDefaults, so a fresh object is already a complete set; loading
// relies on this for actions with no stored code.
PlayerSettings::PlayerSettings() {
    for (int i = 0; i < qs::InputBindings::kCount; ++i) {
        keys[i] = qs::InputBindings::kDefaults[i].key;
        pads[i] = qs::InputBindings::kDefaults[i].pad;
    }
}

// Keeps the codes distinct by swapping. With action 0 on code 10 and action 1 on code 20, binding
// action 0 to 20 first gives action 1 the 10, then action 0 the 20. An index out of range changes
// nothing; the code itself is not checked here.
void PlayerSettings::bind(int index, bool key, int code) {
    if (index < 0 || index >= qs::InputBindings::kCount) return;
    int* codes = key ? keys : pads;
    for (int i = 0; i < qs::InputBindings::kCount; ++i)
        if (i != index && codes[i] == code) codes[i] = codes[index];
    // Must come after the loop, which still needs the old code to hand to the other action.
    codes[index] = code;
}

PlayerSettings loadPlayerSettings() {
    PlayerSettings s;
    s.mouseSensitivity = readInt("mouseSensitivity", s.mouseSensitivity, 10, 400);
    s.touchSensitivity = readInt("touchSensitivity", s.touchSensitivity, 10, 400);
    s.zoomSensitivity = readInt("zoomSensitivity", s.zoomSensitivity, 10, 400);
    s.invertY = readFlag("invertY");
    s.masterVolume = readInt("masterVolume", s.masterVolume, 0, 100);
    s.fullScreen = readFlag("fullScreen");
    s.windowWidth = readInt("windowWidth", s.windowWidth, 640, 7680);
    s.windowHeight = readInt("windowHeight", s.windowHeight, 360, 4320);
    s.dragToAim = readFlag("mouseAim");
    s.bulletCamera = readInt("bulletCamera", 1, 0, 1) == 1;
    s.stickSensitivity = readInt("stickSensitivity", s.stickSensitivity, 10, 400);
    s.uiScale = readInt("uiScale", s.uiScale, 75, 200);
    s.subtitles = readFlag("subtitles");
    // Bindings: a stored code that no key or button has, or one that two actions would share, leaves the
    // defaults for all of that device (a half-applied set could leave an action without any key).
    qs::SettingsStore& store = qs::SettingsStore::global();
    // The stored codes are gathered in a copy, so s keeps the default bindings until a whole set
    // has passed.
    PlayerSettings stored = s;
    bool keysOk = true, padsOk = true;
    for (int i = 0; i < qs::InputBindings::kCount; ++i) {
        // An action without a stored code keeps its default and is checked along with the rest, so
        // a stored code equal to another action's unstored default also fails the set.
        if (store.hasKey(keyOf(i))) stored.keys[i] = store.getInt(keyOf(i));
        if (store.hasKey(padOf(i))) stored.pads[i] = store.getInt(padOf(i));
        keysOk = keysOk && stored.keys[i] > 0;
        padsOk = padsOk && validPad(stored.pads[i]);
        // Comparing with the earlier actions only is enough: each pair is met once, when the later
        // of the two is read.
        for (int j = 0; j < i; ++j) {
            keysOk = keysOk && stored.keys[j] != stored.keys[i];
            padsOk = padsOk && stored.pads[j] != stored.pads[i];
        }
    }
    // Keys and gamepad buttons are judged apart, so a bad key set does not cost the player a good
    // button set.
    if (keysOk)
        std::copy(std::begin(stored.keys), std::end(stored.keys), s.keys);
    else
        qs::log::warning("settings: the stored keys are not a valid set; using the default keys");
    if (padsOk)
        std::copy(std::begin(stored.pads), std::end(stored.pads), s.pads);
    else
        qs::log::warning(
            "settings: the stored gamepad buttons are not a valid set; using the default buttons");
    // The clamp to 0 to 2 makes the cast give one of the three named difficulties; the limits must
    // grow with the enum.
    s.difficulty = static_cast<Difficulty>(readInt("difficulty", static_cast<int>(s.difficulty), 0, 2));
    s.impactMark = readInt("impactMark", 1, 0, 1) == 1;
    return s;
}

// Values are written as given, without a range check; limits are enforced on reading. The key
// names must match those in loadPlayerSettings, or a setting silently falls back to its default.
void storePlayerSettings(const PlayerSettings& s) {
    qs::SettingsStore& store = qs::SettingsStore::global();
    store.setInt("mouseSensitivity", s.mouseSensitivity);
    store.setInt("touchSensitivity", s.touchSensitivity);
    store.setInt("zoomSensitivity", s.zoomSensitivity);
    store.setInt("invertY", s.invertY ? 1 : 0);
    store.setInt("masterVolume", s.masterVolume);
    store.setInt("fullScreen", s.fullScreen ? 1 : 0);
    store.setInt("windowWidth", s.windowWidth);
    store.setInt("windowHeight", s.windowHeight);
    store.setInt("mouseAim", s.dragToAim ? 1 : 0);
    store.setInt("bulletCamera", s.bulletCamera ? 1 : 0);
    store.setInt("stickSensitivity", s.stickSensitivity);
    store.setInt("uiScale", s.uiScale);
    store.setInt("subtitles", s.subtitles ? 1 : 0);
    for (int i = 0; i < qs::InputBindings::kCount; ++i) {
        store.setInt(keyOf(i), s.keys[i]);
        store.setInt(padOf(i), s.pads[i]);
    }
    store.setInt("difficulty", static_cast<int>(s.difficulty));
    store.setInt("impactMark", s.impactMark ? 1 : 0);
    // Raised after the last write, so a reader that reacts to the new count finds the complete set
    // in the store.
    ++revision;
}

void applyPlayerSettings(const PlayerSettings& s) {
    qs::InputSettings& input = qs::inputSettings();
    // Percent becomes a factor: 100 gives 1.0, the normal rate, and 250 gives 2.5.
    input.mouseSensitivity = static_cast<float>(s.mouseSensitivity) / 100.0f;
    input.touchSensitivity = static_cast<float>(s.touchSensitivity) / 100.0f;
    input.zoomedSensitivity = static_cast<float>(s.zoomSensitivity) / 100.0f;
    input.invertY = s.invertY;
    input.mouseAim = s.dragToAim ? qs::MouseAim::Drag : qs::MouseAim::Look;
    input.stickSensitivity = static_cast<float>(s.stickSensitivity) / 100.0f;
    qs::kit::BulletCamera::setAllowed(s.bulletCamera);
    qs::displaySettings().uiScale = static_cast<float>(s.uiScale) / 100.0f;
    qs::displaySettings().subtitles = s.subtitles;
    qs::InputBindings& bindings = qs::inputBindings();
    for (int i = 0; i < qs::InputBindings::kCount; ++i) {
        bindings.bindings[i].key = s.keys[i];
        bindings.bindings[i].pad = s.pads[i];
    }
    // The window is requested only when its size or mode differs, so applying a new sensitivity,
    // for example, does not disturb it.
    const qs::WindowRequest& now = qs::windowRequest();
    if (now.width != s.windowWidth || now.height != s.windowHeight || now.fullscreen != s.fullScreen)
        qs::requestWindow(s.windowWidth, s.windowHeight, s.fullScreen);
}

// Reads the store on each call, so it follows stored changes and not ones still being edited: a
// stored 75 gives 0.75, and no stored value gives 1.
float soundOnVolume() {
    return static_cast<float>(readInt("masterVolume", 100, 0, 100)) / 100.0f;
}

} // namespace menus
