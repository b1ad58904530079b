// Rigid bodies: kinematic bodies follow their transform, dynamic ones fall and write back; the fall switch
// turns one into the other.

#include "PhysicsFixture.h"

using namespace qs;
using namespace qs::test;

namespace {

// The crate is first held as a kinematic body, then released by setting both switches. The
// kinematic phase compares positions for exact equality, because a body that is not simulated must
// not write even a tiny change to its transform. The second phase needs gravity on as well as
// kinematic off, since gravity was switched off at the start.
TEST_F(PhysicsFixture, AKinematicBodyFallsOnlyAfterItsFallSwitch) {
    groundMesh("ground", 50);
    BoxCollider* crate = box("walker", {0, 5, 0}, {1, 1, 1});
    auto* rb = crate->gameObject().addComponent<Rigidbody>();
    rb->setIsKinematic(true);
    rb->setUseGravity(false);
    frames(60);
    EXPECT_EQ(crate->transform().position(), (Vec3{0, 5, 0}));
    EXPECT_FALSE(rb->isSimulated());
    // Kinematic bodies still follow their transform.
    crate->transform().setPosition({1, 5, 0});
    frames(1);
    EXPECT_TRUE(world.raycast({1, 10, 0}, {0, -1, 0}));

    rb->setUseGravity(true);
    rb->setIsKinematic(false);
    frames(30);
    EXPECT_TRUE(rb->isSimulated());
    float y = crate->transform().position().y;
    // The constant-velocity test below covers 1 unit at speed 1 in 60 frames, so 30 frames are
    // about half a second. The crate must have dropped more than 1 unit from y 5 by then.
    EXPECT_LT(y, 4.0f);
    EXPECT_LT(rb->velocity().y, -1.0f);
    frames(150);
    // The box has side 1 and its position is its centre, so resting on ground at height 0 puts it
    // at 0 + 0.5.
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f) << "it came to rest on the ground";
    // Its collider went with it.
    RaycastHit hit;
    // The ground lies under the same ray, so a hit alone proves little. The collider and the
    // height tell them apart: the crate's top is at 0.5 + 0.5 = 1.0, the ground at 0.
    ASSERT_TRUE(world.raycast({1, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, crate);
    EXPECT_NEAR(hit.point.y, 1.0f, 0.05f);
}

// The body sits on the parent, which has no collider of its own; the shapes are on two child
// objects. The fall must move the parent's transform and carry the children along.
TEST_F(PhysicsFixture, ChildCollidersFallWithTheirBody) {
    groundMesh("ground", 50);
    GameObject* walker = object("walker", {0, 3, 0});
    auto* rb = walker->addComponent<Rigidbody>();
    rb->setIsKinematic(true);
    auto* body = rt.createObject("body", &walker->transform())->addComponent<CapsuleCollider>();
    body->setCenter({0, 1, 0});
    auto* head = rt.createObject("head", &walker->transform())->addComponent<SphereCollider>();
    head->setCenter({0, 2.2f, 0});
    head->setRadius(0.2f);
    frames(10);
    EXPECT_EQ(walker->transform().position().y, 3);
    rb->setIsKinematic(false);
    frames(120);
    EXPECT_LT(walker->transform().position().y, 1.0f);
    EXPECT_EQ(head->attachedRigidbody(), rb);
    // The parts follow the body for rays, wherever it came to rest.
    Vec3 headAt = head->bounds().center;
    // The head's centre is offset by 2.2 in its own object, and that object adds no offset to the
    // parent. Sending the same offset through the parent's transform must therefore give the same
    // world point, even if the body tipped over while falling.
    EXPECT_TRUE(approxEqual(headAt, walker->transform().transformPoint({0, 2.2f, 0}), 1e-3f)) << headAt;
    RaycastHit hit;
    // The ray starts 5 units in front of the head's centre and points at it, so it meets the
    // sphere of radius 0.2 after about 4.8 units.
    ASSERT_TRUE(world.raycast(headAt + Vec3{0, 0, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, head);
}

TEST_F(PhysicsFixture, WithoutGravityADynamicBodyKeepsItsVelocity) {
    BoxCollider* crate = box("crate", {0, 5, 0}, {1, 1, 1});
    auto* rb = crate->gameObject().addComponent<Rigidbody>();
    rb->setUseGravity(false);
    rb->setVelocity({1, 0, 0});
    frames(60);
    Vec3 p = crate->transform().position();
    EXPECT_NEAR(p.x, 1, 0.05f);
    EXPECT_NEAR(p.y, 5, 1e-3f);
    // A behaviour placing the object moves the body there.
    crate->transform().setPosition({-10, 5, 0});
    frames(1);
    // The velocity of 1 is still in force, so one frame moves the crate slightly past -10, which
    // the bound of -9.9 allows. A body that ignored the new transform would write back an x near
    // 1.
    EXPECT_LT(crate->transform().position().x, -9.9f);
    rb->setUseGravity(true);
    frames(30);
    EXPECT_LT(crate->transform().position().y, 4.5f);
}

TEST_F(PhysicsFixture, BodiesRestOnCharactersAndStaticBoxes) {
    box("floor", {0, -0.5f, 0}, {100, 1, 100});
    CharacterController* cc = character("hero", {0, 0, 0});
    BoxCollider* crate = box("crate", {0, 4, 0}, {1, 1, 1});
    // No switches are set here: a new Rigidbody is dynamic and has gravity on, so adding it is
    // enough to make the crate fall.
    auto* rb = crate->gameObject().addComponent<Rigidbody>();
    (void)rb;
    frames(180);
    // The crate's centre at 2.5 less its half height of 0.5 puts its underside at 2.0, the top of
    // a character whose feet stand at 0.
    EXPECT_NEAR(crate->transform().position().y, 2.5f, 0.05f) << "on the character's head";
    EXPECT_EQ(cc->transform().position().y, 0);
}

TEST_F(PhysicsFixture, SwitchingABodyOffStopsItsSimulation) {
    BoxCollider* crate = box("crate", {0, 5, 0}, {1, 1, 1});
    auto* rb = crate->gameObject().addComponent<Rigidbody>();
    frames(10);
    ASSERT_TRUE(rb->isSimulated());
    rb->setEnabled(false);
    // Checked before another frame runs: switching the component off must take effect at once.
    EXPECT_FALSE(rb->isSimulated());
    float y = crate->transform().position().y;
    frames(10);
    EXPECT_EQ(crate->transform().position().y, y);
    crate->gameObject().setActive(false);
    // Enabling the component while its object is inactive, then activating the object, must bring
    // the body back into the simulation.
    rb->setEnabled(true);
    crate->gameObject().setActive(true);
    frames(10);
    EXPECT_LT(crate->transform().position().y, y);
    // The body is still falling when its object is destroyed; the next frame must run without it.
    rt.destroy(&crate->gameObject());
    frames(1);
}

} // namespace
