// The small scripted motions: the runner's walk and run, the mover, the spinner and the obstacle probe.

#include "CharactersFixture.h"

#include "characters/SmallMotion.h"

#include "core/Log.h"

namespace {

// Steps the small scripted components through simulated time and compares position, rotation,
// animator flags and scheduled calls with values worked out by hand. Each test builds its own
// objects on the fixture's runtime; the runner and mover tests also use the goal that SetUp places
// at z = 100, so that their travel lies along the z axis and one coordinate measures it. The
// runner reads the mission's FirstFire flag, so a test sets that flag before it lets time pass.
// Checks around a delay sit a little before and a little after it, which leaves room for whole
// frames.
struct MotionTest : CharactersFixture {
    qs::GameObject* target = nullptr;
    void SetUp() override {
        CharactersFixture::SetUp();
        target = rt.createObject("Goal");
        target->setTag("target");
        target->transform().setPosition({0, 0, 100});
    }
    idletorun* runner() {
        qs::GameObject* r = character("Runner", {0, 0, 0});
        r->addComponent<qs::Animator>()->controller = "Human";
        auto* run = r->addComponent<idletorun>();
        // Speed and walkspeed differ by a factor of five, so the distance covered tells which of
        // the two motions ran and for how long.
        run->speed = 5;
        run->walkspeed = 1;
        return run;
    }
    float z(const qs::Component& c) { return c.transform().position().z; }
};

TEST_F(MotionTest, TheRunnerStandsFifteenSecondsThenWalksAndRunsOnceFired) {
    struct Case {
        const char* name;
        float shotAt;     // seconds into the mission, or never
        float expectAt20; // distance covered after 20 s
        float tolerance;
    } cases[] = {
        {"no shot: still for 15 s, then walks at 1", 1e9f, 5, 0.2f},
        // Fired at 10 s: runs at 5 for 10 s, and the walk steps of the 5 s before the shot come on top.
        {"fired at 10 s: runs, and earlier walk steps still run", 10, 50 + 5, 0.3f}};
    GamePlay& m = mission();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one mission, so the flag is put back before each runner starts.
        m.FirstFire = false;
        idletorun* run = runner();
        step(); // scene start: takes the target
        ASSERT_TRUE(run->target);
        auto* animator = run->gameObject().getComponent<qs::Animator>();
        float t = 0;
        for (; t < 20; t += 1.0f / 60) {
            if (t >= c.shotAt) m.FirstFire = true;
            step();
            // The bounds 14.9 and 15.1 leave the frames around the change unchecked, because the
            // summed float time may cross 15 s a frame early or late.
            if (c.shotAt > 15 && t < 14.9f) {
                ASSERT_EQ(z(*run), 0) << "at " << t << " s";
            }
            if (c.shotAt > 15 && t > 15.1f) {
                EXPECT_TRUE(animator->getBool("Iswalk"));
            }
        }
        EXPECT_NEAR(z(*run), c.expectAt20, c.tolerance);
        if (c.shotAt < 20) {
            EXPECT_TRUE(animator->getBool("IsRun"));
            EXPECT_GT(run->transform().forward().z, 0.99f) << "it looks at the target";
        }
        // The runner goes, and a frame passes, before the next case creates another object of the
        // same name.
        rt.destroy(&run->gameObject());
        step();
    }
}

TEST_F(MotionTest, FrozenFramesScheduleNoWalkSteps) {
    mission().FirstFire = false;
    idletorun* run = runner();
    rt.setTimeScale(0); // the briefing
    for (int i = 0; i < 3000; ++i)
        step();
    EXPECT_EQ(rt.pendingInvokeCount(), 0u);
    rt.setTimeScale(1);
    seconds(16);
    // Of the 16 s, the first 15 are spent standing, which leaves 1 s at walkspeed 1.
    EXPECT_NEAR(z(*run), 1, 0.1) << "one second of walking, not fifty seconds in a single frame";
}

