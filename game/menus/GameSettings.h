#pragma once
// The settings screen, a panel that the main menu and the mission's pause panel open: aim sensitivity for
// the mouse, for touch and while zoomed, invert Y, master volume, full screen and window size, mouse look
// or drag to aim, the bullet camera on or off, the difficulty and the point-of-impact mark. Every change is
// stored at once and applied at once.

#include "menus/PlayerSettings.h"

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "ui/Slider.h"
#include "ui/Text.h"

class GameSettings : public qs::Behaviour {
public:
    qs::Ref<qs::Slider> mouseSlider;
    qs::Ref<qs::Slider> touchSlider;
    qs::Ref<qs::Slider> zoomSlider;
    qs::Ref<qs::Slider> volumeSlider;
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
    menus::PlayerSettings settings_;
};
