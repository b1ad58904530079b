// Raycasts: layer masks, the ignore-raycast layer, trigger volumes, nearest hits, lengths, rotated and scaled
// colliders, and colliders that move, switch off or change layer.

#include "PhysicsFixture.h"

#include "core/Log.h"
#include "physics/Layers.h"

using namespace qs;
using namespace qs::test;

namespace {

constexpr int kEnemyLayer = 8;

/// Along +Z from the origin: an ignore-raycast sheet at 4.9, a trigger sheet at 6.9, a wall at 9.5 and a wall
/// on the enemy layer at 19.5.
struct RaycastTest : PhysicsFixture {
    // Each distance is the box's centre less half its thickness: 5 - 0.1 = 4.9 for the sheets'
    // kind, 10 - 0.5 = 9.5 for the walls' kind. The tests rely on these four standing in this
    // order along the ray.
    void SetUp() override {
        box("ignored", {0, 0, 5}, {10, 10, 0.2f}, kIgnoreRaycastLayer);
        box("trigger", {0, 0, 7}, {10, 10, 0.2f}, kDefaultLayer, true);
        box("wall", {0, 0, 10}, {10, 10, 1});
        box("enemyWall", {0, 0, 20}, {10, 10, 1}, kEnemyLayer);
        frames(1);
    }
};

// One ray from the origin along +Z: its settings, and the name and distance of the hit it should
// give.
struct RayCase {
    const char* label;
    float length;
    LayerMask mask;
    QueryTriggers triggers;
    // Decides the outcome just for rows whose triggers value is UseGlobal; Ignore and Collide
    // override it.
    bool globalHitsTriggers;
    const char* expected; // nullptr: no hit
    float distance;
};

TEST_F(RaycastTest, TableOfMasksTriggersAndLengths) {
    const LayerMask enemy = LayerMask::layer(kEnemyLayer);
    const RayCase cases[] = {
        {"default mask hits the trigger first", 100, kDefaultRaycastLayers, QueryTriggers::UseGlobal, true,
         "trigger", 6.9f},
        {"ignoring triggers reaches the wall", 100, kDefaultRaycastLayers, QueryTriggers::Ignore, true,
         "wall", 9.5f},
        {"global setting off skips triggers", 100, kDefaultRaycastLayers, QueryTriggers::UseGlobal, false,
         "wall", 9.5f},
        {"per-query override beats the global setting", 100, kDefaultRaycastLayers, QueryTriggers::Collide,
         false, "trigger", 6.9f},
        {"a mask of one layer sees only it", 100, enemy, QueryTriggers::UseGlobal, true, "enemyWall", 19.5f},
        {"every layer includes ignore-raycast", 100, LayerMask::everything(), QueryTriggers::Ignore, true,
         "ignored", 4.9f},
        {"an empty mask hits nothing", 100, LayerMask::none(), QueryTriggers::Collide, true, nullptr, 0},
        {"just short of the wall", 9.45f, kDefaultRaycastLayers, QueryTriggers::Ignore, true, nullptr, 0},
        {"just long enough for the wall", 9.55f, kDefaultRaycastLayers, QueryTriggers::Ignore, true, "wall",
         9.5f},
        {"an infinite length is cut, not refused", std::numeric_limits<float>::infinity(), enemy,
         QueryTriggers::Ignore, true, "enemyWall", 19.5f},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Set for each row, because the setting stays in the world and would carry over from the
        // row before.
        world.setQueriesHitTriggers(c.globalHitsTriggers);
        RaycastHit hit;
        bool found = world.raycast({0, 0, 0}, {0, 0, 1}, hit, c.length, c.mask, c.triggers);
        ASSERT_EQ(found, c.expected != nullptr);
        // The overload that reports no hit details must agree with the one that does.
        EXPECT_EQ(found, world.raycast({0, 0, 0}, {0, 0, 1}, c.length, c.mask, c.triggers));
        // Rows without a hit have a null expected name, so they must stop before the name is
        // compared.
        if (!found) continue;
        EXPECT_EQ(hit.gameObject()->name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The ray starts at the origin and runs along +Z, so the hit's z equals its distance, and
        // the normal points back at the start.
        EXPECT_TRUE(approxEqual(hit.point, {0, 0, c.distance}, 1e-3f)) << hit.point;
        EXPECT_TRUE(approxEqual(hit.normal, {0, 0, -1}, 1e-3f)) << hit.normal;
    }
}

TEST_F(RaycastTest, RaycastAllListsEveryHitNearestFirst) {
    // The direction has length 2 on purpose: distances are still in world units, so the last hit
    // is at 19.5 and not at 9.75.
    auto hits = world.raycastAll({0, 0, 0}, {0, 0, 2}, 100, LayerMask::everything(), QueryTriggers::Collide);
    std::vector<std::string> names;
    for (const RaycastHit& h : hits)
        names.push_back(h.gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"ignored", "trigger", "wall", "enemyWall"}));
    EXPECT_NEAR(hits.back().distance, 19.5f, 1e-3f);
}

