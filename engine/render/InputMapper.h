#pragma once
// Turns the window's keys, mouse, touches and gamepads into the game's input state: left button "Fire1",
// right button "Zoom", wheel and pinch zoom steps, the keys and gamepad buttons of `InputBindings` (Space
// "Fire1", R "Reload", Esc "Pause", Shift "HoldBreath", F "RangeFinder", I "ImpactMark", K "WatchKill" by
// default), mouse movement, one-finger drags and the right stick aim. How far the aim turns follows the
// player's settings (`InputSettings`): the sensitivities, invert Y, and whether the mouse looks around while
// the game holds the pointer or aims only while the left button drags. Aim also shrinks with the zoom so that
// a movement shifts the view by the same part of the screen at every field of view. Events the UI takes (a
// click on a button, typing in a field) never reach the game. Free of SDL, so tests drive it directly.

#include "render/InputState.h"

namespace qs {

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

    /// A key or gamepad button bound to `action` went down or up. A press the UI takes (typing, a dialog)
    /// never reaches the game; a release always does, so nothing stays held.
    void action(InputState& state, std::string_view action, bool down, bool uiTakes);
    /// The right stick held at (x, y) (each -1 to 1, y downward) for `seconds`: it turns the aim at up to
    /// `stickDegreesPerSecond` times the stick sensitivity, with the zoom's scaling; inside the dead zone
    /// nothing moves, and past it the rate grows with the square of the deflection for fine aim.
    void stick(InputState& state, float x, float y, float seconds, float fieldOfView);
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
