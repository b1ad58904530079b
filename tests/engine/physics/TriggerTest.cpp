// Trigger volumes: both objects hear of each new overlap once, in a stable order; leaving, switching off
// and removal end an overlap, and coming back starts a new one.

#include "PhysicsFixture.h"

using namespace qs;
using namespace qs::test;
using Lines = std::vector<std::string>;

namespace {

/// A trigger cube of side 2 at the origin with a listener, and a listening ball far to the left.
struct TriggerTest : PhysicsFixture {
    BoxCollider* zone = nullptr;
    SphereCollider* ball = nullptr;
    void SetUp() override {
        zone = box("zone", {0, 0, 0}, {2, 2, 2}, kDefaultLayer, true);
        listen(&zone->gameObject());
        ball = sphere("ball", {-5, 0, 0}, 0.5f);
        listen(&ball->gameObject());
        frames(1);
    }
    void moveBall(Vec3 to) {
        ball->transform().setPosition(to);
        frames(1);
    }
};

TEST_F(TriggerTest, EnteringTellsBothObjectsOnceAndAgainAfterLeaving) {
    moveBall({-3, 0, 0});
    EXPECT_EQ(takeHeard(), Lines{});
    moveBall({-1.2f, 0, 0}); // touching the face
    EXPECT_EQ(takeHeard(), (Lines{"zone<-ball", "ball<-zone"}));
    moveBall({0, 0, 0});
    moveBall({0.5f, 0.2f, 0});
    frames(3);
    EXPECT_EQ(takeHeard(), Lines{}) << "staying inside is not a new overlap";
    moveBall({5, 0, 0});
    frames(2);
    EXPECT_EQ(takeHeard(), Lines{});
    moveBall({0, 0, 0});
    EXPECT_EQ(takeHeard(), (Lines{"zone<-ball", "ball<-zone"}));
}

TEST_F(TriggerTest, ASphereNearTheCornerOfTheBoxDoesNotTouchIt) {
    // Their boxes overlap; the sphere itself stays clear of the corner.
    moveBall({1.4f, 1.4f, 0});
    frames(2);
    EXPECT_EQ(takeHeard(), Lines{});
    moveBall({1.2f, 1.2f, 0});
    EXPECT_EQ(takeHeard(), (Lines{"zone<-ball", "ball<-zone"}));
}

TEST_F(TriggerTest, SwitchingOffLeavesTheOverlap) {
    moveBall({0, 0, 0});
    takeHeard();
    ball->gameObject().setActive(false);
    frames(2);
    ball->gameObject().setActive(true);
    frames(1);
    EXPECT_EQ(takeHeard(), (Lines{"zone<-ball", "ball<-zone"}));

    zone->setEnabled(false);
    frames(1);
    EXPECT_EQ(takeHeard(), Lines{});
    zone->setEnabled(true);
    frames(1);
    EXPECT_EQ(takeHeard(), (Lines{"zone<-ball", "ball<-zone"}));
}

TEST_F(TriggerTest, AnInactiveObjectHearsNothing) {
    ball->gameObject().setActive(false);
    ball->transform().setPosition({0, 0, 0});
    frames(3);
    EXPECT_EQ(takeHeard(), Lines{});
}

TEST_F(TriggerTest, RemovedObjectsLeaveTheirOverlaps) {
    moveBall({0, 0, 0});
    takeHeard();
    rt.destroy(&ball->gameObject());
    frames(2);
    SphereCollider* other = sphere("other", {-5, 0, 0}, 0.5f);
    listen(&other->gameObject());
    frames(1);
    other->transform().setPosition({0.1f, 0, 0});
    frames(1);
    EXPECT_EQ(takeHeard(), (Lines{"zone<-other", "other<-zone"}));
}

TEST_F(TriggerTest, SeveralEntriesInOneFrameComeInCreationOrder) {
    SphereCollider* second = sphere("second", {-5, 3, 0}, 0.5f);
    listen(&second->gameObject());
    BoxCollider* zone2 = box("zone2", {10, 0, 0}, {2, 2, 2}, kDefaultLayer, true);
    listen(&zone2->gameObject());
    frames(1);
    // Moved in the opposite order of creation; heard in creation order, the trigger's object first.
    second->transform().setPosition({10, 0, 0});
    ball->transform().setPosition({0, 0, 0});
    frames(1);
    EXPECT_EQ(takeHeard(), (Lines{"zone<-ball", "ball<-zone", "zone2<-second", "second<-zone2"}));
    second->transform().setPosition({-5, 0, 0});
    frames(1);
    second->transform().setPosition({0, 0.5f, 0});
    frames(1);
    EXPECT_EQ(takeHeard(), (Lines{"zone<-second", "second<-zone"}));
}

TEST_F(TriggerTest, CollidersThatNeverMoveDoNotReportEachOther) {
    // A trigger laid on the ground, and the ground under it: neither moves.
    BoxCollider* ground = box("ground", {30, -1, 0}, {20, 1, 20});
    listen(&ground->gameObject());
    BoxCollider* mine = box("mine", {30, -0.4f, 0}, {1, 0.4f, 1}, kDefaultLayer, true);
    listen(&mine->gameObject());
    frames(3);
    EXPECT_EQ(takeHeard(), Lines{});
}

TEST_F(TriggerTest, ObjectsDoNotTriggerThemselvesOrTheirChildren) {
    auto* own = ball->gameObject().addComponent<BoxCollider>();
    own->setIsTrigger(true);
    auto* child = rt.createObject("hand", &ball->transform())->addComponent<SphereCollider>();
    child->setRadius(0.3f);
    moveBall({-7, 0, 0});
    frames(2);
    EXPECT_EQ(takeHeard(), Lines{});
}

TEST_F(TriggerTest, ACharacterWalkingInIsReported) {
    groundMesh("ground", 50, -1);
    ball->transform().setPosition({-5, 0, 10});
    CharacterController* walker = character("walker", {-6, -1, 0});
    listen(&walker->gameObject());
    for (int i = 0; i < 120 && heard.empty(); ++i) {
        walker->move({0.05f, -0.01f, 0});
        frames(1);
    }
    EXPECT_EQ(takeHeard(), (Lines{"zone<-walker", "walker<-zone"})) << walker->transform().position();
}

/// Switches the other object off when it hears of it, like a ring that counts once.
class SwitchOther : public Component {
public:
    int heard = 0;
    void onTriggerEnter(Collider& other) override {
        ++heard;
        other.gameObject().setActive(false);
    }
};

TEST_F(TriggerTest, ACallThatSwitchesTheOtherOffEndsTheDelivery) {
    auto* counter = zone->gameObject().addComponent<SwitchOther>();
    moveBall({0, 0, 0});
    EXPECT_EQ(counter->heard, 1);
    EXPECT_EQ(takeHeard(), Lines{"zone<-ball"}) << "the ball was switched off before it could hear";
    EXPECT_FALSE(ball->inWorld());
}

} // namespace
