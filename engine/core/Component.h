#pragma once
// Components, and the behaviours among them that the frame loop calls at fixed moments.

#include "core/Object.h"
#include "core/TypeRegistry.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace qs {

class GameObject;
class Transform;
class Collider;
class Runtime;

/// Something attached to a scene object. Derive from it and override the lifecycle calls you need; the frame
/// loop only walks components whose type overrides `update` or `lateUpdate`.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    /// The type's registry entry (name, fields, operations).
    const TypeInfo& typeInfo() const { return *typeInfo_; }

    bool enabled() const { return enabled_; }
    /// Switches the component on or off; it gets its enable or disable call when that changes whether it
    /// runs.
    void setEnabled(bool enabled);
    /// True between its enable call and its disable call.
    bool isActiveAndEnabled() const { return running_; }

    // Lifecycle, called by the runtime.
    /// Once, when its object is first active in the hierarchy (even if this component is disabled).
    virtual void awake() {}
    /// Each time it starts running (active in the hierarchy and enabled).
    virtual void onEnable() {}
    /// Each time it stops running.
    virtual void onDisable() {}
    /// Once, before its first per-frame call.
    virtual void start() {}
    /// Once per frame while it runs.
    virtual void update() {}
    /// Once per frame while it runs, after every per-frame call.
    virtual void lateUpdate() {}
    /// Another collider started to overlap a trigger volume of this object, or this object's collider entered
    /// another object's trigger volume.
    virtual void onTriggerEnter(Collider& /*other*/) {}
    /// This component as a collider, or nullptr: the physics world meets every moved object's components each
    /// frame, and a virtual call is much cheaper there than a dynamic_cast.
    virtual Collider* asCollider() { return nullptr; }
    /// Once, when the component or its object is removed, if it was ever awake.
    virtual void onDestroy() {}

private:
    friend class GameObject;
    friend class Runtime;
    GameObject* gameObject_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool running_ = false;
    bool destroyed_ = false;
    bool queuedForStart_ = false;
    std::int32_t routineCount_ = 0;
    std::int32_t updateIndex_ = -1;
    std::int32_t lateUpdateIndex_ = -1;
};

/// `c` as a T, or nullptr. For a final T this compares the exact type, which costs a small part of a
/// dynamic_cast: a scene looks its components up by type tens of thousands of times as it loads.
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>)
        return c && typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}
template <class T>
const T* componentAs(const Component* c) {
    return componentAs<T>(const_cast<Component*>(c));
}

} // namespace qs
