#include "physics/CharacterController.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "physics/BulletBridge.h"
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace qs {

using bridge::bt;
using bridge::toVec3;

namespace {

// Moves stop this far short of what they hit, so that the next sweep does not start touching it.
constexpr float kSkin = 0.01f;
constexpr int kMaxSlides = 4;

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct SweepHit {
    bool hit = false;
    float fraction = 1;
    Vec3 normal;
    Vec3 point;
};

/// The nearest solid a capsule sweep meets. The moving capsule itself is skipped in `needsCollision`:
/// skipping it only when results come in makes every sweep many times slower.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* self;
    const Transform* owner;
    btVector3 motion;
    mutable std::vector<const btCollisionObject*> groups; // collider groups reached, swept member by member
    int member = -1; // the member being swept: the child of a group's compound shape
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};

    SweepCallback(const btCollisionObject* s, const Transform* o, const btVector3& m)
        : self(s), owner(o), motion(m) {
        m_collisionFilterGroup = bridge::kSkipTriggersGroup;
        m_collisionFilterMask = -1;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == self) return false;
        if (!(proxy->m_collisionFilterGroup & m_collisionFilterMask) ||
            !(m_collisionFilterGroup & proxy->m_collisionFilterMask))
            return false;
        if (proxy->m_collisionFilterMask == bridge::kGroupFilterMask) {
            // A collider group: a group on the controller's object or below it holds its own body parts;
            // another character's group stands behind its body capsule (its hit boxes would make every sweep
            // through a crowd pay for each neighbour's limbs), met on its own when it is a controller; any
            // other group is swept member by member afterwards (see Mover::sweepMembers).
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const auto* group = static_cast<const ColliderGroup*>(o->getUserPointer());
            const Transform& root = group->transform();
            const Collider* body = group->body();
            if (&root != owner && !root.isChildOf(*owner) && !(body && !body->group())) groups.push_back(o);
            return false;
        }
        // Colliders below the controller's own object (a character's body parts) do not block it. Only
        // controllers with children pay for the look (it touches the candidate's memory).
        if (owner->childCount() == 0) return true;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == bridge::kColliderTag)
            return !static_cast<const Collider*>(o->getUserPointer())->transform().isChildOf(*owner);
        return true;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (member >= 0 && owner->childCount() > 0) {
            // A group further up may hold colliders below the controller too.
            const Collider* c = PhysicsWorld::struck(r.m_hitCollisionObject, member);
            if (c && c->transform().isChildOf(*owner)) return m_closestHitFraction;
        }
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces the capsule moves away from or along do not stop it (it may rest on them).
        if (n.dot(motion) >= 0) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        normal = n;
        point = r.m_hitPointLocal; // world space for sweeps
        return r.m_hitFraction;
    }
};

struct Mover {
    btCollisionWorld& world;
    const btCollisionObject* self;
    const btConvexShape* shape;
    const Transform* owner;
    float radius;
    float halfHeight; // of the straight part
    float cosSlope;
    float stepOffset;
    CollisionFlags flags = CollisionFlags::None;

    SweepHit sweep(Vec3 from, Vec3 to) const {
        const btVector3 f = bt(from), t = bt(to);
        SweepCallback cb(self, owner, t - f);
        const btQuaternion upright = btQuaternion::getIdentity();
        const btTransform start(upright, f), end(upright, t);
        world.convexSweepTest(shape, start, end, cb, 0);
        if (!cb.groups.empty()) sweepMembers(cb, start, end);
        SweepHit out;
        if (!cb.hasHit()) return out;
        out.hit = true;
        out.fraction = cb.m_closestHitFraction;
        out.normal = toVec3(cb.normal.normalized());
        out.point = toVec3(cb.point);
        return out;
    }

