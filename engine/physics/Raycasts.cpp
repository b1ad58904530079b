// Queries of the physics world: raycasts, nearest and every hit, through lone colliders and the members of
// collider groups alike.

#include "physics/PhysicsWorld.h"

#include "physics/BulletBridge.h"
#include "physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qs {

using bridge::bt;
using bridge::colliderOf;
using bridge::groupOf;
using bridge::toVec3;

namespace {
bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// A ray that leaves the collider groups it reaches (`groups`) to be tested member by member afterwards.
template <class Base>
struct GroupedRay final : Base {
    mutable std::vector<const ColliderGroup*> groups;
    using Base::Base;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!Base::needsCollision(proxy)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() != bridge::kGroupTag) return true;
        groups.push_back(static_cast<const ColliderGroup*>(o->getUserPointer()));
        return false;
    }
};
using NearestRay = GroupedRay<btCollisionWorld::ClosestRayResultCallback>;
using EveryRay = GroupedRay<btCollisionWorld::AllHitsRayResultCallback>;

/// Normalises the ray; false for rays that cannot hit anything.
bool prepareRay(Vec3 origin, Vec3& direction, float& maxDistance) {
    float len2 = direction.sqrLength();
    if (!(len2 > 1e-12f) || !finite(origin) || !finite(direction) || !(maxDistance > 0)) return false;
    // Unit directions are used as given, so that a ray is exactly the one the caller built.
    if (std::fabs(len2 - 1) > 1e-6f) direction = direction / std::sqrt(len2);
    if (!(maxDistance < kMaxRayLength)) maxDistance = kMaxRayLength;
    return true;
}

/// Lets a ray meet the layers of `mask`, and trigger volumes only when `withTriggers`.
void filterRay(btCollisionWorld::RayResultCallback& cb, LayerMask mask, bool withTriggers) {
    cb.m_collisionFilterMask = static_cast<int>(mask.bits);
    cb.m_collisionFilterGroup = withTriggers ? bridge::kAllGroups : bridge::kSkipTriggersGroup;
}

} // namespace

template <class Callback>
void PhysicsWorld::rayThroughGroups(Callback& cb) {
    // Each member as if it stood alone: its box (padded as Bullet pads the boxes it keeps) culls the ray,
    // then Bullet's test of one object runs against the member's own shape and pose.
    const btVector3 from = cb.m_rayFromWorld, to = cb.m_rayToWorld;
    const btTransform fromPose(btQuaternion::getIdentity(), from), toPose(btQuaternion::getIdentity(), to);
    const btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    for (const ColliderGroup* g : cb.groups) {
        for (Collider* m : g->members_) {
            if (!(bridge::layerGroup(m->syncedLayer_) & cb.m_collisionFilterMask)) continue;
            const btTransform& pose = g->compound_->getChildTransform(m->groupIndex_);
            btVector3 lo, hi, normal;
            m->shape_->getAabb(pose, lo, hi);
            btScalar reach = cb.m_closestHitFraction;
            if (!btRayAabb(from, to, lo - pad, hi + pad, reach, normal)) continue;
            btCollisionWorld::rayTestSingle(fromPose, toPose, &posed(*m), m->shape_.get(), pose, cb);
        }
    }
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, RaycastHit& outHit, float maxDistance, LayerMask mask,
                           QueryTriggers triggers) {
    if (!prepareRay(origin, direction, maxDistance)) return false;
    syncMoved();
    const btVector3 from = bt(origin), to = bt(origin + direction * maxDistance);
    NearestRay cb(from, to);
    filterRay(cb, mask,
              triggers == QueryTriggers::UseGlobal ? queriesHitTriggers_
                                                   : triggers == QueryTriggers::Collide);
    bulletWorld().rayTest(from, to, cb);
    rayThroughGroups(cb);
    Collider* c = cb.hasHit() ? colliderOf(cb.m_collisionObject) : nullptr;
    if (!c) return false;
    outHit.point = toVec3(cb.m_hitPointWorld);
    outHit.normal = toVec3(cb.m_hitNormalWorld.normalized());
    outHit.distance = cb.m_closestHitFraction * maxDistance;
    outHit.collider = c;
    return true;
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                           QueryTriggers triggers) {
    RaycastHit hit;
    return raycast(origin, direction, hit, maxDistance, mask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 LayerMask mask, QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    if (!prepareRay(origin, direction, maxDistance)) return out;
    syncMoved();
    const btVector3 from = bt(origin), to = bt(origin + direction * maxDistance);
    EveryRay cb(from, to);
    filterRay(cb, mask,
              triggers == QueryTriggers::UseGlobal ? queriesHitTriggers_
                                                   : triggers == QueryTriggers::Collide);
    bulletWorld().rayTest(from, to, cb);
    rayThroughGroups(cb);
    for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
        Collider* c = colliderOf(cb.m_collisionObjects[i]);
        if (!c) continue;
        out.push_back({toVec3(cb.m_hitPointWorld[i]), toVec3(cb.m_hitNormalWorld[i].normalized()),
                       cb.m_hitFractions[i] * maxDistance, c});
    }
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.collider->serial_ < b.collider->serial_;
    });
    return out;
}

Collider* PhysicsWorld::struck(const btCollisionObject* o, int child, int mask) {
    if (Collider* c = colliderOf(o)) return c;
    ColliderGroup* g = groupOf(o);
    if (!g || child < 0 || child >= static_cast<int>(g->members_.size())) return nullptr;
    Collider* c = g->members_[static_cast<std::size_t>(child)];
    return (bridge::layerGroup(c->syncedLayer_) & mask) ? c : nullptr;
}

} // namespace qs
