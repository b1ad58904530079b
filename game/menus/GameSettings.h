#pragma once
// The settings screen, a panel that the main menu and the mission's pause panel open: aim sensitivity for
// the mouse, for touch, for the right stick and while zoomed, invert Y, master volume, full screen and window
// size, mouse look or drag to aim, the bullet camera on or off, the UI scale, subtitles, the difficulty and
// the point-of-impact mark, and the controls panel above it where each action's key and gamepad button are
// bound again. Every change is stored at once and applied at once.

#include "menus/PlayerSettings.h"

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "ui/Slider.h"
#include "ui/Text.h"

#include <vector>

class GameSettings : public qs::Behaviour {
public:
    qs::Ref<qs::Slider> mouseSlider;
    qs::Ref<qs::Slider> touchSlider;
    qs::Ref<qs::Slider> zoomSlider;
    qs::Ref<qs::Slider> volumeSlider;
    qs::Ref<qs::Slider> stickSlider;
    qs::Ref<qs::Text> stickValue;
    qs::Ref<qs::Text> mouseValue;
    qs::Ref<qs::Text> touchValue;
    qs::Ref<qs::Text> zoomValue;
    qs::Ref<qs::Text> volumeValue;
    /// Labels of the switches: they say what is set now.
    qs::Ref<qs::Text> invertYLabel;
    qs::Ref<qs::Text> fullScreenLabel;
    qs::Ref<qs::Text> windowSizeLabel;
    qs::Ref<qs::Text> mouseAimLabel;
    qs::Ref<qs::Text> bulletCameraLabel;
    qs::Ref<qs::Text> uiScaleLabel;
    qs::Ref<qs::Text> subtitlesLabel;
    /// The controls panel: one row per action (`qs::InputBindings::kDefaults` order) with the labels of its
    /// key and gamepad buttons, and a line that says what the panel waits for.
    qs::Ref<qs::GameObject> controlsPanel;
    std::vector<qs::Ref<qs::Text>> keyLabels;
    std::vector<qs::Ref<qs::Text>> padLabels;
    qs::Ref<qs::Text> controlsHint;
    qs::Ref<qs::Text> difficultyLabel;
    qs::Ref<qs::Text> impactMarkLabel;

    /// Wires the sliders (once, when the panel is first shown).
    void awake() override;
    /// Shows the stored values each time the panel opens.
    void onEnable() override;

    /// Opens and closes the panel (its own object).
    void show();
    void hide();
    void toggleInvertY();
    void toggleFullScreen();
    /// Steps through the offered window sizes.
    void nextWindowSize();
    void toggleMouseAim();
    void toggleBulletCamera();
    void toggleSubtitles();
    /// Steps through the UI scales (75 % to 200 %).
    void nextUiScale();
    void showControls();
    void hideControls();
    /// Waits for the next key (or gamepad button) and binds it to the action of row `index`; Escape
    /// cancels. Another action that had that key takes this one's old key.
    void rebindKey(int index);
    void rebindPad(int index);
    /// The keys and buttons back to their defaults (the rest of the settings stay).
    void controlsDefaults();
    /// While waiting for a key or button: takes this frame's press.
    void update() override;
    void onDisable() override;
    /// Easy, Normal, Hard, then Easy again.
    void nextDifficulty();
    /// The point-of-impact mark on or off; only the easy difficulty offers it.
    void toggleImpactMark();
    /// Every setting back to its default.
    void resetDefaults();

    /// A sensitivity percent (10 to 400) from a slider position and back.
    static int sensitivityFromSlider(float value);
    static float sliderFromSensitivity(int percent);

    static void describe(qs::TypeBuilder<GameSettings>& t);

private:
    void change(menus::PlayerSettings next);
    void refresh();
    void stopWaiting();
    menus::PlayerSettings settings_;
    /// The row waiting for a key or button (-1: none), and which of the two.
    int waiting_ = -1;
    bool waitingForKey_ = true;
};
