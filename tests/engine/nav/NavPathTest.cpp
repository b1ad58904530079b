// Paths over the baked course: around solid obstacles and areas marked not walkable, through what the bake
// left out, and never into the ground enclosed by a closed shape.

#include "NavFixture.h"
#include "nav/NavMeshModifier.h"

namespace qs::test {
namespace {

struct PathCase {
    const char* name;
    Vec3 from;
    Vec3 to;
    Rect avoided;    // the path never enters it
    float minLength; // at least this long (a detour)
    float maxLength; // at most this long
};

class NavPathTest : public NavFixture {};

TEST_F(NavPathTest, PathsGoAroundObstaclesAndThroughWhatTheBakeLeftOut) {
    ASSERT_TRUE(loadCourse());
    ASSERT_TRUE(nav.hasMesh()) << (log.lines().empty() ? "" : log.lines().back().text);
    const PathCase cases[] = {
        // The wall spans x -10..10 at z 2: the straight line is 13 m, any way around it is longer than 24 m.
        {"around the wall", {0, 0, -5}, {0, 0, 8}, {-10, 1.75f, 10, 2.25f}, 24, 34},
        // The minefield is a trigger, so only its mark keeps agents out of it.
        {"around the minefield", {-14, 0, -8}, {-2, 0, -8}, {-11, -11, -5, -5}, 12.5f, 20},
        // The cart is left out of the bake: walking through it is the straight line.
        {"through the ignored cart", {-5, 0, 5}, {-5, 0, 13}, {0, 0, 0, 0}, 7.9f, 8.1f},
        // Corners cross tile borders (the course is four tiles of 32 m).
        {"across tiles", {-18, 0, -18}, {18, 0, 18}, {-11, -11, -5, -5}, 52, 60},
    };
    for (const PathCase& c : cases) {
        std::vector<Vec3> corners;
        bool partial = true;
        ASSERT_TRUE(nav.findPath(c.from, c.to, corners, &partial)) << c.name;
        EXPECT_FALSE(partial) << c.name;
        ASSERT_GE(corners.size(), 2u) << c.name;
        EXPECT_LT(flatDistance(corners.back(), c.to), 0.01f) << c.name;
        EXPECT_FALSE(crosses(corners, c.avoided)) << c.name;
        const float length = pathLength(corners);
        EXPECT_GE(length, c.minLength) << c.name;
        EXPECT_LE(length, c.maxLength) << c.name;
    }
}

TEST_F(NavPathTest, GroundInsideAClosedHutIsNotWalkable) {
    ASSERT_TRUE(loadCourse());
    // The hut's walls stand on x 6..10, z -10..-6 and it is 3 m tall: tall enough for an agent inside.
    nav.setSearchExtents({1, 0.5f, 1});
    Vec3 inside;
    EXPECT_FALSE(nav.nearestPoint({8, 0, -8}, inside)) << "found " << inside;
    // A path to the hut's middle ends outside its walls, and says so.
    nav.setSearchExtents({4, 0.5f, 4});
    std::vector<Vec3> corners;
    bool partial = false;
    ASSERT_TRUE(nav.findPath({0, 0, -8}, {8, 0, -8}, corners, &partial));
    EXPECT_FALSE((Rect{6, -10, 10, -6}.contains(corners.back()))) << corners.back();
}

TEST_F(NavPathTest, DestinationsOffTheMeshSnapInsideTheSearchBoxOrAreRefused) {
    ASSERT_TRUE(loadCourse());
    NavMeshAgent* walker = agent("Walker");
    ASSERT_NE(walker, nullptr);
    struct Case {
        const char* name;
        Vec3 asked;
        bool accepted;
        Vec3 expected; // where the destination lands when accepted
    };
    const Case cases[] = {
        {"on the ground", {3, 0, -8}, true, {3, 0, -8}},
        {"a metre above the ground", {3, 1, -8}, true, {3, 0, -8}},
        // Just past the eroded edge of the ground (at 20 - 0.4 m).
        {"past the edge", {20.5f, 0, 0}, true, {19.6f, 0, 0}},
        {"far off the map", {100, 0, 100}, false, {}},
        {"high above", {0, 30, -8}, false, {}},
        {"not a number", {NAN, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        const Vec3 before = walker->destination();
        EXPECT_EQ(walker->setDestination(c.asked), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_LT((walker->destination() - c.expected).length(), 0.3f)
                << c.name << ": " << walker->destination();
        } else {
            EXPECT_EQ(walker->destination(), before) << c.name;
            ASSERT_EQ(log.lines().size(), 1u) << c.name;
            EXPECT_NE(log.lines()[0].text.find("no point of the navigation mesh within the search box"),
                      std::string::npos)
                << log.lines()[0].text;
        }
    }
}

TEST_F(NavPathTest, APartWithAMeshOfItsOwnStandsInThatMeshOnly) {
    ASSERT_TRUE(loadCourse());
    const Rect gate{11, -15.25f, 19, -14.75f};
    auto way = [this](std::vector<Vec3>& corners) {
        return nav.findPath({15, 0, -18}, {15, 0, -12}, corners);
    };
    // The scene's mesh leaves the gate out: the way through it is straight.
    std::vector<Vec3> corners;
    ASSERT_TRUE(way(corners));
    EXPECT_LT(pathLength(corners), 6.1f);
    // Its own mesh is the scene's with the gate: the way goes round its west end (x 11 less the radius).
    GameObject* part = rt.findByPath("Gate");
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(nav.useOwnMesh(*part)) << (log.lines().empty() ? "" : log.lines().back().text);
    EXPECT_TRUE(nav.meshPath().ends_with("/NavCourse.Gate.navmesh")) << nav.meshPath();
    ASSERT_TRUE(way(corners));
    EXPECT_FALSE(crosses(corners, gate));
    EXPECT_GT(pathLength(corners), 10);
    EXPECT_EQ(errorLines(), 0u);

    // A moved gate, a mesh name that is a path, a mesh that is missing: one line each, the mesh stays.
    struct Refusal {
        const char* name;
        std::function<void(GameObject&)> edit;
        const char* says;
    };
    const Refusal refusals[] = {
        {"the gate moved",
         [](GameObject& g) {
             g.transform().setPosition({14, 1, -15});
         },
         "is stale"},
        {"a path for a name", [](GameObject& g) { g.getComponent<NavMeshModifier>()->ownMesh = "../Gate"; },
         "names no mesh of its own"},
        {"no such mesh", [](GameObject& g) { g.getComponent<NavMeshModifier>()->ownMesh = "Door"; },
         "NavCourse.Door.navmesh cannot be read"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(loadCourse());
        GameObject* g = rt.findByPath("Gate");
        ASSERT_NE(g, nullptr);
        r.edit(*g);
        log.clear();
        EXPECT_FALSE(nav.useOwnMesh(*g));
        ASSERT_EQ(errorLines(), 1u);
        EXPECT_NE(log.lines().back().text.find(r.says), std::string::npos) << log.lines().back().text;
        EXPECT_TRUE(nav.meshPath().ends_with("/NavCourse.navmesh")) << nav.meshPath();
        EXPECT_TRUE(nav.hasMesh());
    }
}

} // namespace
} // namespace qs::test
