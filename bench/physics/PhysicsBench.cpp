// Our physics layer against the same work done directly on Bullet, in the same run: raycasts among static
// colliders, character-controller moves, and whole physics frames of animated characters. Each benchmark
// alternates batches of our calls and raw Bullet calls on identical scenes and reports both costs and their
// ratio as counters.

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Math.h"
#include "core/Runtime.h"
#include "physics/CharacterController.h"
#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"

#include "support/OursAgainstRaw.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

constexpr float kHalfArea = 100; // scenes fill a 200 × 200 square

btVector3 bt(qs::Vec3 v) {
    return {v.x, v.y, v.z};
}

/// A plain Bullet world, set up the way a program using Bullet directly would.
struct RawWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<float> groundVertices;
    std::vector<int> groundIndices;
    std::unique_ptr<btTriangleIndexVertexArray> groundData;

    ~RawWorld() {
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }
    btCollisionObject* add(std::unique_ptr<btCollisionShape> shape, qs::Vec3 at, int flags) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape.get());
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(at)));
        o->setCollisionFlags(flags);
        world.addCollisionObject(o.get());
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(o));
        return objects.back().get();
    }
    void addGround() {
        groundVertices = {-kHalfArea, 0, -kHalfArea, kHalfArea,  0, -kHalfArea,
                          kHalfArea,  0, kHalfArea,  -kHalfArea, 0, kHalfArea};
        groundIndices = {0, 1, 2, 0, 2, 3};
        groundData = std::make_unique<btTriangleIndexVertexArray>(2, groundIndices.data(), 3 * sizeof(int), 4,
                                                                  groundVertices.data(), 3 * sizeof(float));
        add(std::make_unique<btBvhTriangleMeshShape>(groundData.get(), true), {0, 0, 0},
            btCollisionObject::CF_STATIC_OBJECT);
    }
};

qs::MeshCollider* addGround(qs::Runtime& rt) {
    auto* m = rt.createObject("ground")->addComponent<qs::MeshCollider>();
    m->setMesh({{-kHalfArea, 0, -kHalfArea},
                {kHalfArea, 0, -kHalfArea},
                {kHalfArea, 0, kHalfArea},
                {-kHalfArea, 0, kHalfArea}},
               {0, 1, 2, 0, 2, 3});
    return m;
}

using qs::bench::oursAgainstRaw;

// [SECTION] raycasts ---------------------------------------------------------------------------------------

struct Ray {
    qs::Vec3 origin, direction;
};

void BM_Raycast(benchmark::State& state) {
    qs::log::setQuiet(true);
    const int count = static_cast<int>(state.range(0));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-kHalfArea, kHalfArea), size(0.5f, 4), unit(-1, 1);

    qs::Runtime rt;
    qs::PhysicsWorld world(rt);
    RawWorld raw;
    addGround(rt);
    raw.addGround();
    for (int i = 0; i < count; ++i) {
        qs::Vec3 at{across(rng), 2, across(rng)};
        qs::Vec3 s{size(rng), size(rng), size(rng)};
        qs::GameObject* obj = rt.createObject("crate");
        obj->transform().setPosition(at);
        obj->addComponent<qs::BoxCollider>()->setSize(s);
        raw.add(std::make_unique<btBoxShape>(bt(s * 0.5f)), at, btCollisionObject::CF_STATIC_OBJECT);
    }
    rt.step(1.0f / 60);
    raw.world.stepSimulation(1.0f / 60, 1, 1.0f / 60);

    std::vector<Ray> rays(256);
    for (Ray& r : rays)
        r = {{across(rng), 1, across(rng)}, qs::Vec3{unit(rng), unit(rng) * 0.3f, unit(rng)}.normalized()};
    const float length = 100;
    int hitsOurs = 0, hitsRaw = 0;
    oursAgainstRaw(
        state, static_cast<int>(rays.size()),
        [&] {
            qs::RaycastHit hit;
            for (const Ray& r : rays)
                hitsOurs += world.raycast(r.origin, r.direction, hit, length);
        },
        [&] {
            for (const Ray& r : rays) {
                btVector3 from = bt(r.origin), to = bt(r.origin + r.direction * length);
                btCollisionWorld::ClosestRayResultCallback cb(from, to);
                raw.world.rayTest(from, to, cb);
                hitsRaw += cb.hasHit();
            }
        },
        "ray", [] {});
    if (hitsOurs != hitsRaw) state.SkipWithError("our raycasts and Bullet's disagree");
}
BENCHMARK(BM_Raycast)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// [SECTION] character moves --------------------------------------------------------------------------------

