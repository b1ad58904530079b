#pragma once
// Scene objects: a name, a tag, a layer, an own active flag, a transform and components.

#include "core/Component.h"
#include "core/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    /// True when this object and all its parents are active.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Switches the object on or off; behaviours below get their enable or disable calls, and deactivation
    /// ends the coroutines of the objects that stop being active.
    void setActive(bool active);

    Transform& transform() const { return *transform_; }
    Runtime& runtime() const { return *runtime_; }
    /// True once the object is queued for removal at the end of the frame.
    bool isBeingDestroyed() const { return destroyQueued_; }
    /// Counts up as objects are made: an earlier object has a smaller serial.
    std::uint64_t creationSerial() const { return serial_; }

    template <class T>
    T* addComponent() {
        return static_cast<T*>(
            addComponent(TypeRegistry::global().of<T>(), std::unique_ptr<Component>(new T())));
    }
    /// A component of a registered type by name; nullptr (logged) if the type is unknown.
    Component* addComponent(std::string_view typeName);
    Component* addComponent(const TypeInfo& type, std::unique_ptr<Component> component);

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    /// Depth first, this object first; only active objects unless `includeInactive`.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* child : transform_->children())
            if (T* t = child->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (T* c = t->gameObject().getComponent<T>()) return c;
        return nullptr;
    }

private:
    friend class Runtime;
    friend class Component;
    GameObject(Runtime& runtime, std::string name);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
        for (Transform* child : transform_->children())
            child->gameObject().collectInChildren<T>(out, includeInactive);
    }

    Runtime* runtime_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    bool survivesSceneLoads_ = false;
    bool pendingCreation_ = false; // built inside a batch; its created calls wait for the batch's end
    std::uint64_t serial_ = 0;     // creation order
    std::size_t slot_ = 0;         // index in the runtime's object list
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

} // namespace qs
