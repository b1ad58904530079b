// Agents walking the baked course: arriving and stopping, new destinations, switching off, stopping,
// warps and teleports.

#include "NavFixture.h"

namespace qs::test {
namespace {

class NavAgentTest : public NavFixture {
protected:
    NavMeshAgent* walker = nullptr;
    void SetUp() override {
        NavFixture::SetUp();
        ASSERT_TRUE(loadCourse());
        ASSERT_TRUE(nav.hasMesh());
        walker = agent("Walker");
        ASSERT_NE(walker, nullptr);
        ASSERT_TRUE(walker->isOnNavMesh());
    }
};

TEST_F(NavAgentTest, ReachesItsDestinationAndStopsInsideItsStoppingDistance) {
    struct Case {
        float stoppingDistance;
        float nearest; // it stops no closer than this (it brakes at the stopping distance, not at the point)
    };
    for (const Case c : {Case{0, 0}, Case{1.5f, 0.9f}, Case{4, 3}}) {
        SCOPED_TRACE(c.stoppingDistance);
        ASSERT_TRUE(walker->warp({0, 0, -5}));
        walker->stoppingDistance = c.stoppingDistance;
        const Vec3 goal{0, 0, 8}; // behind the wall
        ASSERT_TRUE(walker->setDestination(goal));
        EXPECT_TRUE(walker->pathPending());
        seconds(0.5f);
        EXPECT_FALSE(walker->pathPending());
        EXPECT_TRUE(walker->hasPath());
        // The remaining distance is the way around the wall, not the straight line.
        EXPECT_GT(walker->remainingDistance(), 20);
        // Turned toward where it walks.
        const Vec3 v = walker->velocity();
        ASSERT_GT(std::hypot(v.x, v.z), 1);
        seconds(0.5f);
        const Vec3 heading = walker->transform().forward();
        const Vec3 moving = Vec3{walker->velocity().x, 0, walker->velocity().z}.normalized();
        EXPECT_GT(dot(heading, moving), 0.8f) << heading << " vs " << moving;

        ASSERT_TRUE(runUntil([&] { return arrived(*walker); }, 30));
        EXPECT_LE(walker->remainingDistance(), std::max(c.stoppingDistance, 0.05f) + 0.01f);
        // It brakes to a stop inside the stopping distance and stays there.
        seconds(0.5f);
        const float left = flatDistance(walker->transform().position(), goal);
        EXPECT_LE(left, std::max(c.stoppingDistance, 0.05f) + 0.05f);
        EXPECT_GE(left, c.nearest);
        const Vec3 stood = walker->transform().position();
        seconds(2);
        EXPECT_EQ(walker->transform().position(), stood);
        EXPECT_FALSE(walker->hasPath());
    }
}

TEST_F(NavAgentTest, ANewDestinationMidPathTakesOver) {
    const Vec3 first{15, 0, -15}, second{-15, 0, 15};
    ASSERT_TRUE(walker->setDestination(first));
    seconds(1.5f);
    const float towardFirst = flatDistance(walker->transform().position(), first);
    ASSERT_LT(towardFirst, flatDistance({0, 0, -5}, first) - 2);
    ASSERT_TRUE(walker->setDestination(second));
    EXPECT_LT(flatDistance(walker->destination(), second), 0.01f);
    float closestToFirst = towardFirst;
    ASSERT_TRUE(runUntil(
        [&] {
            closestToFirst = std::min(closestToFirst, flatDistance(walker->transform().position(), first));
            return arrived(*walker);
        },
        40));
    EXPECT_LT(flatDistance(walker->transform().position(), second), 0.1f);
    // Braking and turning take it on a little, never to the first destination.
    EXPECT_GT(closestToFirst, towardFirst - 2);
}

TEST_F(NavAgentTest, ASwitchedOffAgentLeavesItsTransformAlone) {
    NavMeshAgent* sleeper = agent("Sleeper");
    ASSERT_NE(sleeper, nullptr);
    EXPECT_FALSE(sleeper->isOnNavMesh());
    log.clear();
    EXPECT_FALSE(sleeper->setDestination({0, 0, -10}));
    EXPECT_EQ(log.lines().size(), 1u);
    // Game code places it; nothing moves it back or along.
    sleeper->transform().setPosition({4, 0.3f, -3});
    seconds(1);
    EXPECT_EQ(sleeper->transform().position(), (Vec3{4, 0.3f, -3}));

    // Switching a walking agent off stops it where it is, with its rotation; switched on, it walks on.
    ASSERT_TRUE(walker->setDestination({15, 0, -15}));
    seconds(1);
    walker->setEnabled(false);
    const Vec3 at = walker->transform().position();
    const Quat facing = walker->transform().rotation();
    seconds(1);
    EXPECT_EQ(walker->transform().position(), at);
    EXPECT_EQ(walker->transform().rotation(), facing);
    walker->setEnabled(true);
    ASSERT_TRUE(runUntil([&] { return arrived(*walker); }, 30));
    EXPECT_LT(flatDistance(walker->transform().position(), {15, 0, -15}), 0.1f);
}

TEST_F(NavAgentTest, StopBrakesAndHoldsUntilResumed) {
    ASSERT_TRUE(walker->setDestination({15, 0, -15}));
    seconds(1.5f);
    walker->stop();
    EXPECT_TRUE(walker->isStopped());
    seconds(1.5f); // 3.5 m/s at 8 m/s² stops within half a second
    const Vec3 held = walker->transform().position();
    seconds(1);
    EXPECT_LT((walker->transform().position() - held).length(), 0.01f);
    EXPECT_TRUE(walker->hasPath());
    EXPECT_GT(walker->remainingDistance(), 1);
    walker->resume();
    ASSERT_TRUE(runUntil([&] { return arrived(*walker); }, 30));
    EXPECT_LT(flatDistance(walker->transform().position(), {15, 0, -15}), 0.1f);
}

TEST_F(NavAgentTest, WarpsAndTeleportsPutTheAgentOnTheMesh) {
    // A warp lands on the nearest point of the mesh at once, and keeps the destination.
    ASSERT_TRUE(walker->setDestination({-15, 0, -15}));
    ASSERT_TRUE(walker->warp({12, 0.5f, 12}));
    EXPECT_LT((walker->transform().position() - Vec3{12, 0, 12}).length(), 0.3f);
    EXPECT_TRUE(walker->pathPending() || walker->hasPath());
    // Off the mesh: refused, the agent stays.
    const Vec3 at = walker->transform().position();
    log.clear();
    EXPECT_FALSE(walker->warp({80, 0, 80}));
    EXPECT_EQ(walker->transform().position(), at);
    EXPECT_EQ(log.lines().size(), 1u);
    // Game code moving the object teleports the agent: it walks on from there.
    walker->transform().setPosition({15, 0, 15});
    seconds(0.1f);
    EXPECT_LT(flatDistance(walker->transform().position(), {15, 0, 15}), 0.5f);
    ASSERT_TRUE(runUntil([&] { return arrived(*walker); }, 40));
    EXPECT_LT(flatDistance(walker->transform().position(), {-15, 0, -15}), 0.1f);
}

TEST_F(NavAgentTest, TimeScaleZeroFreezesAgents) {
    ASSERT_TRUE(walker->setDestination({15, 0, -15}));
    seconds(1);
    rt.setTimeScale(0);
    const Vec3 at = walker->transform().position();
    seconds(1);
    EXPECT_EQ(walker->transform().position(), at);
}

} // namespace
} // namespace qs::test
