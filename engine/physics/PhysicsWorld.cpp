#include "physics/PhysicsWorld.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "physics/BulletBridge.h"
#include "physics/CharacterController.h"
#include "physics/Collider.h"
#include "physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

// [SECTION] Bullet set-up   [SECTION] world   [SECTION] colliders   [SECTION] collider groups
// [SECTION] rigid bodies    [SECTION] triggers
// The queries (raycasts) are in Raycasts.cpp.

namespace qs {

using bridge::bt;
using bridge::colliderOf;
using bridge::groupOf;
using bridge::toQuat;
using bridge::toVec3;

namespace {

constexpr int kMaxSubSteps = 8;

std::vector<std::pair<const Runtime*, PhysicsWorld*>>& worlds() {
    static std::vector<std::pair<const Runtime*, PhysicsWorld*>> list;
    return list;
}

/// A collider's object or a collider group's: the objects whose pairs the world looks after.
bool ours(const btCollisionObject* o) {
    return o && (o->getUserIndex() == bridge::kColliderTag || o->getUserIndex() == bridge::kGroupTag);
}

Rigidbody* bodyOf(const btCollisionObject* o) {
    return o && o->getUserIndex() == bridge::kBodyTag ? static_cast<Rigidbody*>(o->getUserPointer())
                                                      : nullptr;
}

bool isTriggerObject(const btCollisionObject* o) {
    return !o->hasContactResponse();
}

} // namespace

// [SECTION] Bullet set-up -----------------------------------------------------------------------------------

/// Which broadphase pairs Bullet keeps. Pairs between two colliders exist only for trigger tracking;
/// simulated bodies pair with each other and with solid colliders that do not belong to a simulated body
/// (those follow their body, which collides for them).
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Two solid colliders (or collider groups) never pair; most pairs the broadphase finds are such, and
        // the proxies tell it without reaching for the objects.
        auto solid = [](const btBroadphaseProxy* p) {
            return (p->m_collisionFilterMask == bridge::kSolidFilterMask ||
                    p->m_collisionFilterMask == bridge::kGroupFilterMask) &&
                   p->m_collisionFilterGroup != 0;
        };
        if (solid(p0) && solid(p1)) return false;
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        Rigidbody* ra = bodyOf(a);
        Rigidbody* rb = bodyOf(b);
        if (ra && rb) return true;
        if (ra || rb) {
            const btCollisionObject* other = ra ? b : a;
            if (groupOf(other)) return true; // its members are solid and simulated by no body
            Collider* c = colliderOf(other);
            return c && !isTriggerObject(other) && c->attachedRigidbody() == nullptr;
        }
        if (ours(a) && ours(b)) return isTriggerObject(a) || isTriggerObject(b);
        // Objects that are not ours (tools adding their own): Bullet's usual group test.
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
               (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
    }
};

/// Trigger pairs are found from the broadphase and never reach the narrowphase: exact overlap tests run
/// only for the few pairs whose boxes overlap and that moved (see detectTriggers).
struct Dispatcher final : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (isTriggerObject(a) || isTriggerObject(b)) return false;
        return btCollisionDispatcher::needsCollision(a, b);
    }
};

/// The state of a trigger and a collider that the trigger may touch.
struct Touch {
    bool touching = false;
    std::uint64_t checkedAt = 0; // the world's change count at the last exact test; 0: never tested
};

/// A trigger and a member of a collider group.
struct MemberTouch : Touch {
    const Collider* member;
};

/// A broadphase pair of a trigger and a collider, or of a trigger and a collider group (whose members are
/// then followed one by one, as if each had its own pair).
struct TriggerPair : Touch {
    btCollisionObject* a;
    btCollisionObject* b;
    std::vector<MemberTouch> members;

    TriggerPair(btCollisionObject* x, btCollisionObject* y) : a(x), b(y) {}
};

struct PairKey {
    const void* a;
    const void* b;
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const noexcept {
        auto x = reinterpret_cast<std::uintptr_t>(k.a), y = reinterpret_cast<std::uintptr_t>(k.b);
        return std::hash<std::uintptr_t>()(x * 31 + y);
    }
};

/// Told by the pair cache when a broadphase pair starts or ends; keeps the pairs that involve a trigger.
struct TriggerPairs final : btOverlappingPairCallback {
    std::vector<TriggerPair> pairs;
    std::unordered_map<PairKey, std::size_t, PairKeyHash> index;

