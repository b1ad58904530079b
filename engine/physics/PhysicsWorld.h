#pragma once
// The physics world of one runtime, on Bullet. It is a system of the runtime: each frame's physics phase
// syncs transforms into Bullet, steps the simulation, writes simulated bodies back to their transforms and
// tells both objects of every new trigger overlap (`Component::onTriggerEnter`).
//
// Transforms are the source of truth. The runtime lists the transforms of colliders that moved; each step
// and each query first syncs exactly those colliders, so a query meets every collider where its transform
// is.

#include "core/Runtime.h"
#include "physics/Layers.h"

#include <memory>
#include <vector>

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace qs {

class Collider;
class ColliderGroup;
class Rigidbody;
class CharacterController;

/// Whether a query hits trigger volumes.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

/// The longest ray; longer (or infinite) lengths are cut to it.
constexpr float kMaxRayLength = 100000.0f;

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    /// Valid until the end of the frame; keep a Ref to hold on to it longer.
    Collider* collider = nullptr;

    GameObject* gameObject() const;
    Transform* transform() const;
};

class PhysicsWorld final : public System {
public:
    /// Makes the world of `runtime` and adds it to the runtime's systems; colliders already running join it.
    /// It must go before its runtime does.
    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The world of a runtime, or nullptr.
    static PhysicsWorld* of(const Runtime& runtime);
    Runtime& runtime() const { return runtime_; }

    void simulate(float dt) override;

    /// The nearest hit along a ray of `maxDistance` from `origin` (direction need not be normalised) on the
    /// layers of `mask`. A ray that starts inside a solid does not hit that solid.
    bool raycast(Vec3 origin, Vec3 direction, RaycastHit& outHit, float maxDistance = kMaxRayLength,
                 LayerMask mask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
    /// True if the ray hits anything.
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance = kMaxRayLength,
                 LayerMask mask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
    /// Every hit along the ray, nearest first.
    std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = kMaxRayLength,
                                       LayerMask mask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal);

    /// Whether queries that use the global setting hit trigger volumes (on by default).
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void setQueriesHitTriggers(bool on) { queriesHitTriggers_ = on; }
    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g);
    /// Seconds per simulation step (1/60 by default); a frame runs as many steps as fit, at most 8.
    float fixedTimeStep() const { return fixedTimeStep_; }
    void setFixedTimeStep(float seconds);

    /// Syncs every collider and rigid body with its transform now.
    void syncTransforms();
    std::size_t colliderCount() const { return colliders_.size(); }
    /// Bullet's world, for measurements and tools; game code uses the calls above.
    btDiscreteDynamicsWorld& bulletWorld();
    /// The collider a query on Bullet's world met on its object `o`: the collider itself, or the member of a
    /// group (`child`: the child of its compound shape). A member on a layer outside `mask` is not met.
    static Collider* struck(const btCollisionObject* o, int child, int mask = -1);

private:
    friend class Collider;
    friend class ColliderGroup;
    friend class Rigidbody;
    friend class CharacterController;
    struct Impl;

    // colliders
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void insertObject(Collider& c);
    void extractObject(Collider& c);
    void syncCollider(Collider& c);
    /// The collider's object with its world pose, for an exact test: a group member's object takes the pose
    /// its compound child holds (the sync writes only the child).
    btCollisionObject& posed(Collider& c);
    bool rebuildShape(Collider& c);
    void refilter(Collider& c);
    /// Tests a ray against the members of the collider groups it reached.
    template <class Callback>
    void rayThroughGroups(Callback& cb);
    /// Syncs the colliders whose transforms moved since the last sync.
    void syncMoved();
    int layerOf(Collider& c);
    /// Whether the collider stands in Bullet's world, on its own or in a group.
    static bool inserted(const Collider& c);
    // collider groups
    void addGroup(ColliderGroup& g);
    void removeGroup(ColliderGroup& g);
    /// The running group a collider stands in: the nearest on its object or above it; nullptr for the
    /// colliders that stay on their own.
    ColliderGroup* groupFor(Collider& c);
    void joinGroup(Collider& c, ColliderGroup& g);
    void leaveGroup(Collider& c);
    void refreshGroupFilter(ColliderGroup& g);
    /// Finds the body capsule of the group on `obj` (see ColliderGroup::body), leaving `leaving` out.
    void findBody(GameObject& obj, const Collider* leaving = nullptr);
    /// Brings the boxes of the groups whose members moved in line.
    void flushGroups();
    // rigid bodies
    void addRigidbody(Rigidbody& rb);
    void removeRigidbody(Rigidbody& rb);
    void buildBody(Rigidbody& rb);
    void tearDownBody(Rigidbody& rb);
    void syncRigidbody(Rigidbody& rb);
    void bodyMembershipChanged(Collider& c);
    void writeBack();
    // triggers
    void detectTriggers();
    void forgetPairsOf(const Collider& c);

    Runtime& runtime_;
    std::unique_ptr<Impl> impl_;
    std::vector<Collider*> colliders_;
    std::vector<Transform*> moved_; // reused between syncs
    std::vector<Rigidbody*> rigidbodies_;
    std::vector<ColliderGroup*> groups_;
    std::vector<ColliderGroup*> dirtyGroups_;
    std::uint64_t changes_ = 0; // counts changes of collider poses, to stamp them
    std::uint64_t syncs_ = 0;   // counts full syncs, to know the colliders a sync has checked already
    bool queriesHitTriggers_ = true;
    Vec3 gravity_{0, -9.81f, 0};
    float fixedTimeStep_ = 1.0f / 60.0f;
};

/// Registers the physics component types so that scene files can name them.
void registerPhysicsTypes();

} // namespace qs
