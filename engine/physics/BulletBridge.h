#pragma once
// Conversions between the engine's math and Bullet's, and the tags the physics world puts on Bullet's
// objects. Used by the physics sources only. Both use Y up and the same quaternion layout, so values map
// across unchanged.

#include "core/Math.h"

#include <btBulletDynamicsCommon.h>

namespace qs {
class Collider;
class ColliderGroup;
} // namespace qs

namespace qs::bridge {

inline btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 toVec3(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat toQuat(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

/// `btCollisionObject::getUserIndex` of a collider's object (user pointer: the Collider), of a rigid body's
/// simulated body (user pointer: the Rigidbody) and of a collider group's object (user pointer: the
/// ColliderGroup; a hit on it names the child of its compound shape, the member, in `m_triangleIndex`).
constexpr int kColliderTag = 1;
constexpr int kBodyTag = 2;
constexpr int kGroupTag = 3;

/// Rays and sweeps see a trigger only if their filter group has a bit of the trigger's filter mask: solid
/// colliders accept every group, triggers every group but the top bit. A query that skips triggers uses the
/// top bit alone. Simulated bodies have filter group 0, so no query ever sees them (queries see the
/// colliders that follow them instead). The solid mask lacks one bit no query group uses, so that the pair
/// filter tells two solid colliders apart from other objects by their broadphase proxies alone.
constexpr int kSolidFilterMask = static_cast<int>(0xBFFFFFFFu);
/// A collider group's proxy: the solid mask less one more bit no query group uses, so that queries tell a
/// group from a collider by its proxy alone.
constexpr int kGroupFilterMask = static_cast<int>(0x9FFFFFFFu);
constexpr int kTriggerFilterMask = 0x7FFFFFFF;
constexpr int kSkipTriggersGroup = static_cast<int>(0x80000000u);
constexpr int kAllGroups = -1;

/// The collider whose object `o` is, or nullptr.
inline Collider* colliderOf(const btCollisionObject* o) {
    return o && o->getUserIndex() == kColliderTag ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
}

/// The collider group whose object `o` is, or nullptr.
inline ColliderGroup* groupOf(const btCollisionObject* o) {
    return o && o->getUserIndex() == kGroupTag ? static_cast<ColliderGroup*>(o->getUserPointer()) : nullptr;
}

inline int layerGroup(int layer) {
    return static_cast<int>(1u << layer);
}

} // namespace qs::bridge