    static PairKey key(const void* a, const void* b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override {
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        if (!ours(a) || !ours(b) || (!isTriggerObject(a) && !isTriggerObject(b))) return nullptr;
        PairKey k = key(a, b);
        if (index.count(k)) return nullptr;
        index[k] = pairs.size();
        pairs.emplace_back(a, b);
        return nullptr;
    }
    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) override {
        erase(key(p0->m_clientObject, p1->m_clientObject));
        return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* p, btDispatcher*) override {
        removeObject(static_cast<btCollisionObject*>(p->m_clientObject));
    }
    void erase(const PairKey& k) {
        auto it = index.find(k);
        if (it == index.end()) return;
        std::size_t i = it->second;
        index.erase(it);
        if (i + 1 != pairs.size()) {
            pairs[i] = pairs.back();
            index[key(pairs[i].a, pairs[i].b)] = i;
        }
        pairs.pop_back();
    }
    void removeObject(const btCollisionObject* o) {
        for (std::size_t i = pairs.size(); i-- > 0;)
            if (i < pairs.size() && (pairs[i].a == o || pairs[i].b == o)) erase(key(pairs[i].a, pairs[i].b));
    }
    /// A member leaves its group: its overlaps end.
    void removeMember(const Collider* c) {
        for (TriggerPair& p : pairs)
            std::erase_if(p.members, [c](const MemberTouch& m) { return m.member == c; });
    }
};

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    TriggerPairs triggers;

    Impl() {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&triggers);
        // Colliders are updated when they move (sync, moves, write-back), not all of them every step.
        world.setForceUpdateAllAabbs(false);
    }
};

// [SECTION] world -----------------------------------------------------------------------------------------

GameObject* RaycastHit::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

PhysicsWorld::PhysicsWorld(Runtime& runtime) : runtime_(runtime), impl_(std::make_unique<Impl>()) {
    if (of(runtime)) log::error("a runtime has two physics worlds; colliders join the newest");
    worlds().emplace_back(&runtime, this);
    impl_->world.setGravity(bt(gravity_));
    runtime_.addSystem(this);
    // Colliders and bodies that run already (made before the world) join it now.
    for (GameObject* obj : runtime_.allObjects()) {
        for (const auto& comp : obj->components()) {
            if (!comp->isActiveAndEnabled()) continue;
            if (auto* c = comp->asCollider())
                addCollider(*c);
            else if (auto* rb = componentAs<Rigidbody>(comp.get()))
                addRigidbody(*rb);
            else if (auto* g = componentAs<ColliderGroup>(comp.get()))
                addGroup(*g);
        }
    }
}

PhysicsWorld::~PhysicsWorld() {
    runtime_.removeSystem(this);
    runtime_.stopWatchingMoves();
    while (!rigidbodies_.empty())
        removeRigidbody(*rigidbodies_.back());
    while (!colliders_.empty())
        removeCollider(*colliders_.back());
    while (!groups_.empty())
        removeGroup(*groups_.back());
    auto& list = worlds();
    list.erase(std::remove_if(list.begin(), list.end(), [this](auto& e) { return e.second == this; }),
               list.end());
}

PhysicsWorld* PhysicsWorld::of(const Runtime& runtime) {
    auto& list = worlds();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->first == &runtime) return it->second;
    return nullptr;
}

btDiscreteDynamicsWorld& PhysicsWorld::bulletWorld() {
    return impl_->world;
}

void PhysicsWorld::setGravity(Vec3 g) {
    gravity_ = g;
    impl_->world.setGravity(bt(g));
    for (Rigidbody* rb : rigidbodies_)
        if (rb->body_ && rb->useGravity_) rb->body_->setGravity(bt(g));
}

void PhysicsWorld::setFixedTimeStep(float seconds) {
    if (!(seconds > 0) || seconds > 1) {
        log::error("physics step of " + std::to_string(seconds) +
                   " s ignored (it must be above 0 and at most 1)");
        return;
    }
    fixedTimeStep_ = seconds;
}

void PhysicsWorld::simulate(float dt) {
    syncTransforms();
    for (Collider* c : colliders_)
        c->settled_ = true;

    bool simulating = false;
    for (Rigidbody* rb : rigidbodies_)
        simulating = simulating || rb->body_ != nullptr;
    // Bullet's step runs the broadphase once per sub-step; without simulated bodies the step has nothing
    // else to do, and one pass keeps the trigger pairs in line with what moved.
    int steps = dt > 0 && simulating ? impl_->world.stepSimulation(dt, kMaxSubSteps, fixedTimeStep_) : 0;
    writeBack();
    if (steps == 0) impl_->broadphase.calculateOverlappingPairs(&impl_->dispatcher);
    detectTriggers();
}

