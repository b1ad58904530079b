#include "menus/PlayerSettings.h"

#include "core/Log.h"
#include "platform/SettingsStore.h"
#include "render/InputState.h"
#include "shooting/BulletCamera.h"

#include <algorithm>
#include <string>

namespace menus {

namespace {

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

bool readFlag(const char* key) {
    return readInt(key, 0, 0, 1) == 1;
}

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
    return "Normal";
}

int playerSettingsRevision() {
    return revision;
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
    s.difficulty = static_cast<Difficulty>(readInt("difficulty", static_cast<int>(s.difficulty), 0, 2));
    s.impactMark = readInt("impactMark", 1, 0, 1) == 1;
    return s;
}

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
    store.setInt("difficulty", static_cast<int>(s.difficulty));
    store.setInt("impactMark", s.impactMark ? 1 : 0);
    ++revision;
}

void applyPlayerSettings(const PlayerSettings& s) {
    qs::InputSettings& input = qs::inputSettings();
    input.mouseSensitivity = static_cast<float>(s.mouseSensitivity) / 100.0f;
    input.touchSensitivity = static_cast<float>(s.touchSensitivity) / 100.0f;
    input.zoomedSensitivity = static_cast<float>(s.zoomSensitivity) / 100.0f;
    input.invertY = s.invertY;
    input.mouseAim = s.dragToAim ? qs::MouseAim::Drag : qs::MouseAim::Look;
    qs::kit::BulletCamera::setAllowed(s.bulletCamera);
    const qs::WindowRequest& now = qs::windowRequest();
    if (now.width != s.windowWidth || now.height != s.windowHeight || now.fullscreen != s.fullScreen)
        qs::requestWindow(s.windowWidth, s.windowHeight, s.fullScreen);
}

float soundOnVolume() {
    return static_cast<float>(readInt("masterVolume", 100, 0, 100)) / 100.0f;
}

} // namespace menus
