/*
 * Edits one record of player settings through sliders, switches and a rebinding panel. A slider
 * listener or a button operation copies settings_, alters the copy and hands it to change(), which
 * stores and applies the whole record and then has refresh() rewrite the controls from it.
 * Rebinding is spread over frames: rebindKey() or rebindPad() marks a row as waiting and sets the
 * shared capturing flag, update() takes the press, and stopWaiting() clears both. Whatever ends a
 * wait has to go through stopWaiting(), or the flag stays set.
 */
#include "menus/GameSettings.h"

#include "render/InputState.h"

#include "audio/AudioDevice.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A label that is not set is skipped, so a panel may show just part of the settings.
void setText(const qs::Ref<qs::Text>& text, std::string value) {
    if (qs::Text* t = text.get()) t->text = std::move(value);
}

// Moves the slider without firing onValueChanged. The listeners wired in awake() call change(),
// which calls refresh(), which comes back here, so a notifying setter would loop.
void setSlider(const qs::Ref<qs::Slider>& slider, float value) {
    if (qs::Slider* s = slider.get()) s->setValueWithoutNotify(value);
}

std::string percent(int value) {
    return std::to_string(value) + " %";
}

} // namespace

int GameSettings::sensitivityFromSlider(float value) {
    // 10 % to 400 %, in steps of 5 %.
    const float raw = 10.0f + std::clamp(value, 0.0f, 1.0f) * 390.0f;
    // Rounds to the nearest multiple of 5: position 0.25 gives 107.5, which is 21.5 steps; lround
    // takes that to 22, so the result is 110.
    return std::clamp(static_cast<int>(std::lround(raw / 5.0f)) * 5, 10, 400);
}

// The inverse for a stored percent: 205 gives 195 / 390 = 0.5. A slider dropped between two steps
// moves onto its step when refresh() writes this value back.
float GameSettings::sliderFromSensitivity(int percent) {
    return (static_cast<float>(std::clamp(percent, 10, 400)) - 10.0f) / 390.0f;
}

void GameSettings::awake() {
    settings_ = menus::loadPlayerSettings();
    // The listener holds its own copy of apply, because wire and its arguments are gone by the
    // time a slider moves. It reads settings_ at that moment, so each move builds on the changes
    // made before it.
    auto wire = [this](const qs::Ref<qs::Slider>& slider, auto apply) {
        if (qs::Slider* s = slider.get())
            s->onValueChanged.addListener(
                [this, apply](float v) {
                    // Works on a copy, because change() compares the new record with settings_ to
                    // notice a new volume.
                    menus::PlayerSettings next = settings_;
                    apply(next, v);
                    change(next);
                },
                this);
    };
    wire(mouseSlider,
         [](menus::PlayerSettings& s, float v) { s.mouseSensitivity = sensitivityFromSlider(v); });
    wire(touchSlider,
         [](menus::PlayerSettings& s, float v) { s.touchSensitivity = sensitivityFromSlider(v); });
    wire(zoomSlider, [](menus::PlayerSettings& s, float v) { s.zoomSensitivity = sensitivityFromSlider(v); });
    wire(stickSlider,
         [](menus::PlayerSettings& s, float v) { s.stickSensitivity = sensitivityFromSlider(v); });
    // Volume is kept in whole percents: 0.456 becomes 46, and refresh() then puts the slider at
    // 0.46.
    wire(volumeSlider, [](menus::PlayerSettings& s, float v) {
        s.masterVolume = std::clamp(static_cast<int>(std::lround(v * 100.0f)), 0, 100);
    });
}

void GameSettings::onEnable() {
    // Read again at each opening because change() stores the whole record: a stale copy would
    // overwrite whatever was stored elsewhere in the meantime.
    settings_ = menus::loadPlayerSettings();
    refresh();
}

// The record replaces settings_ as a whole, so a caller has to start from a copy of settings_ or
// from a complete set of defaults.
void GameSettings::change(menus::PlayerSettings next) {
    // Has to be worked out before settings_ is overwritten, or the two volumes would be equal.
    const bool volumeChanged = next.masterVolume != settings_.masterVolume;
    settings_ = next;
    menus::storePlayerSettings(settings_);
    menus::applyPlayerSettings(settings_);
    // The sound switch stays the main menu's: the volume changes now only while sound is on.
    if (volumeChanged && qs::SettingsStore::global().getInt("sound") != 1)
        qs::AudioListener::setVolume(static_cast<float>(settings_.masterVolume) / 100.0f);
    refresh();
}