/// The sweep callback of a hand-written mover on Bullet: skips the mover itself in needsCollision.
struct RawSweep final : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    RawSweep(const btVector3& from, const btVector3& to, const btCollisionObject* s)
        : ClosestConvexResultCallback(from, to), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != self && ClosestConvexResultCallback::needsCollision(proxy);
    }
    // Like ours, ignores what the capsule moves away from or along (the ground under a walking capsule).
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(m_convexToWorld - m_convexFromWorld) >= 0) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

/// The same two sweeps our controller makes when nothing is in its way: along the ground, then down.
void rawMove(btCollisionWorld& world, btCollisionObject* self, const btConvexShape* shape, btVector3 disp) {
    btVector3 pos = self->getWorldTransform().getOrigin();
    const btQuaternion upright = btQuaternion::getIdentity();
    for (btVector3 part : {btVector3(disp.x(), 0, disp.z()), btVector3(0, disp.y(), 0)}) {
        btVector3 to = pos + part;
        RawSweep cb(pos, to, self);
        world.convexSweepTest(shape, btTransform(upright, pos), btTransform(upright, to), cb, 0);
        pos = cb.hasHit() ? pos.lerp(to, cb.m_closestHitFraction) + cb.m_hitNormalWorld * 0.01f : to;
    }
    self->getWorldTransform().setOrigin(pos);
    world.updateSingleAabb(self);
}

