/*
 * Rebuilds the help text from the current bindings on each update and writes it to the Text on the
 * same object only when it differs from the text written last.
 */
#include "menus/ControlsHelp.h"

#include "core/GameObject.h"
#include "render/InputState.h"
#include "ui/Text.h"

std::string ControlsHelp::describeControls() {
    const qs::InputBindings& bindings = qs::inputBindings();
    // Runs over the bindings once per device, keys for true and pad buttons for false; the comma
    // goes in front of an entry only when the line already holds one.
    auto list = [&bindings](bool keys) {
        std::string line;
        for (const qs::InputBindings::Binding& b : bindings.bindings) {
            if (!line.empty()) line += ", ";
            line += std::string(b.label) + " " + (keys ? qs::keyName(b.key) : qs::padButtonName(b.pad));
        }
        return line;
    };
    std::string text = qs::inputSettings().mouseAim == qs::MouseAim::Drag
                           ? "Mouse: drag with the left button to aim, right button or wheel to zoom."
                           : "Mouse: click to take the pointer and move to aim, left button to fire, right "
                             "button or wheel to zoom.";
    text += "\nKeys: " + list(true) + ".";
    if (qs::gameInput().gamepads > 0)
        text += "\nGamepad: right stick to aim, d-pad up and down to zoom, " + list(false) + ".";
    return text;
}

void ControlsHelp::onEnable() {
    // Forgetting the last text forces a fresh write each time the object is enabled.
    shown_.clear();
    update();
}

void ControlsHelp::update() {
    std::string now = describeControls();
    if (now == shown_) return;
    shown_ = std::move(now);
    if (auto* text = gameObject().getComponent<qs::Text>()) text->text = shown_;
}

void ControlsHelp::describe(qs::TypeBuilder<ControlsHelp>&) {}