void GameSettings::refresh() {
    setSlider(mouseSlider, sliderFromSensitivity(settings_.mouseSensitivity));
    setSlider(touchSlider, sliderFromSensitivity(settings_.touchSensitivity));
    setSlider(zoomSlider, sliderFromSensitivity(settings_.zoomSensitivity));
    setSlider(volumeSlider, static_cast<float>(settings_.masterVolume) / 100.0f);
    setText(mouseValue, percent(settings_.mouseSensitivity));
    setText(touchValue, percent(settings_.touchSensitivity));
    setText(zoomValue, percent(settings_.zoomSensitivity));
    setText(volumeValue, percent(settings_.masterVolume));
    setSlider(stickSlider, sliderFromSensitivity(settings_.stickSensitivity));
    setText(stickValue, percent(settings_.stickSensitivity));
    setText(uiScaleLabel, "UI scale: " + percent(settings_.uiScale));
    setText(subtitlesLabel, settings_.subtitles ? "Subtitles: on" : "Subtitles: off");
    // Either label list may be shorter than kCount, so each is checked against its own size. The
    // waiting row shows "..." in the column of the awaited device and keeps its stored name in the
    // other.
    for (std::size_t i = 0; i < static_cast<std::size_t>(qs::InputBindings::kCount); ++i) {
        const bool waitsHere = waiting_ == static_cast<int>(i);
        if (i < keyLabels.size())
            setText(keyLabels[i], waitsHere && waitingForKey_ ? "..." : qs::keyName(settings_.keys[i]));
        if (i < padLabels.size())
            setText(padLabels[i],
                    waitsHere && !waitingForKey_ ? "..." : qs::padButtonName(settings_.pads[i]));
    }
    if (waiting_ >= 0)
        setText(controlsHint,
                std::string(waitingForKey_ ? "Press a key for " : "Press a gamepad button for ") +
                    std::string(qs::InputBindings::kDefaults[waiting_].label) + " (Escape cancels)");
    else
        setText(controlsHint, "Click a key or a button to change it");
    setText(invertYLabel, settings_.invertY ? "Invert Y: on" : "Invert Y: off");
    setText(fullScreenLabel, settings_.fullScreen ? "Full screen: on" : "Full screen: off");
    setText(windowSizeLabel, "Window: " + std::to_string(settings_.windowWidth) + " x " +
                                 std::to_string(settings_.windowHeight));
    setText(mouseAimLabel, settings_.dragToAim ? "Mouse: drag to aim" : "Mouse: mouse look");
    setText(bulletCameraLabel, settings_.bulletCamera ? "Bullet camera: on" : "Bullet camera: off");
    setText(difficultyLabel, std::string("Difficulty: ") + menus::difficultyName(settings_.difficulty));
    // The mark is the easy difficulty's: on the others the switch says it is not offered.
    setText(impactMarkLabel, settings_.difficulty != menus::Difficulty::Easy ? "Impact mark: easy only"
                             : settings_.impactMark                          ? "Impact mark: on"
                                                                             : "Impact mark: off");
}

void GameSettings::show() {
    gameObject().setActive(true);
}

void GameSettings::hide() {
    gameObject().setActive(false);
}

void GameSettings::toggleInvertY() {
    menus::PlayerSettings next = settings_;
    next.invertY = !next.invertY;
    change(next);
}

void GameSettings::toggleFullScreen() {
    menus::PlayerSettings next = settings_;
    next.fullScreen = !next.fullScreen;
    change(next);
}