TEST_F(RaycastTest, RaysThatCannotHitReturnNothing) {
    // The fixture's walls stand along +Z, so a miss here comes from the input and not from an
    // empty scene: no direction, no length, a negative length, or a single NaN component in the
    // start or direction.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 0.0f));
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, -5.0f));
    EXPECT_FALSE(world.raycast({nan, 0, 0}, {0, 0, 1}));
    EXPECT_FALSE(world.raycast({0, 0, 0}, {nan, 0, 1}));
    EXPECT_TRUE(world.raycastAll({0, 0, 0}, {0, 0, 0}).empty());
}

TEST_F(RaycastTest, ARayStartingInsideASolidDoesNotHitIt) {
    RaycastHit hit;
    // The ray starts at the centre of the wall, which spans z = 9.5 to 10.5. Neither its near nor
    // its far side counts, and the first hit is the wall beyond, whose layer is added to the mask.
    ASSERT_TRUE(world.raycast({0, 0, 10}, {0, 0, 1}, hit, 100,
                              kDefaultRaycastLayers | LayerMask::layer(kEnemyLayer), QueryTriggers::Ignore));
    EXPECT_EQ(hit.gameObject()->name(), "enemyWall");
}

TEST_F(PhysicsFixture, RotatedAndOffsetBoxIsHitWhereItsRotationPutsIt) {
    // A long thin box along local X, its centre 2 units along local Z, turned 90° about Y: local +Z becomes
    // world +X (Y up, Z forward, X right), and its length runs along world Z.
    BoxCollider* b = box("turned", {0, 0, 0}, {4, 1, 0.2f});
    // After the turn the centre is at world (2, 0, 0), and the box spans x = 1.9 to 2.1, y = -0.5
    // to 0.5 and z = -2 to 2.
    b->setCenter({0, 0, 2});
    b->transform().setRotation(Quat::angleAxis(90, Vec3::up()));
    frames(1);
    RaycastHit hit;
    // At z = 1.5 the ray is near the end of the box's length, so it hits only if the length was
    // turned along with the centre.
    ASSERT_TRUE(world.raycast({2, 5, 1.5f}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    EXPECT_FALSE(world.raycast({1.5f, 5, 2}, {0, -1, 0})) << "unturned, the box would be here";
    EXPECT_FALSE(world.raycast({0, 5, 2}, {0, -1, 0}));
    // From the side the ray meets the thin face, at 2 - 0.1 = 1.9.
    ASSERT_TRUE(world.raycast({-5, 0, 1.5f}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.point.x, 1.9f, 1e-3f);
    EXPECT_TRUE(approxEqual(hit.normal, {-1, 0, 0}, 1e-3f)) << hit.normal;

    // Tilted 45° about Z, a unit cube's top corner stands sqrt(2)/2 high.
    BoxCollider* cube = box("tilted", {10, 0, 0}, {1, 1, 1});
    cube->transform().setRotation(Quat::angleAxis(45, {0, 0, 1}));
    frames(1);
    ASSERT_TRUE(world.raycast({10, 5, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, std::sqrt(2.0f) / 2, 1e-3f);
}

TEST_F(PhysicsFixture, CollidersScaleWithTheirTransform) {
    // The largest scale is 4, so the radius becomes 0.5 * 4 = 2 in every direction, and the bounds
    // reach 2 along x and z as well, where the scale is smaller.
    SphereCollider* s = sphere("ball", {0, 0, 0}, 0.5f);
    s->transform().setLocalScale({1, 4, 2});
    frames(1);
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f) << "a sphere takes the largest axis of the scale";
    Bounds b = s->bounds();
    EXPECT_TRUE(approxEqual(b.extents, {2, 2, 2}, 1e-3f)) << b.extents;

    // No step or explicit sync follows the setters here, so the rays also check that a query picks
    // up a changed shape by itself.
    CapsuleCollider* cap = object("capsule", {10, 0, 0})->addComponent<CapsuleCollider>();
    cap->setDirection(CapsuleAxis::Z);
    cap->setRadius(0.5f);
    // The height includes the round ends: 3 long means the tips are at z = -1.5 and 1.5, and the
    // straight part runs from -1 to 1, with the full radius of 0.5 still found at z = 1.
    cap->setHeight(3);
    ASSERT_TRUE(world.raycast({10, 0, 10}, {0, 0, -1}, hit));
    EXPECT_NEAR(hit.point.z, 1.5f, 1e-3f);
    ASSERT_TRUE(world.raycast({10, 10, 1}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
}

TEST_F(PhysicsFixture, QueriesMeetCollidersWhereTheirTransformsAreNow) {
    BoxCollider* b = box("crate", {0, 0, 0}, {1, 1, 1});
    frames(1);
    // A collider that never moved, teleported between steps, is hit where it went by the next query.
    b->transform().setPosition({5, 0, 0});
    EXPECT_FALSE(world.raycast({0, 5, 0}, {0, -1, 0}));
    EXPECT_TRUE(world.raycast({5, 5, 0}, {0, -1, 0}));
    frames(1);
    // The same check again for a collider that has already moved once and been stepped since; its
    // last place must be empty too.
    b->transform().setPosition({8, 0, 0});
    EXPECT_TRUE(world.raycast({8, 5, 0}, {0, -1, 0}));
    EXPECT_FALSE(world.raycast({5, 5, 0}, {0, -1, 0}));

    // A child follows its parent's moves and scale, and a move into a new parent, before any step.
    GameObject* parent = object("cart", {20, 0, 0});
    auto* child = rt.createObject("wheel", &parent->transform())->addComponent<SphereCollider>();
    // The offset sits on the collider, not on its transform, so it has to follow the parent's
    // move, scale and rotation through the child's transform.
    child->setCenter({0, 0, 1});
    frames(1);
    parent->transform().setPosition({30, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({30, 5, 1}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, child);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    EXPECT_TRUE(approxEqual(child->bounds().center, {30, 0, 1}, 1e-4f));
    // Scaling the parent doubles both the offset and the radius: the centre goes from z = 1 to z =
    // 2 and the top from y = 0.5 to y = 1.
    parent->transform().setLocalScale({2, 2, 2});
    ASSERT_TRUE(world.raycast({30, 5, 2}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    GameObject* truck = object("truck", {0, 0, 40});
    // Passing false keeps the local values instead of the world ones, so the wheel jumps to the
    // truck and its centre lands at z = 40 + 1 = 41. The cart's scale no longer applies.
    child->transform().setParent(&truck->transform(), false);
    ASSERT_TRUE(world.raycast({0, 5, 41}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, child);
    EXPECT_FALSE(world.raycast({30, 5, 2}, {0, -1, 0}));
    truck->transform().setRotation(Quat::euler({0, 90, 0})); // the wheel's offset turns from +Z to +X
    ASSERT_TRUE(world.raycast({1, 5, 40}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, child);
}

TEST_F(PhysicsFixture, SwitchedOffAndRemovedCollidersAreNotHit) {
    BoxCollider* b = box("crate", {0, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(world.raycast({0, 5, 0}, {0, -1, 0}));
    b->gameObject().setActive(false);
    EXPECT_FALSE(world.raycast({0, 5, 0}, {0, -1, 0}));
    // An inactive collider reports empty bounds rather than those it last had.
    EXPECT_EQ(b->bounds().extents, Vec3::zero());
    b->gameObject().setActive(true);
    EXPECT_TRUE(world.raycast({0, 5, 0}, {0, -1, 0}));
    b->setEnabled(false);
    EXPECT_FALSE(world.raycast({0, 5, 0}, {0, -1, 0}));
    // Switched on again before the object is destroyed, so the miss below is due to the removal
    // and not to the disabled state.
    b->setEnabled(true);
    rt.destroy(&b->gameObject());
    // The checks for the removed object come after a full frame, and the world must then hold no
    // colliders.
    frames(1);
    EXPECT_FALSE(world.raycast({0, 5, 0}, {0, -1, 0}));
    EXPECT_EQ(world.colliderCount(), 0u);
}

TEST_F(PhysicsFixture, ALayerChangeTakesEffectAtTheNextSync) {
    BoxCollider* b = box("crate", {0, 0, 0}, {1, 1, 1});
    b->gameObject().setLayer(kIgnoreRaycastLayer);
    // The first layer change is followed by an explicit sync, the second by a whole frame; rays
    // must see the new layer after either.
    world.syncTransforms();
    EXPECT_FALSE(world.raycast({0, 5, 0}, {0, -1, 0}));
    b->gameObject().setLayer(9);
    frames(1);
    EXPECT_TRUE(world.raycast({0, 5, 0}, {0, -1, 0}, 10, LayerMask::layer(9)));
    // The inverted mask still holds both earlier layers, so a miss shows that the crate has left
    // them.
    EXPECT_FALSE(world.raycast({0, 5, 0}, {0, -1, 0}, 10, ~LayerMask::layer(9)));
}

TEST_F(PhysicsFixture, MeshCollidersAreHitOnBothFacesAndBadMeshesAreRefused) {
    groundMesh("ground", 50);
    RaycastHit hit;
    // The point x = 3, z = 4 lies in the second of the ground's two triangles. The ray from below,
    // further down, meets the same triangle from its other side.
    ASSERT_TRUE(world.raycast({3, 10, 4}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.distance, 10, 1e-3f);
    EXPECT_EQ(hit.gameObject()->name(), "ground");
    EXPECT_TRUE(world.raycast({3, -10, 4}, {0, 1, 0}));

    LogCapture capture;
    // Quiet mode is on just around the two bad meshes, whose messages are expected; the capture
    // must still receive them.
    log::setQuiet(true);
    auto* bad = object("bad", {100, 0, 0})->addComponent<MeshCollider>();
    // Three vertices allow indices 0 to 2, so 7 is out of range. The next mesh has valid indices,
    // but two of them cannot form a triangle.
    bad->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7});
    bad->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1});
    log::setQuiet(false);
    EXPECT_TRUE(capture.containsPrefix("mesh collider of 'bad': index 7 is not one of its 3 vertices"));
    EXPECT_TRUE(capture.containsPrefix("mesh collider of 'bad': 2 indices do not make whole triangles"));
    // The ray passes through the inside of the triangle those vertices would form, so a miss shows
    // that neither mesh was taken.
    EXPECT_FALSE(world.raycast({100.2f, 5, 0.2f}, {0, -1, 0}));
    // The same collider accepts a good mesh afterwards: a refusal does not leave it unusable.
    bad->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    EXPECT_TRUE(world.raycast({100.2f, 5, 0.2f}, {0, -1, 0}));
}

TEST(Layers, NamesAndMasks) {
    EXPECT_EQ(layers::name(0), "Default");
    EXPECT_EQ(layers::name(kIgnoreRaycastLayer), "Ignore Raycast");
    EXPECT_EQ(layers::byName("Ignore Raycast"), 2);
    EXPECT_FALSE(kDefaultRaycastLayers.contains(kIgnoreRaycastLayer));
    EXPECT_TRUE(kDefaultRaycastLayers.contains(0));
    EXPECT_TRUE(kDefaultRaycastLayers.contains(31));

    LogCapture capture;
    log::setQuiet(true);
    EXPECT_TRUE(layers::setName(12, "Bodypart"));
    // Three refusals: the ignore-raycast layer keeps its name, 32 is past the last layer, 31, and
    // "Bodypart" already belongs to layer 12.
    EXPECT_FALSE(layers::setName(kIgnoreRaycastLayer, "Mine"));
    EXPECT_FALSE(layers::setName(32, "Beyond"));
    EXPECT_FALSE(layers::setName(13, "Bodypart"));
    // An unknown name is logged and left out while the known ones still count. Reading a mask from
    // JSON is stricter: there an unknown name fails.
    EXPECT_EQ(LayerMask::named({"Bodypart", "Default", "Nowhere"}),
              LayerMask::layer(12) | LayerMask::layer(0));
    log::setQuiet(false);
    EXPECT_TRUE(capture.containsPrefix("no layer is named 'Nowhere'"));

    // Scene files give masks as bits (signed or not) or as layer names.
    struct Case {
        Json json;
        bool ok;
        std::uint32_t bits;
    };
    // -1 and 4294967295 both mean all 32 bits, while 4294967296 needs a 33rd and is refused. The
    // names give bit 0 and bit 12, 1 + 4096 = 4097, which depends on layer 12 having been named
    // above. A bare string is refused even when it names a layer.
    const Case cases[] = {{Json(5), true, 5u},
                          {Json(-1), true, 0xFFFFFFFFu},
                          {Json(4294967295ull), true, 0xFFFFFFFFu},
                          {Json(4294967296ull), false, 0},
                          {Json::array({"Default", "Bodypart"}), true, 1u | (1u << 12)},
                          {Json::array({"Nowhere"}), false, 0},
                          {Json("Default"), false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.dump());
        // 77 is a marker: a read that fails must leave the mask as it was, which the last check
        // compares.
        LayerMask m(77);
        ReadError e;
        ASSERT_EQ(FieldCodec<LayerMask>::fromJson(m, c.json, nullptr, e), c.ok);
        EXPECT_EQ(m.bits, c.ok ? c.bits : 77u);
    }
}

TEST_F(PhysicsFixture, CollidersAreMadeByNameAndCopiedWithTemplates) {
    // Registers the physics types before the test creates a component by name and looks others up
    // in the registry.
    registerPhysicsTypes();
    GameObject* original = object("crate", {0, 0, 0});
    auto* c = static_cast<BoxCollider*>(original->addComponent("BoxCollider"));
    ASSERT_NE(c, nullptr);
    c->setSize({2, 2, 2});
    c->setIsTrigger(true);
    GameObject* copy = rt.instantiate(*original, {10, 0, 0}, Quat::identity());
    auto* copied = copy->getComponent<BoxCollider>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->size(), (Vec3{2, 2, 2}));
    EXPECT_TRUE(copied->isTrigger());
    RaycastHit hit;
    // The copy is a trigger, so the query asks for triggers explicitly. Its copied size of 2 puts
    // the top at y = 1, whereas the original stands 10 units away from this ray.
    ASSERT_TRUE(
        world.raycast({10, 5, 0}, {0, -1, 0}, hit, 10, kDefaultRaycastLayers, QueryTriggers::Collide));
    EXPECT_EQ(hit.gameObject(), copy);
    EXPECT_NEAR(hit.point.y, 1, 1e-3f);
    for (const char* type :
         {"SphereCollider", "CapsuleCollider", "MeshCollider", "CharacterController", "Rigidbody"})
        EXPECT_NE(TypeRegistry::global().find(type), nullptr) << type;
}

TEST(PhysicsWorldLifetime, CollidersMadeBeforeTheWorldJoinItAndOutliveIt) {
    Runtime rt;
    // Made while the runtime has no physics world, so the world has to find this collider when it
    // is constructed.
    auto* b = rt.createObject("crate")->addComponent<BoxCollider>();
    {
        PhysicsWorld world(rt);
        EXPECT_EQ(PhysicsWorld::of(rt), &world);
        EXPECT_EQ(world.colliderCount(), 1u);
        EXPECT_TRUE(world.raycast({0, 5, 0}, {0, -1, 0}));
    }
    // The world ended with the block above: the runtime must no longer return it, and the collider
    // must know it is out of it.
    EXPECT_EQ(PhysicsWorld::of(rt), nullptr);
    EXPECT_FALSE(b->inWorld());
    // A step with the collider still alive and its world gone must go through without using the
    // old world.
    rt.step(0.1f);
}

} // namespace