    /// Sweeps each member of the collider groups reached as if it stood alone: its box (padded as Bullet pads
    /// the boxes it keeps) against the box the capsule sweeps through, then Bullet's sweep against one shape.
    /// A group's object stays at the origin, so its compound's child poses are world poses.
    void sweepMembers(SweepCallback& cb, const btTransform& from, const btTransform& to) const {
        btVector3 lo, hi, lo2, hi2;
        shape->getAabb(from, lo, hi);
        shape->getAabb(to, lo2, hi2);
        lo.setMin(lo2);
        hi.setMax(hi2);
        const btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
        for (const btCollisionObject* g : cb.groups) {
            const auto* compound = static_cast<const btCompoundShape*>(g->getCollisionShape());
            // Of another character, only its body capsule.
            const Collider* body = static_cast<const ColliderGroup*>(g->getUserPointer())->body();
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                if (body && i != body->groupIndex()) continue;
                const btCollisionShape* part = compound->getChildShape(i);
                const btTransform& pose = compound->getChildTransform(i);
                btVector3 plo, phi;
                part->getAabb(pose, plo, phi);
                if (!TestAabbAgainstAabb2(lo, hi, plo - pad, phi + pad)) continue;
                cb.member = i;
                btCollisionWorld::objectQuerySingle(shape, from, to, const_cast<btCollisionObject*>(g), part,
                                                    pose, cb, 0);
            }
        }
        cb.member = -1;
    }

    /// Where the contact lies on the capsule: the lower cap, the upper cap, or the sides.
    void classify(const SweepHit& h, Vec3 centerAtHit) {
        const float dy = h.point.y - centerAtHit.y;
        const float edge = halfHeight + radius * 0.05f;
        if (dy < -edge)
            flags = flags | CollisionFlags::Below;
        else if (dy > edge)
            flags = flags | CollisionFlags::Above;
        else
            flags = flags | CollisionFlags::Sides;
    }

    /// Moves by `delta`, stopping a skin short of the first thing in the way.
    Vec3 advance(Vec3 from, Vec3 delta, SweepHit& outHit) {
        outHit = {};
        const float len = delta.length();
        if (len < 1e-6f) return from;
        outHit = sweep(from, from + delta);
        if (!outHit.hit) return from + delta;
        classify(outHit, from + delta * outHit.fraction);
        // Back off along the normal, not the motion: a glancing hit (walking up a slope) loses almost
        // nothing, a head-on one stops a skin short.
        return from + delta * outHit.fraction + outHit.normal * kSkin;
    }

    bool walkable(Vec3 n) const { return n.y >= cosSlope; }

    /// True when a ray down the capsule's axis, reaching `extra` below its bottom, meets a walkable surface.
    bool walkableBelow(Vec3 center, float extra) const {
        const btVector3 from = bt(center), to = bt(center - Vec3{0, halfHeight + radius + extra, 0});
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_collisionFilterGroup = bridge::kSkipTriggersGroup;
        world.rayTest(from, to, cb);
        return cb.hasHit() && cb.m_hitNormalWorld.normalized().y() >= cosSlope;
    }

    /// Height of a contact above the bottom of the capsule when it was hit.
    float contactHeight(const SweepHit& h, Vec3 centerAtHit) const {
        return h.point.y - (centerAtHit.y - halfHeight - radius);
    }

    /// Up by the step offset, forward by `ahead`, down onto the step. False (nothing changed) when the
    /// raised capsule is blocked as well or would land on a slope too steep to stand on.
    bool tryStep(Vec3 pos, Vec3 ahead, Vec3& outPos) {
        const CollisionFlags before = flags;
        SweepHit up, fwd, down;
        Vec3 raised = advance(pos, {0, stepOffset, 0}, up);
        const float lift = raised.y - pos.y;
        if (lift < 1e-3f) return flags = before, false;
        Vec3 moved = advance(raised, ahead, fwd);
        if (fwd.hit && (moved - raised).sqrLength() < 1e-8f) return flags = before, false;
        Vec3 landed = advance(moved, {0, -(lift + kSkin), 0}, down);
        // Landing on the step's edge gives a steep normal; that is fine as long as the ground under the
        // capsule's centre can be stood on. On a steep slope it cannot, and the slope stays a wall.
        if (down.hit && !walkable(down.normal) && !walkableBelow(landed, lift + kSkin))
            return flags = before, false;
        // Touching the step's face is not news once the capsule stands on top of it.
        flags = before | (fwd.hit ? CollisionFlags::Sides : CollisionFlags::None) |
                (down.hit ? CollisionFlags::Below : CollisionFlags::None);
        outPos = landed;
        return true;
    }

    Vec3 moveHorizontally(Vec3 pos, Vec3 remaining) {
        bool triedStep = false;
        for (int i = 0; i < kMaxSlides && remaining.sqrLength() > 1e-12f; ++i) {
            SweepHit hit;
            Vec3 next = advance(pos, remaining, hit);
            if (!hit.hit) return next;
            Vec3 centerAtHit = pos + remaining * hit.fraction;
            Vec3 left = remaining * (1 - hit.fraction);
            pos = next;
            const Vec3 n = hit.normal;
            if (!walkable(n) && !triedStep && stepOffset > 0 && n.y > -0.1f) {
                float h = contactHeight(hit, centerAtHit);
                if (h <= stepOffset + 1e-3f) {
                    triedStep = true;
                    Vec3 stepped;
                    if (tryStep(pos, left, stepped)) return stepped;
                }
            }
            if (walkable(n)) {
                // Up (or down) along a slope it can walk.
                left = left - n * dot(left, n);
            } else {
                // A wall or a slope too steep: slide along it without climbing.
                Vec3 flat{n.x, 0, n.z};
                float l = flat.length();
                if (l < 1e-4f) return pos;
                flat = flat / l;
                left = left - flat * dot(left, flat);
                left.y = 0;
            }
            remaining = left;
        }
        return pos;
    }
};

} // namespace

