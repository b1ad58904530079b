#include "render/InputState.h"

namespace qs {

const InputState::Action* InputState::find(std::string_view name) const {
    for (const Action& a : actions_)
        if (a.name == name) return &a;
    return nullptr;
}

InputState::Action& InputState::get(std::string_view name) {
    for (Action& a : actions_)
        if (a.name == name) return a;
    return actions_.emplace_back(Action{std::string(name)});
}

bool InputState::held(std::string_view action) const {
    const Action* a = find(action);
    return a && a->held;
}

bool InputState::pressed(std::string_view action) const {
    const Action* a = find(action);
    return a && a->pressed;
}

bool InputState::released(std::string_view action) const {
    const Action* a = find(action);
    return a && a->released;
}

void InputState::setHeld(std::string_view action, bool down) {
    Action& a = get(action);
    if (down && !a.held) a.pressed = true;
    if (!down && a.held) a.released = true;
    a.held = down;
}

void InputState::tap(std::string_view action) {
    Action& a = get(action);
    a.pressed = true;
    a.released = true;
}

void InputState::beginFrame() {
    for (Action& a : actions_)
        a.pressed = a.released = false;
    aimYaw = aimPitch = zoomDelta = 0;
}

void InputState::clear() {
    for (Action& a : actions_) {
        if (a.held) a.released = true;
        a.held = false;
    }
}

InputState& gameInput() {
    static InputState state;
    return state;
}

InputSettings& inputSettings() {
    static InputSettings settings;
    return settings;
}

namespace {
WindowRequest& window() {
    static WindowRequest request;
    return request;
}
} // namespace

void requestWindow(int width, int height, bool fullscreen) {
    WindowRequest& w = window();
    w.width = width;
    w.height = height;
    w.fullscreen = fullscreen;
    ++w.revision;
}

const WindowRequest& windowRequest() {
    return window();
}

DisplayArea& displayArea() {
    static DisplayArea area;
    return area;
}

} // namespace qs