TEST_F(MotionTest, TheMoverHeadsStraightForTheTargetAndStopsOnIt) {
    qs::GameObject* m = rt.createObject("Mover");
    m->transform().setPosition({0, 0, 90});
    m->addComponent<movertoward>()->speed = 4;
    seconds(1);
    EXPECT_NEAR(z(*m->getComponent<movertoward>()), 94, 0.1);
    // The 6 units left take 1.5 s at speed 4. The rest of the 5 s would carry an unchecked mover
    // to 114, so the exact comparison shows that it lands on the goal and stays.
    seconds(5);
    EXPECT_EQ(m->transform().position(), qs::Vec3(0, 0, 100));
}

TEST_F(MotionTest, TheSpinnerStartsASecondAfterEachSwitchOnAndKeepsSpinning) {
    qs::GameObject* s = rt.createObject("Blades");
    auto* spin = s->addComponent<rotate>();
    spin->speed = 2;
    seconds(0.9f);
    EXPECT_FALSE(spin->StartRotate);
    EXPECT_TRUE(qs::approxEqual(s->transform().rotation(), qs::Quat::identity()));
    seconds(0.2f);
    EXPECT_TRUE(spin->StartRotate);
    const qs::Quat before = s->transform().rotation();
    // One long frame of half a second still turns the object by speed, 2 degrees; a turn scaled by
    // time would give another angle.
    step(0.5f); // degrees per frame, whatever the frame time
    EXPECT_NEAR(qs::angleBetween(before, s->transform().rotation()), 2, 1e-2);
    s->setActive(false);
    s->setActive(true);
    EXPECT_TRUE(spin->isInvoking("rotatestart")) << "another start call";
    step();
    EXPECT_TRUE(spin->StartRotate) << "spinning, once begun, goes on";
}

TEST_F(MotionTest, TheProbeRaisesTheFlagOnAHitAndEachHitLowersItFiveSecondsLater) {
    qs::GameObject* r = character("Runner", {0, 0, 0});
    auto* animator = r->addComponent<qs::Animator>();
    animator->controller = "Human";
    qs::GameObject* eye = rt.createObject("SeePoint", &r->transform());
    // The eye and the centres of both boxes are at height 0.4, so a level ray forward meets
    // whichever box is active.
    eye->transform().setLocalPosition({0, 0.4f, 0.3f});
    auto* probe = r->addComponent<AnimController>();
    probe->animator = animator;
    probe->seePoint = &eye->transform();
    probe->mask = qs::LayerMask::layer(8);
    qs::GameObject* hurdle = rt.createObject("Hurdle");
    hurdle->setLayer(8);
    hurdle->transform().setPosition({0, 0.4f, 3});
    hurdle->addComponent<qs::BoxCollider>()->setSize({3, 0.8f, 0.3f});
    qs::GameObject* wall = rt.createObject("Wall"); // on a layer the probe does not see
    wall->transform().setPosition({0, 0.4f, 2});
    wall->addComponent<qs::BoxCollider>()->setSize({3, 0.8f, 0.3f});
    wall->setActive(false);

    qs::LogCapture log;
    seconds(1);
    EXPECT_TRUE(animator->getBool("hardleDetect"));
    EXPECT_EQ(log.count("Hurdle"), 1u) << "one line per obstacle met, not one per frame";

    // Each hit schedules its own reset: the first hit's comes 5 s after it, whatever followed.
    hurdle->setActive(false);
    // This brings the time to 4.8 s, just short of the first reset; 0.4 s more passes it, while
    // resets from the later hits are still to come.
    seconds(3.8f);
    EXPECT_TRUE(animator->getBool("hardleDetect"));
    seconds(0.4f);
    EXPECT_FALSE(animator->getBool("hardleDetect"));

    // The wall stands nearer than the hurdle did, so only its layer keeps the probe from raising
    // the flag.
    wall->setActive(true);
    seconds(2);
    EXPECT_FALSE(animator->getBool("hardleDetect"))
        << "a probe that hits nothing on its layers changes nothing";
}

} // namespace