void BM_CharacterMoves(benchmark::State& state) {
    qs::log::setQuiet(true);
    const int count = static_cast<int>(state.range(0));
    qs::Runtime rt;
    qs::PhysicsWorld world(rt);
    RawWorld raw;
    addGround(rt);
    raw.addGround();
    std::vector<qs::CharacterController*> ours;
    std::vector<btCollisionObject*> theirs;
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    rt.beginBatch(); // as a scene load builds them: fields set before the controllers join the world
    for (int i = 0; i < count; ++i) {
        qs::Vec3 feet{(i % side - side / 2) * 3.0f, 0.01f, (i / side - side / 2) * 3.0f};
        qs::GameObject* obj = rt.createObject("walker");
        obj->transform().setPosition(feet);
        auto* cc = obj->addComponent<qs::CharacterController>();
        cc->setCenter({0, 1, 0});
        ours.push_back(cc);
        theirs.push_back(raw.add(std::make_unique<btCapsuleShape>(0.5f, 1.0f), feet + qs::Vec3{0, 1, 0},
                                 btCollisionObject::CF_KINEMATIC_OBJECT));
    }
    rt.endBatch();
    rt.step(1.0f / 60);
    raw.world.stepSimulation(1.0f / 60, 1, 1.0f / 60);

    // Each walks a small circle, pushed down as a falling character is; one batch is one frame.
    int frame = 0;
    auto displacement = [&](int i) {
        float a = (frame + i * 7) * 0.05f;
        return qs::Vec3{std::cos(a) * 0.05f, -0.05f, std::sin(a) * 0.05f};
    };
    oursAgainstRaw(
        state, count,
        [&] {
            for (int i = 0; i < count; ++i)
                ours[i]->move(displacement(i));
        },
        [&] {
            for (int i = 0; i < count; ++i)
                rawMove(raw.world, theirs[i], static_cast<btConvexShape*>(theirs[i]->getCollisionShape()),
                        bt(displacement(i)));
        },
        "move",
        [&] {
            // The rest of the frame: both broadphases catch up, as a world step would do.
            ++frame;
            raw.broadphase.calculateOverlappingPairs(&raw.dispatcher);
            rt.step(1.0f / 60);
        });
    // Both crowds walked the same way: report how far apart they ended up.
    float drift = 0;
    for (int i = 0; i < count; ++i)
        drift = std::max(
            drift, (bt(ours[i]->bounds().center) - theirs[i]->getWorldTransform().getOrigin()).length());
    state.counters["max_drift"] = drift;
}
BENCHMARK(BM_CharacterMoves)->Arg(10)->Arg(100)->Arg(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// [SECTION] physics frames of animated characters --------------------------------------------------------

btQuaternion bt(qs::Quat q) {
    return {q.x, q.y, q.z, q.w};
}

/// One body part of a character: a hit box on a bone, placed in the character's space.
struct Part {
    qs::Vec3 at;
    qs::Vec3 size; // a sphere when y is 0 (radius in x)
};
const Part kParts[] = {
    {{0, 1.68f, 0}, {0.13f, 0, 0}},
    {{0, 1.23f, 0}, {0.34f, 0.5f, 0.26f}},
    {{-0.23f, 1.16f, 0}, {0.11f, 0.56f, 0.12f}},
    {{0.23f, 1.16f, 0}, {0.11f, 0.56f, 0.12f}},
    {{0, 0.91f, 0}, {0.36f, 0.16f, 0.24f}},
    {{-0.1f, 0.44f, 0}, {0.15f, 0.84f, 0.15f}},
    {{0.1f, 0.44f, 0}, {0.15f, 0.84f, 0.15f}},
};
constexpr int kPartCount = 7;
constexpr int kRaysPerFrame = 10;

/// Where character `i` stands in frame `f` (walking a circle of 1.5 m) and how its parts swing.
qs::Vec3 walkerAt(int i, int side, int f) {
    float a = (f + i * 13) * 0.02f;
    return {(i % side - side / 2) * 3.0f + std::cos(a) * 1.5f, 0,
            (i / side - side / 2) * 3.0f + std::sin(a) * 1.5f};
}
qs::Quat walkerFacing(int i, int f) {
    return qs::Quat::euler({0, (f + i * 13) * 0.02f * qs::kRad2Deg, 0});
}
/// The pose a clip gives part `p` in frame `f`: a swing about the hip axis and a little bob.
void partPose(int i, int p, int f, qs::Vec3& outAt, qs::Quat& outRotation) {
    float phase = (f + i * 5) * 0.15f + p;
    outAt = kParts[p].at + qs::Vec3{0, 0.02f * std::sin(phase), 0};
    outRotation = qs::Quat::euler({25 * std::sin(phase), 0, 0});
}

/// Trigger volumes of a mission (zones a character walks into), one per 20 characters, spread over the crowd.
int triggerCount(int characters) {
    return std::max(1, characters / 20);
}
qs::Vec3 triggerAt(int k, int side) {
    return {((k * 7) % side - side / 2) * 3.0f, 1, ((k * 11) % side - side / 2) * 3.0f};
}

/// Ten bullets a frame from a nest toward characters' chests.
qs::Vec3 rayTarget(int r, int count, int side, int f) {
    int i = (r * 37 + f * 11) % count;
    return walkerAt(i, side, f) + qs::Vec3{0, 1.2f, 0};
}
const qs::Vec3 kNest{0, 20, -120};

/// Raw Bullet in its best layout for the job: one collision object per character holding a compound of its
/// parts, in a character group that pairs with triggers only. The compound keeps a tree of its children or
/// none (`tree`): the tree culls rays but costs an update per part each frame, and which is faster depends on
/// the crowd, so the benchmark runs both and holds ours against the faster. Each frame it sets the
/// character's pose and its parts' local poses, updates the one box, runs the broadphase (nothing is
/// simulated, so no world step), tests each trigger pair exactly (one test per character, which names the
/// parts that touch) and casts the rays.
struct RawCrowd {
    static constexpr int kCharacterGroup = 64;
    RawWorld raw;
    std::vector<btCollisionObject*> characters;
    std::vector<btCompoundShape*> bodies;
    std::vector<btCollisionObject*> triggers;
    /// The (trigger, character, part) triples touching: a part counts again once it stopped touching.
    std::set<std::tuple<const void*, const void*, int>> touching;
    int entered = 0, hits = 0; // hits: rays that struck a character

    btCollisionObject* addWith(std::unique_ptr<btCollisionShape> shape, qs::Vec3 at, int flags, int group,
                               int mask) {
        btCollisionObject* o = raw.add(std::move(shape), at, flags);
        raw.world.removeCollisionObject(o);
        raw.world.addCollisionObject(o, group, mask);
        return o;
    }
    btCollisionObject* ground = nullptr;

    RawCrowd(int count, int side, bool tree) {
        raw.addGround();
        ground = raw.objects.back().get();
        raw.world.removeCollisionObject(ground);
        raw.world.addCollisionObject(ground, btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::DefaultFilter);
        for (int k = 0; k < triggerCount(count); ++k)
            triggers.push_back(
                addWith(std::make_unique<btBoxShape>(btVector3(2, 1, 2)), triggerAt(k, side),
                        btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE,
                        btBroadphaseProxy::SensorTrigger, kCharacterGroup));
        for (int i = 0; i < count; ++i) {
            auto body = std::make_unique<btCompoundShape>(tree, kPartCount);
            for (const Part& p : kParts) {
                std::unique_ptr<btCollisionShape> shape;
                if (p.size.y == 0)
                    shape = std::make_unique<btSphereShape>(p.size.x);
                else
                    shape = std::make_unique<btBoxShape>(bt(p.size * 0.5f));
                body->addChildShape(btTransform(btQuaternion::getIdentity(), bt(p.at)), shape.get());
                raw.shapes.push_back(std::move(shape));
            }
            bodies.push_back(body.get());
            // Rays (the default filter) meet the characters; the broadphase pairs them with triggers only.
            characters.push_back(addWith(
                std::move(body), walkerAt(i, side, 0), btCollisionObject::CF_KINEMATIC_OBJECT,
                kCharacterGroup, btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::SensorTrigger));
        }
    }
    void frame(int count, int side, int f) {
        for (int i = 0; i < count; ++i) {
            btCompoundShape* body = bodies[static_cast<std::size_t>(i)];
            for (int p = 0; p < kPartCount; ++p) {
                qs::Vec3 at;
                qs::Quat q;
                partPose(i, p, f, at, q);
                body->updateChildTransform(p, btTransform(bt(q), bt(at)), false);
            }
            body->recalculateLocalAabb();
            btCollisionObject* o = characters[static_cast<std::size_t>(i)];
            o->setWorldTransform(btTransform(bt(walkerFacing(i, f)), bt(walkerAt(i, side, f))));
            raw.world.updateSingleAabb(o);
        }
        raw.broadphase.calculateOverlappingPairs(&raw.dispatcher);
        // Every pair is tested: every character moved.
        std::set<std::tuple<const void*, const void*, int>> still;
        btBroadphasePairArray& pairs = raw.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int k = 0; k < pairs.size(); ++k) {
            auto* a = static_cast<btCollisionObject*>(pairs[k].m_pProxy0->m_clientObject);
            auto* b = static_cast<btCollisionObject*>(pairs[k].m_pProxy1->m_clientObject);
            if (a->hasContactResponse()) std::swap(a, b); // a: the trigger, b: the character
            struct Touch final : btCollisionWorld::ContactResultCallback {
                const btCollisionObject* character;
                unsigned touched = 0; // one bit per part
                btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                         const btCollisionObjectWrapper*, int, int i1) override {
                    const int part = w0->getCollisionObject() == character ? i0 : i1;
                    if (cp.getDistance() <= 1e-3f && part >= 0) touched |= 1u << part;
                    return 0;
                }
            } test;
            test.character = b;
            raw.world.contactPairTest(a, b, test);
            for (int p = 0; p < kPartCount; ++p) {
                if (!(test.touched & (1u << p))) continue;
                auto key = std::make_tuple(static_cast<const void*>(a), static_cast<const void*>(b), p);
                if (!touching.count(key)) ++entered;
                still.insert(key);
            }
        }
        touching.swap(still);
        for (int r = 0; r < kRaysPerFrame; ++r) {
            btVector3 from = bt(kNest), to = bt(kNest + (rayTarget(r, count, side, f) - kNest) * 1.2f);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            raw.world.rayTest(from, to, cb);
            hits += cb.hasHit() && cb.m_collisionObject != ground;
        }
    }
};