CollisionFlags CharacterController::move(Vec3 displacement) {
    Transform& t = transform();
    if (!finite(displacement)) {
        log::warning("character controller of '" + gameObject().name() +
                     "' was asked to move by a value that "
                     "is not a number; it stays");
        return flags_ = CollisionFlags::None;
    }
    if (!world_ || !object_ || !shape_) {
        t.setPosition(t.position() + displacement);
        return flags_ = CollisionFlags::None;
    }
    // The transform may have been moved since the last step: start from where it is. The check is inlined
    // here because it runs for every character every frame.
    const Vec3 base = t.position();
    const Vec3 lossy = t.lossyScale();
    const Vec3 absScale{std::fabs(lossy.x), std::fabs(lossy.y), std::fabs(lossy.z)};
    if (base + scale(lossy, center()) != syncedOrigin_ || absScale != syncedScale_ ||
        CharacterController::shapeParams() != syncedParams_ || gameObject().layer() != syncedLayer_)
        world_->syncCollider(*this);
    if (!object_->getBroadphaseHandle()) {
        t.setPosition(t.position() + displacement);
        return flags_ = CollisionFlags::None;
    }
    if (!world_->dirtyGroups_.empty()) world_->flushGroups();
    auto* capsule = static_cast<btCapsuleShape*>(shape_.get());
    const bool wasGrounded = isGrounded();
    Mover m{world_->bulletWorld(),
            object_.get(),
            capsule,
            &t,
            capsule->getRadius(),
            capsule->getHalfHeight(),
            std::cos(std::clamp(slopeLimit_, 0.0f, 90.0f) * kDeg2Rad),
            std::max(stepOffset_, 0.0f)};

    const Vec3 start = syncedOrigin_;
    const Vec3 vertical{0, displacement.y, 0};
    const Vec3 horizontal{displacement.x, 0, displacement.z};
    Vec3 pos = m.moveHorizontally(start, horizontal);
    SweepHit hit;
    pos = m.advance(pos, vertical, hit);
    if (wasGrounded && displacement.y < 0 && !hasFlag(m.flags, CollisionFlags::Below) && m.stepOffset > 0) {
        // Walking down a slope or off a low step: keep to the ground within the step offset.
        CollisionFlags before = m.flags;
        Vec3 snapped = m.advance(pos, {0, -(m.stepOffset + kSkin), 0}, hit);
        if (hit.hit && m.walkable(hit.normal))
            pos = snapped;
        else
            m.flags = before;
    }

    t.setPosition(t.position() + (pos - start));
    const Vec3 origin = t.position() + scale(lossy, center());
    object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(origin)));
    world_->bulletWorld().updateSingleAabb(object_.get());
    syncedOrigin_ = origin;
    moveStamp_ = ++world_->changes_;
    movedEver_ = true;
    return flags_ = m.flags;
}

std::unique_ptr<btCollisionShape> CharacterController::makeShape(Vec3 s) {
    float r = std::max(std::fabs(radius_) * std::max(s.x, s.z), 1e-3f);
    float straight = std::max(std::fabs(height_) * s.y - 2 * r, 0.0f);
    return std::make_unique<btCapsuleShape>(r, straight);
}

void CharacterController::describe(TypeBuilder<CharacterController>& t) {
    t.base<Collider>()
        .field("radius", &CharacterController::radius_)
        .field("height", &CharacterController::height_)
        .field("stepOffset", &CharacterController::stepOffset_)
        .field("slopeLimit", &CharacterController::slopeLimit_);
}

} // namespace qs
