/*
 * Changes an object's tag, active flag or component list first and then tells the runtime. Adding
 * a component by name finds its type in the registry, creates it and ends in the overload that
 * takes ownership.
 */
#include "core/GameObject.h"

#include "core/Log.h"
#include "core/Runtime.h"

namespace qs {

GameObject::GameObject(Runtime& runtime, std::string name) : runtime_(&runtime), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::setTag(std::string tag) {
    if (tag == tag_) return;
    // Saved because the runtime is told the old tag after tag_ has changed.
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    runtime_->tagChanged(*this, old);
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* parent = transform_->parent();
    // An object without a parent counts as having an active one.
    runtime_->updateHierarchyActive(*this, parent ? parent->gameObject().activeInHierarchy() : true);
}

Component* GameObject::addComponent(std::string_view typeName) {
    const TypeInfo* type = TypeRegistry::global().find(typeName);
    if (!type || !type->isComponent()) {
        log::error("no component type named '" + std::string(typeName) + "'");
        return nullptr;
    }
    Component* c = type->create();
    if (!c) {
        log::error("component type '" + std::string(typeName) + "' cannot be created by name");
        return nullptr;
    }
    return addComponent(*type, std::unique_ptr<Component>(c));
}

Component* GameObject::addComponent(const TypeInfo& type, std::unique_ptr<Component> component) {
    Component* c = component.get();
    // Both pointers are set before the runtime sees the component, since gameObject() and
    // typeInfo() dereference them unchecked.
    c->gameObject_ = this;
    c->typeInfo_ = &type;
    components_.push_back(std::move(component));
    runtime_->attachComponent(*this, *c);
    return c;
}

} // namespace qs