void GameSettings::nextWindowSize() {
    menus::PlayerSettings next = settings_;
    // The first offered size larger than the current one, else the smallest; a size larger than the display
    // is not offered (its Close would be off the screen).
    const int area = next.windowWidth * next.windowHeight;
    const qs::DisplayArea& display = qs::displayArea();
    const int(*size)[2] = &menus::kWindowSizes[0];
    // Sizes are compared by area, and those that do not fit the display are passed over. The first
    // hit in table order wins, so stepping through the sizes one by one needs a table in ascending
    // order. Without a hit the choice stays at entry 0, which is not tested against the display.
    for (const auto& s : menus::kWindowSizes)
        if (s[0] * s[1] > area && display.fits(s[0], s[1])) {
            size = &s;
            break;
        }
    next.windowWidth = (*size)[0];
    next.windowHeight = (*size)[1];
    change(next);
}

void GameSettings::toggleMouseAim() {
    menus::PlayerSettings next = settings_;
    next.dragToAim = !next.dragToAim;
    change(next);
}

void GameSettings::toggleBulletCamera() {
    menus::PlayerSettings next = settings_;
    next.bulletCamera = !next.bulletCamera;
    change(next);
}

void GameSettings::nextDifficulty() {
    menus::PlayerSettings next = settings_;
    // Counts 0, 1, 2 and wraps, as (2 + 1) % 3 = 0; a fourth difficulty would need a larger
    // divisor.
    next.difficulty = static_cast<menus::Difficulty>((static_cast<int>(next.difficulty) + 1) % 3);
    change(next);
}

void GameSettings::toggleImpactMark() {
    // On the other difficulties the stored impactMark is left as it is, so the player's choice
    // shows again once the difficulty is back at Easy.
    if (settings_.difficulty != menus::Difficulty::Easy) return;
    menus::PlayerSettings next = settings_;
    next.impactMark = !next.impactMark;
    change(next);
}

void GameSettings::resetDefaults() {
    // Ends a wait first, so that the refresh() inside change() writes the default names and not
    // "..." in the waiting row.
    stopWaiting();
    change(menus::PlayerSettings{});
}

void GameSettings::toggleSubtitles() {
    menus::PlayerSettings next = settings_;
    next.subtitles = !next.subtitles;
    change(next);
}

void GameSettings::nextUiScale() {
    menus::PlayerSettings next = settings_;
    int scale = menus::kUiScales[0];
    // Takes the first scale above the current one, else entry 0, which relies on ascending order
    // in the table. A stored scale that is not in the table moves up to the next offered one.
    for (int s : menus::kUiScales)
        if (s > next.uiScale) {
            scale = s;
            break;
        }
    next.uiScale = scale;
    change(next);
}

void GameSettings::showControls() {
    if (qs::GameObject* panel = controlsPanel.get()) panel->setActive(true);
    // hideControls() ends a wait without redrawing, so the row labels and the hint are brought up
    // to date here.
    refresh();
}

void GameSettings::hideControls() {
    stopWaiting();
    if (qs::GameObject* panel = controlsPanel.get()) panel->setActive(false);
}

// Only starts the wait; update() takes the press. Called while another row waits, it moves the
// wait to the new row, and an index outside the table leaves a running wait untouched.
void GameSettings::rebindKey(int index) {
    if (index < 0 || index >= qs::InputBindings::kCount) return;
    waiting_ = index;
    waitingForKey_ = true;
    qs::inputBindings().capturing = true;
    refresh();
}

void GameSettings::rebindPad(int index) {
    if (index < 0 || index >= qs::InputBindings::kCount) return;
    waiting_ = index;
    // The two rebind calls share one wait, so choosing a pad button during a key wait switches the
    // wait over to the gamepad.
    waitingForKey_ = false;
    qs::inputBindings().capturing = true;
    refresh();
}

void GameSettings::controlsDefaults() {
    stopWaiting();
    menus::PlayerSettings next = settings_;
    const menus::PlayerSettings defaults;
    // Only the bindings are taken from the default record. They are plain arrays, which cannot be
    // assigned, so the elements are copied one by one.
    std::copy(std::begin(defaults.keys), std::end(defaults.keys), next.keys);
    std::copy(std::begin(defaults.pads), std::end(defaults.pads), next.pads);
    change(next);
}

// The flag is shared through qs::inputBindings(), so it is cleared only if this panel was waiting.
// Nothing is redrawn here: a caller that keeps the panel open follows up with refresh() or
// change().
void GameSettings::stopWaiting() {
    if (waiting_ >= 0) qs::inputBindings().capturing = false;
    waiting_ = -1;
}