/// Counts the candidate pairs a broadphase offers to its pair cache, passing each on to the filter that was
/// there (Bullet's own group test when there was none).
struct PairCounter final : btOverlapFilterCallback {
    btOverlapFilterCallback* inner = nullptr;
    mutable std::int64_t offered = 0;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        ++offered;
        if (inner) return inner->needBroadphaseCollision(a, b);
        return (a->m_collisionFilterGroup & b->m_collisionFilterMask) != 0 &&
               (b->m_collisionFilterGroup & a->m_collisionFilterMask) != 0;
    }
    void install(btBroadphaseInterface& broadphase) {
        auto* cache = static_cast<btHashedOverlappingPairCache*>(broadphase.getOverlappingPairCache());
        inner = cache->getOverlapFilterCallback();
        cache->setOverlapFilterCallback(this);
    }
    void remove(btBroadphaseInterface& broadphase) {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(inner);
    }
};

/// Tells how many trigger overlaps its object heard of.
class EnterCounter final : public qs::Component {
public:
    int* count = nullptr;
    void onTriggerEnter(qs::Collider&) override { ++*count; }
};

/// Arguments: the number of characters, and 1 when each character's root is a collider group (0: its parts
/// stand on their own in the broadphase, as raw Bullet's do).
void BM_AnimatedCrowdFrame(benchmark::State& state) {
    qs::log::setQuiet(true);
    const int count = static_cast<int>(state.range(0));
    const bool grouped = state.range(1) != 0;
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    qs::Runtime rt;
    qs::PhysicsWorld world(rt);
    const qs::Collider* ground = addGround(rt);
    int entered = 0, hits = 0; // hits: rays that struck a character
    std::vector<qs::Transform*> roots;
    std::vector<qs::Transform*> parts;
    rt.beginBatch(); // as a scene load builds them
    for (int k = 0; k < triggerCount(count); ++k) {
        qs::GameObject* zone = rt.createObject("zone");
        zone->transform().setPosition(triggerAt(k, side));
        auto* b = zone->addComponent<qs::BoxCollider>();
        b->setSize({4, 2, 4});
        b->setIsTrigger(true);
        zone->addComponent<EnterCounter>()->count = &entered;
    }
    for (int i = 0; i < count; ++i) {
        qs::GameObject* walker = rt.createObject("walker");
        if (grouped) walker->addComponent<qs::ColliderGroup>();
        roots.push_back(&walker->transform());
        for (const Part& p : kParts) {
            qs::GameObject* part = rt.createObject("part", &walker->transform());
            part->transform().setLocalPosition(p.at);
            if (p.size.y == 0)
                part->addComponent<qs::SphereCollider>()->setRadius(p.size.x);
            else
                part->addComponent<qs::BoxCollider>()->setSize(p.size);
            parts.push_back(&part->transform());
        }
    }
    rt.endBatch();
    RawCrowd flat(count, side, false), tree(count, side, true);
    int frame = 0;
    // The baseline's time so far: the faster raw layout's total (each batch adds what that total grew by).
    double flatSeconds = 0, treeSeconds = 0, rawSeconds = 0;
    auto oursFrame = [&] {
        // What animation writes each frame: the walkers' roots and every bone-pinned part.
        for (int i = 0; i < count; ++i) {
            roots[static_cast<std::size_t>(i)]->setPositionAndRotation(walkerAt(i, side, frame),
                                                                       walkerFacing(i, frame));
            for (int p = 0; p < kPartCount; ++p) {
                qs::Vec3 at;
                qs::Quat q;
                partPose(i, p, frame, at, q);
                qs::Transform* t = parts[static_cast<std::size_t>(i * kPartCount + p)];
                t->setLocalPosition(at);
                t->setLocalRotation(q);
            }
        }
        world.simulate(1.0f / 60);
        qs::RaycastHit hit;
        for (int r = 0; r < kRaysPerFrame; ++r) {
            qs::Vec3 aim = rayTarget(r, count, side, frame) - kNest;
            hits += world.raycast(kNest, aim, hit, aim.length() * 1.2f, qs::kDefaultRaycastLayers,
                                  qs::QueryTriggers::Ignore) &&
                    hit.collider != ground;
        }
    };
    qs::bench::oursAgainstTimedRaw(
        state, 1, oursFrame,
        [&] {
            auto t0 = std::chrono::steady_clock::now();
            flat.frame(count, side, frame);
            auto t1 = std::chrono::steady_clock::now();
            tree.frame(count, side, frame);
            auto t2 = std::chrono::steady_clock::now();
            flatSeconds += std::chrono::duration<double>(t1 - t0).count();
            treeSeconds += std::chrono::duration<double>(t2 - t1).count();
            const double grew = std::min(flatSeconds, treeSeconds) - rawSeconds;
            rawSeconds += grew;
            return grew;
        },
        "frame", [&] { ++frame; });
    state.counters["raw_layout"] = treeSeconds < flatSeconds ? 1 : 0; // 1: the compounds keep trees
    if (flat.hits != tree.hits || flat.entered != tree.entered)
        state.SkipWithError("the two raw layouts disagree");
    RawCrowd& raw = treeSeconds < flatSeconds ? tree : flat;
    state.counters["colliders"] = static_cast<double>(world.colliderCount());
    state.counters["ours_hits"] = hits;
    state.counters["raw_hits"] = raw.hits;
    state.counters["ours_enters"] = entered;
    state.counters["raw_enters"] = raw.entered;
    // What the broadphase sees, over 30 more frames outside the measured time: the objects in it and the
    // candidate pairs it offers each frame.
    PairCounter oursPairs, rawPairs;
    oursPairs.install(*world.bulletWorld().getBroadphase());
    rawPairs.install(raw.raw.broadphase);
    constexpr int kCountedFrames = 30;
    for (int k = 0; k < kCountedFrames; ++k, ++frame) {
        oursFrame();
        raw.frame(count, side, frame);
    }
    oursPairs.remove(*world.bulletWorld().getBroadphase());
    rawPairs.remove(raw.raw.broadphase);
    state.counters["ours_proxies"] = world.bulletWorld().getNumCollisionObjects();
    state.counters["raw_proxies"] = raw.raw.world.getNumCollisionObjects();
    state.counters["ours_pairs_per_frame"] = static_cast<double>(oursPairs.offered) / kCountedFrames;
    state.counters["raw_pairs_per_frame"] = static_cast<double>(rawPairs.offered) / kCountedFrames;
}
BENCHMARK(BM_AnimatedCrowdFrame)
    ->ArgNames({"characters", "grouped"})
    ->ArgsProduct({{10, 100, 400}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
