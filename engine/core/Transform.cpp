/*
 * Keeps each object's local pose and works out its world pose only when needed. A change marks the
 * transform and everything below it stale, and refresh later climbs to the stale parents before
 * combining their values with the local ones. So a stale transform has only stale descendants,
 * which lets changed stop early. Watched transforms also enter the runtime's moved list as they
 * turn stale.
 */
#include "core/Transform.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"

#include <algorithm>

namespace qs {

void Transform::refresh() const {
    if (parent_) {
        // The parent's world fields are read directly below, so they must be current first.
        if (parent_->stale_) parent_->refresh();
        worldPosition_ = parent_->transformPoint(localPosition_);
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        worldScale_ = scale(parent_->worldScale_, localScale_);
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    stale_ = false;
}

void Transform::changed() {
    // A stale object has only stale objects below it, each listed already if watched: nothing to do.
    if (stale_) return;
    stale_ = true;
    // The listed flag keeps a transform from entering the list twice.
    if (watched_ && !listed_) {
        Runtime& rt = gameObject().runtime();
        if (rt.watchingMoves_) {
            listed_ = true;
            rt.moved_.push_back(this);
        }
    }
    for (Transform* c : children_)
        c->changed();
}

// Refreshes a stale transform because changed returns early on one, which would leave its next
// move unlisted.
void Transform::watchMoves() {
    watched_ = true;
    gameObject().runtime().watchingMoves_ = true;
    // From here on a stale watched transform is always listed.
    if (stale_) refresh();
}

void Transform::setPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    changed();
}

void Transform::setRotation(Quat q) {
    q = q.normalized();
    localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q;
    changed();
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - position();
    if (d.sqrLength() > 0) setRotation(Quat::lookRotation(d, worldUp));
}

Vec3 Transform::transformPoint(Vec3 local) const {
    return position() + rotation() * scale(lossyScale(), local);
}

// Undoes transformPoint in reverse order. With an unrotated transform at x = 10 and scale 2, world
// x = 14 gives local x = 2. An axis with zero scale gives 0 instead of dividing by zero.
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 v = rotation().inverse() * (world - position());
    Vec3 s = lossyScale();
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {safeDiv(v.x, s.x), safeDiv(v.y, s.y), safeDiv(v.z, s.z)};
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // A cycle would make the walks up the parent chain endless.
    if (parent && (parent == this || parent->isChildOf(*this))) {
        log::error("cannot move '" + gameObject().name() + "' under its own child");
        return;
    }
    // Taken before the parent changes, since afterwards they would be computed from the new one.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    changed();
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        // World scale 6 under a parent of scale 2 becomes local scale 3.
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
        auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        changed();
    }
    GameObject& obj = gameObject();
    // A root counts as having an active parent.
    obj.runtime().updateHierarchyActive(obj, parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

// Matches direct children one path part at a time, taking the first of equal names without
// backtracking. An empty path returns this transform.
Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_) {
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = parent_; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

} // namespace qs
