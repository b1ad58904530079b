#pragma once
// A button. A click (from the player, or a scenario's `press`) runs the bindings written in the scene file,
// then the listeners added in code, in order. A button that is not interactable, disabled or not active in
// the hierarchy cannot be clicked.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "data/JsonValue.h"
#include "ui/Event.h"

#include <string>
#include <vector>

namespace qs {

/// A click binding from a scene file: call `operation` with `argument` on a component of `target` (the
/// component of type `component`, or else the first one that has the operation).
struct ClickBinding {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    Json argument;

    static void describe(TypeBuilder<ClickBinding>& t) {
        t.field("target", &ClickBinding::target)
            .field("component", &ClickBinding::component)
            .field("operation", &ClickBinding::operation)
            .field("argument", &ClickBinding::argument);
    }
};

class Button : public Behaviour {
public:
    bool interactable = true;
    std::vector<ClickBinding> bindings;
    /// Listeners added in code; each keeps whatever it captured (its own argument).
    Event<> onClick;

    /// True if a player could click it now.
    bool clickable() const;
    /// Clicks the button as a player would; false (nothing called) if it is not clickable.
    bool click();
    /// The component a binding calls, or nullptr with `outError` set.
    static Component* bindingTarget(const ClickBinding& binding, std::string& outError);

    static void describe(TypeBuilder<Button>& t) {
        t.field("interactable", &Button::interactable)
            .field("onClick", &Button::bindings)
            .operation("click", &Button::clickOperation);
    }

private:
    void clickOperation() { click(); }
};

} // namespace qs