void PhysicsWorld::syncTransforms() {
    ++syncs_;
    syncMoved();
    // Fields written other than through their setters (scene files, the registry) are found here; a
    // collider that moved was synced whole a moment ago.
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Collider& c = *colliders_[i];
        if (c.checkedInSync_ == syncs_) continue;
        if (c.shapeParams() != c.syncedParams_ || c.center_ != c.syncedCenter_ ||
            c.isTrigger_ != c.syncedTrigger_ || c.gameObject().layer() != c.syncedLayer_)
            syncCollider(c);
    }
    for (Rigidbody* rb : rigidbodies_)
        syncRigidbody(*rb);
    flushGroups();
}

void PhysicsWorld::syncMoved() {
    runtime_.takeMovedTransforms(moved_);
    for (Transform* t : moved_) {
        for (const auto& comp : t->gameObject().components()) {
            auto* c = comp->asCollider();
            if (!c || c->world_ != this) continue;
            syncCollider(*c);
            // Every field of a collider in the world is in line now: the full sync need not look again.
            if (c->world_ == this && inserted(*c)) c->checkedInSync_ = syncs_;
        }
    }
    flushGroups();
}

// [SECTION] colliders -------------------------------------------------------------------------------------

int PhysicsWorld::layerOf(Collider& c) {
    int layer = c.gameObject().layer();
    if (layer >= 0 && layer < kLayerCount) return layer;
    if (!c.layerWarned_) {
        c.layerWarned_ = true;
        log::warning("object '" + c.gameObject().name() + "' is on layer " + std::to_string(layer) +
                     ", which does not exist; its collider counts as on layer 0");
    }
    return kDefaultLayer;
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.world_) return;
    c.world_ = this;
    c.worldIndex_ = colliders_.size();
    colliders_.push_back(&c);
    c.object_ = std::make_unique<btCollisionObject>();
    c.object_->setUserPointer(&c);
    c.object_->setUserIndex(bridge::kColliderTag);
    c.settled_ = false;
    c.moveStamp_ = ++changes_;
    c.transform().watchMoves();
    rebuildShape(c);
    bodyMembershipChanged(c);
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (c.world_ != this) return;
    if (Rigidbody* rb = c.simulatedBy_) {
        c.simulatedBy_ = nullptr;
        tearDownBody(*rb);
        rb->dirty_ = true;
    }
    extractObject(c);
    c.object_.reset();
    c.shape_.reset();
    std::size_t i = c.worldIndex_;
    colliders_[i] = colliders_.back();
    colliders_[i]->worldIndex_ = i;
    colliders_.pop_back();
    c.world_ = nullptr;
}

void PhysicsWorld::insertObject(Collider& c) {
    btCollisionObject& o = *c.object_;
    const bool controller = componentAs<CharacterController>(&c) != nullptr;
    const bool trigger = c.isTrigger_ && !controller;
    int flags = controller ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setCollisionShape(c.shape_.get());
    Transform& t = c.transform();
    Vec3 origin = c.worldCenter();
    Quat rotation = c.followsRotation() ? t.rotation() : Quat::identity();
    o.setWorldTransform(btTransform(bt(rotation), bt(origin)));
    c.poseBehind_ = false;
    c.syncedOrigin_ = origin;
    c.syncedRotation_ = rotation;
    c.syncedCenter_ = c.center_;
    c.syncedTrigger_ = c.isTrigger_;
    c.syncedLayer_ = layerOf(c);
    c.syncedParent_ = t.parent();
    if (ColliderGroup* g = groupFor(c)) {
        joinGroup(c, *g);
        return;
    }
    impl_->world.addCollisionObject(&o, bridge::layerGroup(c.syncedLayer_),
                                    trigger ? bridge::kTriggerFilterMask : bridge::kSolidFilterMask);
    // Colliders never sleep-walk through Bullet's own updates: the world updates them when they move.
    o.forceActivationState(ISLAND_SLEEPING);
    // Adding leaves the bare box in the broadphase; the update pads it as every later update does, so that
    // rays grazing an edge are not culled before the exact test.
    impl_->world.updateSingleAabb(&o);
    if (controller) findBody(c.gameObject());
}

bool PhysicsWorld::inserted(const Collider& c) {
    return c.object_ && (c.group_ || c.object_->getBroadphaseHandle());
}

