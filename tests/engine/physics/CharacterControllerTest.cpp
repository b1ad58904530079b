// Character controllers: landing, sliding along walls, slopes, steps, and what the moves report.

#include "PhysicsFixture.h"

using namespace qs;
using namespace qs::test;

namespace {

struct CharacterTest : PhysicsFixture {
    /// Moves once a frame by `perFrame` plus a steady downward push, `n` times.
    void walk(CharacterController* cc, Vec3 perFrame, int n, float fall = 0.05f) {
        for (int i = 0; i < n; ++i) {
            // The push goes into the same move as the walk, because a move without a downward part
            // leaves the character ungrounded.
            cc->move(perFrame + Vec3{0, -fall, 0});
            frames(1);
        }
    }
    Vec3 feet(CharacterController* cc) { return cc->transform().position(); }
};

TEST_F(CharacterTest, DroppedOntoTheFloorItLandsAndIsGrounded) {
    groundMesh("ground", 50);
    CharacterController* cc = character("hero", {0, 3, 0});
    EXPECT_FALSE(cc->isGrounded());
    float v = 0;
    int airborne = 0;
    for (int i = 0; i < 120; ++i) {
        // Speed grows before each move, so after k moves the drop is 9.81/3600 * k(k+1)/2. That is
        // 2.95 at k = 46 and 3.07 at k = 47, so a fall of 3 units gives about 46 airborne frames.
        v -= 9.81f * kDt;
        CollisionFlags f = cc->move({0, v * kDt, 0});
        // Leaves before stepping, so the checks after the loop see the state left by the landing
        // move itself.
        if (hasFlag(f, CollisionFlags::Below)) break;
        ++airborne;
        frames(1);
    }
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_GT(airborne, 30) << "it fell for a while first";
    EXPECT_NEAR(feet(cc).y, 0, 0.02f);
    EXPECT_EQ(cc->collisionFlags(), CollisionFlags::Below);
    // Pushing down on the floor keeps it there.
    walk(cc, {0, 0, 0}, 10, 1.0f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(feet(cc).y, 0, 0.02f);
    // A move without a downward part does not touch the ground.
    EXPECT_EQ(cc->move({0.1f, 0, 0}), CollisionFlags::None);
    EXPECT_FALSE(cc->isGrounded());
}

TEST_F(CharacterTest, ItSlidesAlongAWall) {
    box("floor", {0, -0.5f, 0}, {100, 1, 100});
    box("wall", {2.5f, 2, 0}, {1, 4, 100});
    CharacterController* cc = character("hero", {0, 0, 0});
    // Unhindered, 60 moves would reach x = 6, z = 6. The wall's near face is at 2.5 - 0.5 = 2, and
    // the capsule's radius of 0.5 stops the feet at x = 1.5 while z goes on.
    walk(cc, {0.1f, 0, 0.1f}, 60);
    Vec3 p = feet(cc);
    EXPECT_NEAR(p.x, 2 - 0.5f, 0.03f) << "stopped by the wall's face";
    EXPECT_GT(p.z, 5.5f) << "kept going along it";
    EXPECT_TRUE(hasFlag(cc->collisionFlags(), CollisionFlags::Sides));
    EXPECT_TRUE(cc->isGrounded());
    // Straight into the wall it does not move at all.
    Vec3 before = feet(cc);
    walk(cc, {0.1f, 0, 0}, 5);
    EXPECT_TRUE(approxEqual(feet(cc), before, 0.02f)) << feet(cc);
}

TEST_F(CharacterTest, ItStaysGroundedOnAGentleSlope) {
    box("floor", {0, -0.5f, 0}, {100, 1, 100});
    // A 20° ramp rising along +X from x = 2.
    const float angle = 20;
    BoxCollider* ramp = box("ramp", {0, 0, 0}, {20, 1, 10});
    ramp->transform().setRotation(Quat::angleAxis(angle, {0, 0, 1}));
    float c = std::cos(angle * kDeg2Rad), s = std::sin(angle * kDeg2Rad);
    // Put the ramp's top face through (2, 0, 0): the centre sits half a thickness below it.
    ramp->transform().setPosition(Vec3{2, 0, 0} + Vec3{10 * c, 10 * s, 0} + Vec3{0.5f * s, -0.5f * c, 0});
    CharacterController* cc = character("hero", {0, 0, 0});
    // Settles onto the floor first, so any ungrounded frame counted below comes from the ramp.
    walk(cc, {0, 0, 0}, 2);
    ASSERT_TRUE(cc->isGrounded());
    int ungrounded = 0;
    for (int i = 0; i < 100; ++i) {
        // The ramp rises 0.08 * tan 20° = 0.029 for each move, so the character has to be lifted
        // although the move itself points down.
        cc->move({0.08f, -0.02f, 0});
        if (!cc->isGrounded()) ++ungrounded;
        frames(1);
    }
    Vec3 p = feet(cc);
    EXPECT_EQ(ungrounded, 0);
    EXPECT_GT(p.x, 7.0f);
    // The round bottom touches the slope beside the feet, not under them, which holds the feet
    // about 0.5 * (1 / cos 20° - 1) = 0.03 above the ramp's line. The tolerance leaves room for
    // that.
    EXPECT_NEAR(p.y, (p.x - 2) * std::tan(angle * kDeg2Rad), 0.1f) << p;
    // And back down without leaving the ground.
    for (int i = 0; i < 40; ++i) {
        // Going down, the ramp drops 0.029 a move but the push is 0.02, so the push alone would
        // leave a small gap each time. The character must still report ground.
        cc->move({-0.08f, -0.02f, 0});
        if (!cc->isGrounded()) ++ungrounded;
        frames(1);
    }
    EXPECT_EQ(ungrounded, 0);
    EXPECT_LT(feet(cc).x, p.x - 2.5f);
}

TEST_F(CharacterTest, ASteepSlopeIsAWall) {
    box("floor", {0, -0.5f, 0}, {100, 1, 100});
    BoxCollider* ramp = box("ramp", {6, 0, 0}, {10, 1, 10});
    // Turned by 60°, the ramp's upper face meets the floor near x = 5.4, well within the 8 units
    // walked below.
    ramp->transform().setRotation(Quat::angleAxis(60, {0, 0, 1}));
    CharacterController* cc = character("hero", {0, 0, 0});
    walk(cc, {0.1f, 0, 0}, 80);
    EXPECT_LT(feet(cc).y, 0.6f) << "it did not climb a slope above its limit";
}

// One obstacle height and whether the character should end on top of it or stopped in front of it.
struct StepCase {
    const char* label;
    float height;
    bool climbs;
};

TEST_F(CharacterTest, ItClimbsASmallStepButNotAHighOne) {
    const StepCase cases[] = {{"a kerb", 0.1f, true},
                              {"a stair", 0.25f, true},
                              {"just under the step offset", 0.29f, true},
                              {"a knee-high box", 0.6f, false},
                              {"a wall", 2.0f, false}};
    float z = 0;
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own lane, 4 wide and 10 apart in z, so the steps and characters of
        // earlier cases are out of reach.
        box("floor", {0, -0.5f, z}, {30, 1, 4});
        // Centred at half its height, the step stands on the floor with its top at c.height. It
        // spans x = 3 to 13, so a walk of 6 units ends on it or against its face, at 3 - 0.5.
        box("step", {8, c.height / 2, z}, {10, c.height, 4});
        CharacterController* cc = character("hero", {0, 0, z});
        walk(cc, {0.1f, 0, 0}, 60);
        Vec3 p = feet(cc);
        if (c.climbs) {
            EXPECT_GT(p.x, 4.0f);
            EXPECT_NEAR(p.y, c.height, 0.03f);
        } else {
            EXPECT_NEAR(p.x, 3 - 0.5f, 0.03f);
            EXPECT_NEAR(p.y, 0, 0.03f);
        }
        EXPECT_TRUE(cc->isGrounded());
        z += 10;
    }
}

TEST_F(CharacterTest, ItHitsItsHeadAndIgnoresTriggersAndItsOwnParts) {
    box("floor", {0, -0.5f, 0}, {100, 1, 100});
    box("ceiling", {0, 3, 0}, {10, 1, 10});
    box("fog", {3, 1, 0}, {2, 4, 4}, kDefaultLayer, true);
    CharacterController* cc = character("hero", {0, 0, 0});
    // A body part of its own, sticking out in front of it.
    auto* hand = rt.createObject("hand", &cc->transform())->addComponent<SphereCollider>();
    // The hand spans x = 0.6 to 1.0, outside the capsule's radius of 0.5, so it would meet
    // obstacles first if it took part in the moves.
    hand->setCenter({0.8f, 1, 0});
    hand->setRadius(0.2f);
    // The ceiling's underside is at 2.5 and the head at 2, so 0.5 of the 2 units asked for is
    // possible.
    CollisionFlags f = cc->move({0, 2, 0});
    EXPECT_TRUE(hasFlag(f, CollisionFlags::Above));
    EXPECT_NEAR(feet(cc).y, 0.5f, 0.03f);
    // Back down to the floor before walking, since the character still hangs 0.5 above it.
    walk(cc, {0, 0, 0}, 3, 1);
    walk(cc, {0.1f, 0, 0}, 50);
    EXPECT_GT(feet(cc).x, 4.9f) << "walked through the trigger";
    EXPECT_TRUE(approxEqual(hand->bounds().center, feet(cc) + Vec3{0.8f, 1, 0}, 1e-3f));
}

TEST_F(CharacterTest, CharactersBlockEachOtherAndRaysHitThem) {
    box("floor", {0, -0.5f, 0}, {100, 1, 100});
    CharacterController* a = character("a", {0, 0, 0});
    CharacterController* b = character("b", {3, 0, 0});
    walk(a, {0.1f, 0, 0}, 40);
    // Two radii of 0.5 keep the centres 1 apart, so a stops at 3 - 1 = 2 instead of walking the
    // full 4 units.
    EXPECT_NEAR(feet(a).x, 2, 0.03f);
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({3, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, b);
    EXPECT_NEAR(hit.point.y, 2, 1e-3f);
    // A character's collider is its capsule: its bounds centre is the capsule's centre.
    EXPECT_TRUE(approxEqual(b->bounds().center, {3, 1, 0}, 1e-3f));
    // Looking up the base type finds the controller, because it is itself the collider.
    EXPECT_EQ(b->gameObject().getComponent<Collider>(), b);
}

TEST(CharacterWithoutWorld, MovesFreely) {
    Runtime rt;
    auto* cc = rt.createObject("hero")->addComponent<CharacterController>();
    // With no physics world there is nothing to collide with: the whole displacement is applied,
    // and even its downward part reports no ground.
    EXPECT_EQ(cc->move({1, -1, 2}), CollisionFlags::None);
    EXPECT_EQ(cc->transform().position(), (Vec3{1, -1, 2}));
    EXPECT_FALSE(cc->isGrounded());
}

} // namespace
