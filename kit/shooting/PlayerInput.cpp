/*
 * Gathers input between frames and publishes it at frame start. Callers mark actions as pending,
 * and input turns those marks into the held and pressed states that stay readable for the frame;
 * aim is handed over once and cleared.
 */
#include "shooting/PlayerInput.h"

namespace qs::kit {

PlayerInput& PlayerInput::get() {
    static PlayerInput input;
    return input;
}

void PlayerInput::setHeld(std::string_view action, bool held) {
    State& s = actions_[std::string(action)];
    // Recorded on the change from up to down, so a press released before the next frame still
    // counts as pressed, while repeated calls add no new press.
    if (held && !s.held) s.downPending = true;
    s.held = held;
    s.tapActive = false;
}

void PlayerInput::tap(std::string_view action) {
    actions_[std::string(action)].tapPending = true;
}

bool PlayerInput::isHeld(std::string_view action) const {
    auto it = actions_.find(std::string(action));
    return it != actions_.end() && it->second.held;
}

bool PlayerInput::wasPressed(std::string_view action) const {
    auto it = actions_.find(std::string(action));
    return it != actions_.end() && it->second.pressed;
}

void PlayerInput::addAim(float yawDegrees, float pitchDegrees) {
    aimDelta_ += Vec3{pitchDegrees, yawDegrees, 0};
}

Vec3 PlayerInput::takeAimDelta() {
    Vec3 d = aimDelta_;
    aimDelta_ = {};
    return d;
}

std::optional<Vec3> PlayerInput::takeAimTarget() {
    auto t = aimTarget_;
    aimTarget_.reset();
    return t;
}

void PlayerInput::reset() {
    actions_.clear();
    aimDelta_ = {};
    aimTarget_.reset();
}

void PlayerInput::input(float) {
    // A new frame: last frame's taps are released, and what went down since then counts as pressed.
    for (auto& [name, s] : actions_) {
        if (s.tapActive) {
            s.held = false;
            s.tapActive = false;
        }
        s.pressed = s.downPending;
        s.downPending = false;
        if (s.tapPending) {
            // Last frame's tap was released above, so taps in successive frames each count as a
            // press.
            s.pressed = s.pressed || !s.held;
            s.held = true;
            s.tapActive = true;
            s.tapPending = false;
        }
    }
}

} // namespace qs::kit