void PhysicsWorld::extractObject(Collider& c) {
    if (c.group_) {
        leaveGroup(c);
        return;
    }
    if (!c.object_ || !c.object_->getBroadphaseHandle()) return;
    impl_->world.removeCollisionObject(c.object_.get());
    impl_->triggers.removeObject(c.object_.get());
    if (componentAs<CharacterController>(&c)) findBody(c.gameObject(), &c);
}

void PhysicsWorld::refilter(Collider& c) {
    if (!inserted(c)) return;
    extractObject(c);
    insertObject(c);
}

bool PhysicsWorld::rebuildShape(Collider& c) {
    if (Rigidbody* rb = c.simulatedBy_) {
        // The body's compound holds this shape.
        tearDownBody(*rb);
        rb->dirty_ = true;
    }
    extractObject(c);
    c.shape_.reset();
    Vec3 s = c.transform().lossyScale();
    s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    c.syncedScale_ = s;
    c.syncedParams_ = c.shapeParams();
    c.shape_ = c.makeShape(s);
    if (!c.shape_) return false;
    insertObject(c);
    return true;
}

void PhysicsWorld::syncCollider(Collider& c) {
    if (c.world_ != this) return;
    Transform& t = c.transform();
    Vec3 s = t.lossyScale();
    s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    if (s != c.syncedScale_ || c.shapeParams() != c.syncedParams_) {
        // A new shape is not a move (a collider set up after it joined), but overlaps are tested again.
        rebuildShape(c);
        bodyMembershipChanged(c);
        c.moveStamp_ = ++changes_;
        return;
    }
    if (!inserted(c)) return; // no shape
    if (c.isTrigger_ != c.syncedTrigger_) {
        refilter(c);
        bodyMembershipChanged(c);
    } else if (t.parent() != c.syncedParent_) {
        c.syncedParent_ = t.parent();
        if (groupFor(c) != c.group_) refilter(c);
    }
    int layer = layerOf(c);
    if (layer != c.syncedLayer_) {
        c.syncedLayer_ = layer;
        if (c.group_)
            refreshGroupFilter(*c.group_);
        else
            c.object_->getBroadphaseHandle()->m_collisionFilterGroup = bridge::layerGroup(layer);
    }
    Vec3 origin = c.worldCenter();
    Quat rotation = c.followsRotation() ? t.rotation() : Quat::identity();
    c.syncedCenter_ = c.center_;
    if (origin == c.syncedOrigin_ && rotation == c.syncedRotation_) return;
    c.syncedOrigin_ = origin;
    c.syncedRotation_ = rotation;
    const btTransform pose(bt(rotation), bt(origin));
    if (ColliderGroup* g = c.group_) {
        // The compound's child holds the member's pose; its own object takes it only when an exact test
        // needs it (`posed`), so that a crowd's bone moves write each pose once. The group's box is redone
        // once.
        g->compound_->updateChildTransform(c.groupIndex_, pose, false);
        c.poseBehind_ = true;
        if (!g->dirty_) {
            g->dirty_ = true;
            dirtyGroups_.push_back(g);
        }
    } else {
        c.object_->setWorldTransform(pose);
        impl_->world.updateSingleAabb(c.object_.get());
    }
    c.moveStamp_ = ++changes_;
    // Placing a collider before the world has stepped with it is setting it up, not moving it.
    if (c.settled_) c.movedEver_ = true;
}

btCollisionObject& PhysicsWorld::posed(Collider& c) {
    if (c.poseBehind_) {
        c.poseBehind_ = false;
        if (c.group_) c.object_->setWorldTransform(c.group_->compound_->getChildTransform(c.groupIndex_));
    }
    return *c.object_;
}

// [SECTION] collider groups -------------------------------------------------------------------------------

namespace {
/// Calls `f` for every collider on `obj` and below it.
template <class F>
void forCollidersBelow(GameObject& obj, F&& f) {
    for (const auto& comp : obj.components())
        if (auto* c = comp->asCollider()) f(*c);
    for (Transform* child : obj.transform().children())
        forCollidersBelow(child->gameObject(), f);
}
} // namespace

