#pragma once
// Position, rotation and scale, local to the parent, and the hierarchy of scene objects.
//
// World values are cached: a change of local values (or of the parent) marks the object and everything below
// it stale, and the world values are worked out again, from the parent down, only when read. Objects that
// a system watches (`watchMoves`) are listed by their runtime when their world pose may have changed, so
// that the system finds what moved without looking at everything.

#include "core/Component.h"
#include "core/Math.h"

#include <string_view>
#include <vector>

namespace qs {

class Transform final : public Component {
public:
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        changed();
    }
    void setLocalRotation(Quat q) {
        localRotation_ = q.normalized();
        changed();
    }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        changed();
    }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 degrees) {
        localRotation_ = Quat::euler(degrees);
        changed();
    }

    Vec3 position() const {
        if (stale_) refresh();
        return worldPosition_;
    }
    Quat rotation() const {
        if (stale_) refresh();
        return worldRotation_;
    }
    /// The world scale, ignoring any skew from rotated non-uniform parents.
    Vec3 lossyScale() const {
        if (stale_) refresh();
        return worldScale_;
    }
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
    void setPositionAndRotation(Vec3 p, Quat q) {
        setPosition(p);
        setRotation(q);
    }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    /// Turns so that forward points at `target`.
    void lookAt(Vec3 target, Vec3 worldUp = Vec3::up());
    void translate(Vec3 delta) { setPosition(position() + delta); }
    /// Rotates by Euler degrees about the object's own axes.
    void rotate(Vec3 degrees) { setLocalRotation(localRotation_ * Quat::euler(degrees)); }

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }

    Transform* parent() const { return parent_; }
    /// Moves this object under `parent` (nullptr: to the root). With `worldPositionStays` the world position
    /// and rotation are kept, else the local values are.
    void setParent(Transform* parent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Transform* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    /// A direct child by name, or a path "a/b/c" of names below this object.
    Transform* find(std::string_view path) const;
    Transform& root();
    bool isChildOf(const Transform& other) const;
    int siblingIndex() const;

    /// From now on the runtime lists this object among the moved ones (`Runtime::takeMovedTransforms`)
    /// whenever its world pose may have changed: its own values, a parent's, or its place in the tree
    /// (until `Runtime::stopWatchingMoves`).
    void watchMoves();
    bool watchesMoves() const { return watched_; }

private:
    friend class GameObject;
    friend class Runtime;
    /// Marks this object and everything below it stale (a stale object's children are all stale already).
    void changed();
    void refresh() const;

    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable bool stale_ = true;
    bool watched_ = false;
    bool listed_ = false; // in the runtime's list of moved transforms
};

} // namespace qs
