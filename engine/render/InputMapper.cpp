/*
 * Turns mouse, stick and touch events into changes of the InputState that the caller passes in.
 * Aim movements share one path: each source works out its degrees per unit, then turn() applies
 * the zoom scale and adds to the aim totals. Buttons go through setHeld() instead. Between events
 * the mapper remembers only its settings and whether a left-button drag is under way.
 */
#include "render/InputMapper.h"

#include "core/Math.h"

#include <algorithm>
#include <cmath>

namespace qs {

float InputMapper::sensitivityScale(float fieldOfView) const {
    // A reference of 1 degree or less falls back to 60, and the clamp below keeps the half angle
    // under 90 degrees, where the tangent runs off to infinity.
    float ref = settings_.referenceFieldOfView > 1 ? settings_.referenceFieldOfView : 60;
    float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
    auto halfTan = [](float degrees) { return std::tan(degrees * 0.5f * kPi / 180.0f); };
    // With a reference of 60 and a view of 20 degrees this is tan 10 / tan 30, about 0.31.
    float scale = halfTan(fov) / halfTan(ref);
    return fov < ref ? scale * std::max(settings_.zoomedSensitivity, 0.0f) : scale;
}

void InputMapper::turn(InputState& state, float dx, float dy, float degreesPerUnit, float fieldOfView) {
    float k = degreesPerUnit * sensitivityScale(fieldOfView);
    state.aimYaw += dx * k;
    state.aimPitch += (settings_.invertY ? dy : -dy) * k;
}

void InputMapper::action(InputState& state, std::string_view action, bool down, bool uiTakes) {
    // An empty name must stop here, since setHeld() would add it as an action of its own.
    if (action.empty() || (down && uiTakes)) return;
    state.setHeld(action, down);
}

void InputMapper::stick(InputState& state, float x, float y, float seconds, float fieldOfView) {
    const float dead = std::clamp(settings_.stickDeadZone, 0.0f, 0.9f);
    const float length = std::sqrt(x * x + y * y);
    // With a dead zone of 0 this also stops a centred stick, whose zero length would be a divisor
    // below.
    if (length <= dead || seconds <= 0) return;
    // Past the dead zone the deflection counts from 0 again, so the aim starts smoothly.
    const float reach = std::min((length - dead) / (1 - dead), 1.0f);
    // Dividing by the length leaves only the direction of x and y. With a dead zone of 0.2 and x
    // at 0.6, reach is 0.5 and x * rate is 0.25, a quarter of full speed.
    const float rate = reach * reach / length; // per unit of the raw axes
    state.touch = false;
    turn(state, x * rate * seconds, y * rate * seconds,
         settings_.stickDegreesPerSecond * std::max(settings_.stickSensitivity, 0.0f), fieldOfView);
}

void InputMapper::mouseButton(InputState& state, MouseButton button, bool down, bool uiWantsMouse) {
    // This comes before the UI check, so letting go over a UI element still ends the drag.
    if (button == MouseButton::Left && !down) dragging_ = false;
    if (down && uiWantsMouse) return;
    state.touch = false;
    if (button == MouseButton::Left) {
        if (settings_.mouseAim == MouseAim::Drag) {
            if (down) dragging_ = true;
            state.setHeld(actions::kFire1, false); // never fires; releases a shot held before the switch
        } else {
            state.setHeld(actions::kFire1, down);
        }
    }
    if (button == MouseButton::Right) state.setHeld(actions::kZoom, down);
}

void InputMapper::mouseMotion(InputState& state, float dx, float dy, float fieldOfView, bool pointerHeld) {
    bool aims = settings_.mouseAim == MouseAim::Look ? pointerHeld : dragging_;
    if (!aims) return;
    state.touch = false;
    turn(state, dx, dy, settings_.mouseDegreesPerPixel * std::max(settings_.mouseSensitivity, 0.0f),
         fieldOfView);
}

void InputMapper::wheel(InputState& state, float steps, bool uiWantsMouse) {
    if (uiWantsMouse) return;
    // Steps add up, as several wheel events can arrive in one frame.
    state.zoomDelta += steps;
}

void InputMapper::touchDrag(InputState& state, float dx, float dy, float fieldOfView) {
    state.touch = true;
    turn(state, dx, dy, settings_.touchDegreesPerHeight * std::max(settings_.touchSensitivity, 0.0f),
         fieldOfView);
}

void InputMapper::pinch(InputState& state, float distanceChange) {
    state.touch = true;
    state.zoomDelta += distanceChange * settings_.pinchZoomSteps;
}

void InputMapper::touchButton(InputState& state, std::string_view action, bool down) {
    state.touch = true;
    state.setHeld(action, down);
}

void InputMapper::fireButton(InputState& state, bool down) {
    state.touch = true;
    state.setHeld(actions::kFire1, down);
}

} // namespace qs