void PhysicsWorld::addGroup(ColliderGroup& g) {
    if (g.world_) return;
    g.world_ = this;
    g.worldIndex_ = groups_.size();
    groups_.push_back(&g);
    g.object_ = std::make_unique<btCollisionObject>();
    g.object_->setUserPointer(&g);
    g.object_->setUserIndex(bridge::kGroupTag);
    g.object_->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // Members are placed at their world poses, so the compound stays at the origin. A handful of members
    // is tested faster one by one than through a tree that every bone move would update.
    g.compound_ = std::make_unique<btCompoundShape>(false);
    g.object_->setCollisionShape(g.compound_.get());
    // Colliders already running below it join it.
    forCollidersBelow(g.gameObject(), [&](Collider& c) {
        if (c.world_ == this && inserted(c) && groupFor(c) == &g) refilter(c);
    });
    findBody(g.gameObject());
}

void PhysicsWorld::findBody(GameObject& obj, const Collider* leaving) {
    auto* g = obj.getComponent<ColliderGroup>();
    if (!g || g->world_ != this) return;
    g->body_ = nullptr;
    const Collider* capsule = nullptr;
    for (const auto& comp : obj.components()) {
        Collider* c = comp->asCollider();
        if (!c || c == leaving || c->world_ != this || !inserted(*c) || c->isTrigger_) continue;
        if (componentAs<CharacterController>(c) && !c->group_) {
            g->body_ = c;
            return;
        }
        if (!capsule && c->group_ == g && dynamic_cast<CapsuleCollider*>(c)) capsule = c;
    }
    g->body_ = capsule;
}

void PhysicsWorld::removeGroup(ColliderGroup& g) {
    if (g.world_ != this) return;
    std::vector<Collider*> members = g.members_;
    for (Collider* c : members)
        extractObject(*c);
    g.world_ = nullptr;
    std::size_t i = g.worldIndex_;
    groups_[i] = groups_.back();
    groups_[i]->worldIndex_ = i;
    groups_.pop_back();
    std::erase(dirtyGroups_, &g);
    g.dirty_ = false;
    // The members stand on their own again (or in a group further up), except those whose objects go with
    // the group's: they leave the world now rather than be added only to be taken out again.
    for (Collider* c : members) {
        if (c->gameObject().isBeingDestroyed())
            removeCollider(*c);
        else
            insertObject(*c);
    }
    g.object_.reset();
    g.compound_.reset();
    g.body_ = nullptr;
}

ColliderGroup* PhysicsWorld::groupFor(Collider& c) {
    if (groups_.empty() || c.isTrigger_ || c.simulatedBy_ || componentAs<CharacterController>(&c) ||
        componentAs<MeshCollider>(&c))
        return nullptr;
    for (Transform* t = &c.transform(); t; t = t->parent())
        if (auto* g = t->gameObject().getComponent<ColliderGroup>(); g && g->world_ == this) return g;
    return nullptr;
}

void PhysicsWorld::joinGroup(Collider& c, ColliderGroup& g) {
    c.group_ = &g;
    c.groupIndex_ = static_cast<int>(g.members_.size());
    g.members_.push_back(&c);
    g.compound_->addChildShape(c.object_->getWorldTransform(), c.shape_.get());
    if (!g.body_ && &c.gameObject() == &g.gameObject()) findBody(g.gameObject());
    refreshGroupFilter(g);
    if (!g.dirty_) {
        g.dirty_ = true;
        dirtyGroups_.push_back(&g);
    }
}

void PhysicsWorld::leaveGroup(Collider& c) {
    posed(c); // the object keeps the last pose the group held
    ColliderGroup& g = *c.group_;
    const auto i = static_cast<std::size_t>(c.groupIndex_);
    // The compound moves its last child into the gap; the member list follows.
    g.compound_->removeChildShapeByIndex(c.groupIndex_);
    g.members_[i] = g.members_.back();
    g.members_[i]->groupIndex_ = static_cast<int>(i);
    g.members_.pop_back();
    c.group_ = nullptr;
    c.groupIndex_ = -1;
    impl_->triggers.removeMember(&c);
    if (g.body_ == &c) findBody(g.gameObject(), &c);
    if (g.members_.empty()) {
        // An empty compound has no box: the group leaves the broadphase until a member comes.
        if (g.object_->getBroadphaseHandle()) {
            impl_->world.removeCollisionObject(g.object_.get());
            impl_->triggers.removeObject(g.object_.get());
        }
        return;
    }
    refreshGroupFilter(g);
    if (!g.dirty_) {
        g.dirty_ = true;
        dirtyGroups_.push_back(&g);
    }
}

