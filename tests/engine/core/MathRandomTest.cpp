// Math conventions (Y up, Z forward, X right; Euler Z then X then Y) and the two random draws.

#include "core/Math.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <set>

using namespace qs;

namespace {

TEST(MathTest, RotationConventions) {
    struct Case {
        Vec3 euler;
        Vec3 forward;
        Vec3 up;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},    {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, -90, 0}, {-1, 0, 0}, {0, 1, 0}}, {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}}, // pitch down
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},  {{90, 90, 0}, {0, -1, 0}, {1, 0, 0}},
    };
    // The last row shows that the order matters. For {90, 90, 0} the pitch comes first and takes
    // forward to -Y and up to +Z. The yaw then carries up on to +X and leaves forward alone, as it
    // lies on the yaw axis.
    for (const Case& c : cases) {
        Quat q = Quat::euler(c.euler);
        EXPECT_TRUE(approxEqual(q * Vec3::forward(), c.forward)) << c.euler << " → " << q * Vec3::forward();
        EXPECT_TRUE(approxEqual(q * Vec3::up(), c.up)) << c.euler << " → " << q * Vec3::up();
        // The round trip compares rotations, not angles. At a pitch of 90 degrees different yaw
        // and roll pairs give the same rotation, so the angles that come back may differ from
        // those put in.
        EXPECT_TRUE(approxEqual(Quat::euler(q.eulerAngles()), q)) << c.euler << " ↔ " << q.eulerAngles();
    }
}

TEST(MathTest, LookRotationPointsForwardAlongTheDirectionWithYUp) {
    for (Vec3 d : {Vec3{1, 0, 0}, Vec3{0, 0, -1}, Vec3{3, 4, 5}, Vec3{0, -1, 0.001f}, Vec3{0, 1, 0}}) {
        Quat q = Quat::lookRotation(d);
        EXPECT_TRUE(approxEqual(q * Vec3::forward(), d.normalized(), 1e-3f)) << d;
        // Close to vertical the right vector is not checked, which leaves out the last two
        // directions. Vec3{3, 4, 5} has a normalized y of about 0.57 and is checked.
        if (std::fabs(d.normalized().y) < 0.99f) {
            EXPECT_NEAR((q * Vec3::right()).y, 0, 1e-4f) << d;
        }
    }
    EXPECT_EQ(Quat::lookRotation(Vec3::zero()), Quat::identity());
}

TEST(MathTest, InterpolationClampsAndMoveTowardStopsOnThePoint) {
    Quat a = Quat::identity(), b = Quat::euler({0, 90, 0});
    EXPECT_TRUE(approxEqual(nlerp(a, b, 2.0f), b));
    EXPECT_TRUE(approxEqual(nlerp(a, b, -1.0f), a));
    // Halfway between the two ends nlerp gives exactly half the angle by symmetry. At other
    // fractions it does not turn at an even rate, so only the middle is tested this way.
    EXPECT_NEAR(angleBetween(a, nlerp(a, b, 0.5f)), 45.0f, 0.01f);
    EXPECT_EQ(moveTowards(Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0.4f), (Vec3{0.4f, 0, 0}));
    // Only 0.1 is left and the step is 0.4, so the result must be the target itself, with no
    // overshoot.
    EXPECT_EQ(moveTowards(Vec3{0.9f, 0, 0}, Vec3{1, 0, 0}, 0.4f), (Vec3{1, 0, 0}));
    EXPECT_NEAR(angleBetween(rotateTowards(a, b, 30), a), 30.0f, 0.01f);
    EXPECT_TRUE(approxEqual(rotateTowards(a, b, 100), b));
}

TEST(RandomTest, WholeNumbersExcludeTheUpperEnd) {
    random::seed(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert(random::range(0, 4));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(random::range(5, 5), 5);
    // The excluded end is the second argument, not the larger one, so range(5, 2) draws from 3, 4
    // and 5.
    for (int i = 0; i < 200; ++i) {
        int v = random::range(5, 2); // reversed ends: above 2, up to and including 5
        EXPECT_GT(v, 2);
        EXPECT_LE(v, 5);
    }
}

TEST(RandomTest, FloatsStayWithinBothBoundsAndReachThem) {
    random::seed(7);
    for (int i = 0; i < 5000; ++i) {
        float v = random::range(-1.5f, 2.5f);
        EXPECT_GE(v, -1.5f);
        EXPECT_LE(v, 2.5f);
    }
    EXPECT_EQ(random::range(3.0f, 3.0f), 3.0f);
    // Both ends are drawable: on a range one step wide, both values turn up.
    float lo = 1.0f, hi = std::nextafter(1.0f, 2.0f);
    // No float lies between lo and hi, so each draw has to be one of the two. With even odds, 200
    // draws would practically never miss either.
    std::set<float> ends;
    for (int i = 0; i < 200; ++i)
        ends.insert(random::range(lo, hi));
    EXPECT_EQ(ends, (std::set<float>{lo, hi}));
}

TEST(RandomTest, SameSeedSameSequence) {
    random::seed(42);
    int a = random::range(0, 1000000);
    float b = random::range(0.0f, 1.0f);
    random::seed(42);
    EXPECT_EQ(random::range(0, 1000000), a);
    EXPECT_EQ(random::range(0.0f, 1.0f), b);
}

} // namespace
