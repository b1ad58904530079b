#include "render/InputMapper.h"

#include <algorithm>

namespace qs {

float InputMapper::sensitivityScale(float fieldOfView) const {
    float ref = settings_.referenceFieldOfView > 1 ? settings_.referenceFieldOfView : 60;
    return std::clamp(fieldOfView, 1.0f, 179.0f) / ref;
}

void InputMapper::key(InputState& state, GameKey key, bool down, bool uiWantsKeyboard) {
    // A key that goes down while the UI types is the UI's; releasing is always passed on so nothing sticks.
    if (down && uiWantsKeyboard) return;
    switch (key) {
    case GameKey::Reload:
        state.setHeld(actions::kReload, down);
        break;
    case GameKey::Pause:
        state.setHeld(actions::kPause, down);
        break;
    case GameKey::Fire:
        state.setHeld(actions::kFire1, down);
        break;
    case GameKey::Other:
        break;
    }
}

void InputMapper::mouseButton(InputState& state, MouseButton button, bool down, bool uiWantsMouse) {
    if (down && uiWantsMouse) return;
    state.touch = false;
    if (button == MouseButton::Left) state.setHeld(actions::kFire1, down);
    if (button == MouseButton::Right) state.setHeld(actions::kZoom, down);
}

void InputMapper::mouseMotion(InputState& state, float dx, float dy, float fieldOfView, bool aiming) {
    if (!aiming) return;
    float k = settings_.mouseDegreesPerPixel * sensitivityScale(fieldOfView);
    state.touch = false;
    state.aimYaw += dx * k;
    state.aimPitch += (settings_.invertY ? dy : -dy) * k;
}

void InputMapper::wheel(InputState& state, float steps, bool uiWantsMouse) {
    if (uiWantsMouse) return;
    state.zoomDelta += steps;
}

void InputMapper::touchDrag(InputState& state, float dx, float dy, float fieldOfView) {
    float k = settings_.touchDegreesPerHeight * sensitivityScale(fieldOfView);
    state.touch = true;
    state.aimYaw += dx * k;
    state.aimPitch += (settings_.invertY ? dy : -dy) * k;
}

void InputMapper::pinch(InputState& state, float distanceChange) {
    state.touch = true;
    state.zoomDelta += distanceChange * settings_.pinchZoomSteps;
}

void InputMapper::fireButton(InputState& state, bool down) {
    state.touch = true;
    state.setHeld(actions::kFire1, down);
}

} // namespace qs