void PhysicsWorld::refreshGroupFilter(ColliderGroup& g) {
    // Queries see the group on the layers of its members; each member is then checked on its own layer.
    int bits = 0;
    for (Collider* m : g.members_)
        bits |= bridge::layerGroup(m->syncedLayer_);
    if (btBroadphaseProxy* p = g.object_->getBroadphaseHandle()) {
        p->m_collisionFilterGroup = bits;
        return;
    }
    // The first member: the group enters the broadphase.
    impl_->world.addCollisionObject(g.object_.get(), bits, bridge::kGroupFilterMask);
    g.object_->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::flushGroups() {
    for (ColliderGroup* g : dirtyGroups_) {
        g->dirty_ = false;
        if (!g->object_ || !g->object_->getBroadphaseHandle()) continue;
        g->compound_->recalculateLocalAabb();
        impl_->world.updateSingleAabb(g->object_.get());
    }
    dirtyGroups_.clear();
}

// [SECTION] rigid bodies ----------------------------------------------------------------------------------

void PhysicsWorld::addRigidbody(Rigidbody& rb) {
    if (rb.world_) return;
    rb.world_ = this;
    rb.worldIndex_ = rigidbodies_.size();
    rigidbodies_.push_back(&rb);
    rb.dirty_ = true;
}

void PhysicsWorld::removeRigidbody(Rigidbody& rb) {
    if (rb.world_ != this) return;
    tearDownBody(rb);
    std::size_t i = rb.worldIndex_;
    rigidbodies_[i] = rigidbodies_.back();
    rigidbodies_[i]->worldIndex_ = i;
    rigidbodies_.pop_back();
    rb.world_ = nullptr;
}

void PhysicsWorld::bodyMembershipChanged(Collider& c) {
    if (rigidbodies_.empty())
        return; // no body to tell (the look up the parents is most of adding a collider)
    Rigidbody* rb = c.gameObject().getComponentInParent<Rigidbody>();
    if (rb && rb->world_ == this) rb->dirty_ = true;
}

namespace {
/// The colliders a body simulates: those on its object and below it, down to objects with a body of their
/// own. Triggers, character controllers and meshes stay out.
void gatherMembers(GameObject& obj, const Rigidbody& rb, PhysicsWorld& world, std::vector<Collider*>& out,
                   bool& sawMesh) {
    if (obj.getComponent<Rigidbody>() && obj.getComponent<Rigidbody>() != &rb) return;
    for (const auto& comp : obj.components()) {
        auto* c = comp->asCollider();
        if (!c || c->world() != &world || c->isTrigger() || componentAs<CharacterController>(c)) continue;
        if (componentAs<MeshCollider>(c)) {
            sawMesh = true;
            continue;
        }
        out.push_back(c);
    }
    for (Transform* child : obj.transform().children())
        gatherMembers(child->gameObject(), rb, world, out, sawMesh);
}
} // namespace

void PhysicsWorld::buildBody(Rigidbody& rb) {
    std::vector<Collider*> members;
    bool sawMesh = false;
    gatherMembers(rb.gameObject(), rb, *this, members, sawMesh);
    if (sawMesh)
        log::warning("rigid body of '" + rb.gameObject().name() +
                     "': mesh colliders are static level geometry and are not simulated");
    Transform& t = rb.transform();
    const btTransform pose(bt(t.rotation()), bt(t.position()));
    const btTransform toLocal = pose.inverse();
    rb.compound_ = std::make_unique<btCompoundShape>(members.size() > 8);
    for (Collider* c : members) {
        if (!c->shape_ || !inserted(*c)) continue;
        rb.compound_->addChildShape(toLocal * posed(*c).getWorldTransform(), c->shape_.get());
        rb.members_.push_back(c);
    }
    const float mass = std::max(rb.mass_, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (rb.compound_->getNumChildShapes() > 0) rb.compound_->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, rb.compound_.get(), inertia);
    info.m_startWorldTransform = pose;
    rb.body_ = std::make_unique<btRigidBody>(info);
    rb.body_->setUserPointer(&rb);
    rb.body_->setUserIndex(bridge::kBodyTag);
    if (!rb.useGravity_) rb.body_->setFlags(rb.body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Members follow the body from now on; their pairs with other bodies are dropped (the body collides).
    for (Collider* c : rb.members_) {
        c->simulatedBy_ = &rb;
        refilter(*c);
    }
    impl_->world.addRigidBody(rb.body_.get(), 0, -1);
    if (!rb.useGravity_) rb.body_->setGravity(btVector3(0, 0, 0));
    rb.body_->setLinearVelocity(bt(rb.velocity_));
    rb.body_->setAngularVelocity(bt(rb.angularVelocity_));
    rb.body_->activate(true);
    rb.writtenPosition_ = t.position();
    rb.writtenRotation_ = t.rotation();
    rb.appliedKinematic_ = false;
    rb.appliedGravity_ = rb.useGravity_;
    rb.appliedMass_ = rb.mass_;
}

void PhysicsWorld::tearDownBody(Rigidbody& rb) {
    if (!rb.body_) return;
    rb.velocity_ = toVec3(rb.body_->getLinearVelocity());
    rb.angularVelocity_ = toVec3(rb.body_->getAngularVelocity());
    impl_->world.removeRigidBody(rb.body_.get());
    rb.body_.reset();
    rb.compound_.reset();
    std::vector<Collider*> members;
    members.swap(rb.members_);
    for (Collider* c : members) {
        if (c->simulatedBy_ != &rb) continue;
        c->simulatedBy_ = nullptr;
        refilter(*c);
    }
}

void PhysicsWorld::syncRigidbody(Rigidbody& rb) {
    const bool dynamic = !rb.isKinematic_;
    if (rb.body_ && (!dynamic || rb.dirty_ || rb.mass_ != rb.appliedMass_)) tearDownBody(rb);
    rb.dirty_ = false;
    rb.appliedKinematic_ = rb.isKinematic_;
    if (!dynamic) return;
    if (!rb.body_) {
        buildBody(rb);
        return;
    }
    if (rb.useGravity_ != rb.appliedGravity_) {
        rb.appliedGravity_ = rb.useGravity_;
        int flags = rb.body_->getFlags();
        rb.body_->setFlags(rb.useGravity_ ? flags & ~BT_DISABLE_WORLD_GRAVITY
                                          : flags | BT_DISABLE_WORLD_GRAVITY);
        rb.body_->setGravity(rb.useGravity_ ? bt(gravity_) : btVector3(0, 0, 0));
        rb.body_->activate(true);
    }
    // A behaviour placed the object somewhere else: the body goes there.
    Transform& t = rb.transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    if (p != rb.writtenPosition_ || q != rb.writtenRotation_) {
        rb.body_->setWorldTransform(btTransform(bt(q), bt(p)));
        impl_->world.updateSingleAabb(rb.body_.get());
        rb.body_->activate(true);
        rb.writtenPosition_ = p;
        rb.writtenRotation_ = q;
    }
}

void PhysicsWorld::writeBack() {
    for (Rigidbody* rb : rigidbodies_) {
        if (!rb->body_ || !rb->body_->isActive()) continue;
        const btTransform& pose = rb->body_->getWorldTransform();
        Vec3 p = toVec3(pose.getOrigin());
        Quat q = toQuat(pose.getRotation());
        if (p == rb->writtenPosition_ && q == rb->writtenRotation_) continue;
        Transform& t = rb->transform();
        t.setPosition(p);
        t.setRotation(q);
        // Read back what the transform holds, so that the next sync sees no teleport.
        rb->writtenPosition_ = t.position();
        rb->writtenRotation_ = t.rotation();
        for (Collider* c : rb->members_)
            syncCollider(*c);
    }
}

// [SECTION] triggers --------------------------------------------------------------------------------------

namespace {
struct TouchTest final : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() <= 1e-3f) touching = true;
        return 0;
    }
};

