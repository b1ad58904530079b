#pragma once
// Turns the window's keys, mouse and touches into the game's input state: left button "Fire1", right
// button "Zoom", wheel and pinch zoom steps, R "Reload", Esc "Pause", Space "Fire1", Shift "HoldBreath", F
// "RangeFinder", I "ImpactMark", mouse movement and one-finger drags aim. How far the aim turns follows the
// player's settings (`InputSettings`): the sensitivities, invert Y, and whether the mouse looks around while
// the game holds the pointer or aims only while the left button drags. Aim also shrinks with the zoom so that
// a movement shifts the view by the same part of the screen at every field of view. Events the UI takes (a
// click on a button, typing in a field) never reach the game. Free of SDL, so tests drive it directly.

#include "render/InputState.h"

namespace qs {

enum class GameKey { Reload, Pause, Fire, HoldBreath, RangeFinder, ImpactMark, Other };
enum class MouseButton { Left, Right, Middle };

class InputMapper {
public:
    explicit InputMapper(InputSettings settings = {}) : settings_(settings) {}
    const InputSettings& settings() const { return settings_; }
    /// New settings take effect with the next event.
    void setSettings(const InputSettings& settings) { settings_ = settings; }

    /// The aim scale at this field of view: the ratio of the tangents of its half angle and the reference's
    /// (so a pixel moves the view by the same share of the screen at every zoom), times the zoomed
    /// sensitivity below the reference field of view.
    float sensitivityScale(float fieldOfView) const;
    /// True when the game should hold the pointer for aiming in the 3D view (mouse look).
    bool capturesPointer() const { return settings_.mouseAim == MouseAim::Look; }
    /// True while a left-button drag aims (drag to aim).
    bool dragging() const { return dragging_; }

    void key(InputState& state, GameKey key, bool down, bool uiWantsKeyboard);
    /// A mouse button. With drag to aim, the left button on the 3D view starts a drag instead of firing.
    void mouseButton(InputState& state, MouseButton button, bool down, bool uiWantsMouse);
    /// Mouse movement in pixels. Mouse look aims while `pointerHeld` (the game holds the pointer); drag to
    /// aim aims while a left-button drag lasts.
    void mouseMotion(InputState& state, float dx, float dy, float fieldOfView, bool pointerHeld);
    void wheel(InputState& state, float steps, bool uiWantsMouse);
    /// A one-finger drag, as a fraction of the window height (dy positive downward).
    void touchDrag(InputState& state, float dxFraction, float dyFraction, float fieldOfView);
    /// A two-finger pinch: positive when the fingers move apart.
    void pinch(InputState& state, float distanceChange);
    /// The on-screen fire button pressed or released.
    void fireButton(InputState& state, bool down);
    /// An on-screen button of the scope (hold breath, range-finder) pressed or released.
    void touchButton(InputState& state, std::string_view action, bool down);
    /// The window lost focus: everything held is released.
    void focusLost(InputState& state) {
        dragging_ = false;
        state.clear();
    }

private:
    void turn(InputState& state, float dx, float dy, float degreesPerUnit, float fieldOfView);

    InputSettings settings_;
    bool dragging_ = false;
};

} // namespace qs
