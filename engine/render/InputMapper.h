#pragma once
// Turns the window's keys, mouse and touches into the game's input state: left button "Fire1", right
// button "Zoom", wheel and pinch zoom steps, R "Reload", Esc "Pause", mouse movement and one-finger drags
// aim. Aim sensitivity shrinks with the field of view, so a zoomed scope moves as slowly as it looks.
// Events the UI takes (a click on a button, typing in a field) never reach the game. Free of SDL, so tests
// drive it directly.

#include "render/InputState.h"

namespace qs {

struct InputSettings {
    /// Degrees of aim per pixel of mouse movement at the reference field of view.
    float mouseDegreesPerPixel = 0.12f;
    /// Degrees of aim for a drag across the whole window height at the reference field of view.
    float touchDegreesPerHeight = 90;
    /// Zoom steps per unit of pinch (SDL's pinch distance change, a fraction of the screen diagonal).
    float pinchZoomSteps = 10;
    float referenceFieldOfView = 60;
    bool invertY = false;
};

enum class GameKey { Reload, Pause, Fire, Other };
enum class MouseButton { Left, Right, Middle };

class InputMapper {
public:
    explicit InputMapper(InputSettings settings = {}) : settings_(settings) {}
    const InputSettings& settings() const { return settings_; }

    /// The aim scale at this field of view: 1 at the reference field of view, smaller when zoomed.
    float sensitivityScale(float fieldOfView) const;

    void key(InputState& state, GameKey key, bool down, bool uiWantsKeyboard);
    void mouseButton(InputState& state, MouseButton button, bool down, bool uiWantsMouse);
    /// Mouse movement in pixels; aims only while `aiming` (the pointer is captured for the 3D view).
    void mouseMotion(InputState& state, float dx, float dy, float fieldOfView, bool aiming);
    void wheel(InputState& state, float steps, bool uiWantsMouse);
    /// A one-finger drag, as a fraction of the window height (dy positive downward).
    void touchDrag(InputState& state, float dxFraction, float dyFraction, float fieldOfView);
    /// A two-finger pinch: positive when the fingers move apart.
    void pinch(InputState& state, float distanceChange);
    /// The on-screen fire button pressed or released.
    void fireButton(InputState& state, bool down);
    /// The window lost focus: everything held is released.
    void focusLost(InputState& state) { state.clear(); }

private:
    InputSettings settings_;
};

} // namespace qs