bool boxesOverlap(const btCollisionObject* a, const btCollisionObject* b) {
    const btBroadphaseProxy* pa = a->getBroadphaseHandle();
    const btBroadphaseProxy* pb = b->getBroadphaseHandle();
    return pa && pb && TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax);
}

/// Whether a member of a group would overlap `other` in the broadphase if it stood on its own: its box padded
/// as Bullet pads the boxes it keeps.
bool memberBoxOverlaps(const btCollisionShape& shape, const btTransform& pose,
                       const btCollisionObject* other) {
    const btBroadphaseProxy* po = other->getBroadphaseHandle();
    if (!po) return false;
    btVector3 lo, hi;
    shape.getAabb(pose, lo, hi);
    const btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    return TestAabbAgainstAabb2(lo - pad, hi + pad, po->m_aabbMin, po->m_aabbMax);
}

bool related(const Collider& a, const Collider& b) {
    const Transform& ta = a.transform();
    const Transform& tb = b.transform();
    return &ta == &tb || ta.isChildOf(tb) || tb.isChildOf(ta);
}
} // namespace

void PhysicsWorld::forgetPairsOf(const Collider& c) {
    if (!c.object_) return;
    impl_->triggers.removeObject(c.object_.get());
    if (c.group_) impl_->triggers.removeMember(&c);
}