void GameSettings::update() {
    if (waiting_ < 0) return;
    const qs::InputState& in = qs::gameInput();
    // Escape cancels, whichever device the row waits for, and so does the gamepad's B while a key is awaited
    // (a player on the pad alone is not stuck); the press was the panel's alone.
    constexpr int kPadB = 1;
    // Tested before the press is taken as a binding, so Escape cannot be bound here. While a pad
    // button is awaited, B does not cancel and can be bound like the others.
    if (in.keyPressed == qs::InputBindings::kKeyEscape || (waitingForKey_ && in.padPressed == kPadB)) {
        stopWaiting();
        refresh();
        return;
    }
    const int code = waitingForKey_ ? in.keyPressed : in.padPressed;
    // The two devices mark "nothing pressed" differently: 0 for keys, kNoButton for the gamepad.
    // Without a press the row goes on waiting.
    if (waitingForKey_ ? code == 0 : code == qs::kNoButton) return;
    menus::PlayerSettings next = settings_;
    next.bind(waiting_, waitingForKey_, code);
    // Comes after bind(), which still needs waiting_, and before change(), whose refresh() would
    // otherwise go on showing the row as waiting.
    stopWaiting();
    change(next);
}

void GameSettings::onDisable() {
    // Covers the panel being closed in the middle of a wait, when no press or cancel would end it.
    stopWaiting();
}

void GameSettings::describe(qs::TypeBuilder<GameSettings>& t) {
    t.field("mouseSlider", &GameSettings::mouseSlider)
        .field("touchSlider", &GameSettings::touchSlider)
        .field("zoomSlider", &GameSettings::zoomSlider)
        .field("volumeSlider", &GameSettings::volumeSlider)
        .field("mouseValue", &GameSettings::mouseValue)
        .field("touchValue", &GameSettings::touchValue)
        .field("zoomValue", &GameSettings::zoomValue)
        .field("volumeValue", &GameSettings::volumeValue)
        .field("invertYLabel", &GameSettings::invertYLabel)
        .field("fullScreenLabel", &GameSettings::fullScreenLabel)
        .field("windowSizeLabel", &GameSettings::windowSizeLabel)
        .field("mouseAimLabel", &GameSettings::mouseAimLabel)
        .field("bulletCameraLabel", &GameSettings::bulletCameraLabel)
        .field("stickSlider", &GameSettings::stickSlider)
        .field("stickValue", &GameSettings::stickValue)
        .field("uiScaleLabel", &GameSettings::uiScaleLabel)
        .field("subtitlesLabel", &GameSettings::subtitlesLabel)
        .field("controlsPanel", &GameSettings::controlsPanel)
        .field("keyLabels", &GameSettings::keyLabels)
        .field("padLabels", &GameSettings::padLabels)
        .field("controlsHint", &GameSettings::controlsHint)
        .field("difficultyLabel", &GameSettings::difficultyLabel)
        .field("impactMarkLabel", &GameSettings::impactMarkLabel)
        .operation("show", &GameSettings::show)
        .operation("hide", &GameSettings::hide)
        .operation("toggleInvertY", &GameSettings::toggleInvertY)
        .operation("toggleFullScreen", &GameSettings::toggleFullScreen)
        .operation("nextWindowSize", &GameSettings::nextWindowSize)
        .operation("toggleMouseAim", &GameSettings::toggleMouseAim)
        .operation("toggleBulletCamera", &GameSettings::toggleBulletCamera)
        .operation("resetDefaults", &GameSettings::resetDefaults)
        .operation("toggleSubtitles", &GameSettings::toggleSubtitles)
        .operation("nextUiScale", &GameSettings::nextUiScale)
        .operation("showControls", &GameSettings::showControls)
        .operation("hideControls", &GameSettings::hideControls)
        .operation("rebindKey", &GameSettings::rebindKey)
        .operation("rebindPad", &GameSettings::rebindPad)
        .operation("controlsDefaults", &GameSettings::controlsDefaults)
        .operation("nextDifficulty", &GameSettings::nextDifficulty)
        .operation("toggleImpactMark", &GameSettings::toggleImpactMark);
}
