/*
 * Decides whether a button can be clicked and carries out the click. click() resolves each binding
 * to a component through bindingTarget(), calls the named operation on it, and raises onClick
 * after the last binding.
 */
#include "ui/Button.h"

#include "core/Log.h"

namespace qs {

bool Button::clickable() const {
    return interactable && enabled() && gameObject().activeInHierarchy();
}

Component* Button::bindingTarget(const ClickBinding& binding, std::string& outError) {
    GameObject* target = binding.target.get();
    if (!target) {
        outError = "its target object is gone";
        return nullptr;
    }
    for (const auto& c : target->components()) {
        const TypeInfo& type = c->typeInfo();
        // Without a component name, the first component that has the operation is taken. With one,
        // the first component of that type decides, and the search does not go on if it lacks the
        // operation.
        if (binding.component.empty() ? type.hasOperation(binding.operation)
                                      : type.name() == binding.component) {
            if (!type.hasOperation(binding.operation)) {
                outError = type.name() + " has no operation '" + binding.operation + "'";
                return nullptr;
            }
            return c.get();
        }
    }
    outError = binding.component.empty()
                   ? "no component of '" + target->name() + "' has an operation '" + binding.operation + "'"
                   : "'" + target->name() + "' has no " + binding.component + " component";
    return nullptr;
}

bool Button::click() {
    if (!clickable()) return false;
    // A binding may load a scene or remove this button; work from a copy and a weak reference to it.
    std::vector<ClickBinding> calls = bindings;
    Ref<Button> self(this);
    for (const ClickBinding& b : calls) {
        std::string err;
        Component* target = bindingTarget(b, err);
        if (target) {
            const TypeInfo& type = target->typeInfo();
            if (!type.call(type.self(target), b.operation, b.argument, err)) target = nullptr;
        }
        // A binding that fails is only logged; the ones after it still run.
        if (!target)
            log::error("button '" + gameObject().name() + "': cannot call " + b.operation + ": " + err);
        // Once the button is gone, its members must not be touched, so the remaining bindings and
        // onClick are skipped. The click still counts as done.
        if (!self) return true;
    }
    onClick.invoke();
    return true;
}

} // namespace qs