void PhysicsWorld::detectTriggers() {
    struct Enter {
        Ref<Collider> first;
        Ref<Collider> second;
        std::uint64_t s1, s2;
    };
    std::vector<Enter> enters;
    // One trigger and one collider (`oa`, `ob` their objects in Bullet), their boxes overlapping or not.
    auto consider = [&](Collider& a, Collider& b, btCollisionObject* oa, btCollisionObject* ob, bool overlap,
                        Touch& t) {
        if (t.touching) {
            // Leaving is judged by the boxes, so that a pair at the edge of touching does not flicker.
            if (!overlap) t.touching = false;
            return;
        }
        if (!overlap) return;
        // Two colliders that stand still never report each other (a trigger resting on the ground): one of
        // them must have moved, or be a character controller or part of a simulated body.
        auto mover = [](const Collider& c) {
            return c.movedEver_ || c.simulatedBy_ || componentAs<CharacterController>(&c);
        };
        if (!mover(a) && !mover(b)) return;
        if (t.checkedAt && a.moveStamp_ <= t.checkedAt && b.moveStamp_ <= t.checkedAt) return;
        t.checkedAt = changes_;
        if (related(a, b)) return;
        TouchTest test;
        posed(a);
        posed(b);
        impl_->world.contactPairTest(oa, ob, test);
        if (!test.touching) return;
        t.touching = true;
        // The trigger's object hears first; between two triggers, the older collider.
        bool aFirst = a.isTrigger_ != b.isTrigger_ ? a.isTrigger_ : a.serial_ < b.serial_;
        Collider* first = aFirst ? &a : &b;
        Collider* second = aFirst ? &b : &a;
        enters.push_back({first, second, first->serial_, second->serial_});
    };
    for (TriggerPair& p : impl_->triggers.pairs) {
        const bool overlap = boxesOverlap(p.a, p.b);
        ColliderGroup* g = groupOf(p.a) ? groupOf(p.a) : groupOf(p.b);
        if (!g) {
            consider(*colliderOf(p.a), *colliderOf(p.b), p.a, p.b, overlap, p);
            continue;
        }
        // A trigger and a group: each member as if it had a pair of its own with the trigger.
        btCollisionObject* volume = groupOf(p.a) ? p.b : p.a;
        if (!overlap) {
            p.members.clear(); // no member's box overlaps either
            continue;
        }
        for (Collider* m : g->members_) {
            auto it = std::find_if(p.members.begin(), p.members.end(),
                                   [m](const MemberTouch& t) { return t.member == m; });
            if (it == p.members.end()) it = p.members.insert(p.members.end(), MemberTouch{{}, m});
            consider(*colliderOf(volume), *m, volume, m->object_.get(),
                     memberBoxOverlaps(*m->shape_, g->compound_->getChildTransform(m->groupIndex_), volume),
                     *it);
        }
    }
    if (enters.empty()) return;
    std::sort(enters.begin(), enters.end(),
              [](const Enter& x, const Enter& y) { return x.s1 != y.s1 ? x.s1 < y.s1 : x.s2 < y.s2; });

    auto tell = [this](const Ref<Collider>& self, const Ref<Collider>& other) {
        Collider* s = self.get();
        if (!s || !other || s->world_ != this || other->world_ != this) return;
        GameObject& obj = s->gameObject();
        std::vector<Ref<Component>> comps;
        comps.reserve(obj.components().size());
        for (const auto& comp : obj.components())
            comps.emplace_back(comp.get());
        for (const Ref<Component>& comp : comps) {
            Component* c = comp.get();
            Collider* o = other.get();
            // A call before this one may have switched either side off.
            if (!c || !o || !obj.activeInHierarchy() || o->world_ != this) return;
            c->onTriggerEnter(*o);
        }
    };
    for (const Enter& e : enters) {
        tell(e.first, e.second);
        tell(e.second, e.first);
    }
}

// [SECTION] registration ----------------------------------------------------------------------------------

void registerPhysicsTypes() {
    auto& r = TypeRegistry::global();
    r.add<Collider>();
    r.add<BoxCollider>();
    r.add<SphereCollider>();
    r.add<CapsuleCollider>();
    r.add<MeshCollider>();
    r.add<CharacterController>();
    r.add<ColliderGroup>();
    r.add<Rigidbody>();
}

} // namespace qs
