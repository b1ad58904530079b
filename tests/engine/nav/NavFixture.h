#pragma once
// A runtime with a navigation world on the baked course of tests/fixtures/nav: a 40 × 40 m ground with a
// wall (x from -10 to 10 at z = 2), a closed hut around (8, -8), a minefield marked not walkable around
// (-8, -8), a cart left out of the bake at (-5, 9), a gate (x from 11 to 19 at z = -15) baked only into the
// course's mesh of its own NavCourse.Gate.navmesh, the agent "Walker" at (0, 0, -5) and the switched-off
// agent "Sleeper".

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "data/SceneRegistry.h"
#include "nav/NavMeshAgent.h"
#include "nav/NavWorld.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qs::test {

inline const std::string kCourseFolder = std::string(QS_SOURCE_DIR) + "/tests/fixtures/nav/scenes";

/// An axis-aligned rectangle of the ground (x, z).
struct Rect {
    float minX, minZ, maxX, maxZ;
    bool contains(Vec3 p) const { return p.x > minX && p.x < maxX && p.z > minZ && p.z < maxZ; }
};

/// True if a polyline passes through the rectangle (sampled every 5 cm).
inline bool crosses(const std::vector<Vec3>& path, const Rect& r) {
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        Vec3 a = path[i], b = path[i + 1];
        int steps = static_cast<int>((b - a).length() / 0.05f) + 1;
        for (int s = 0; s <= steps; ++s)
            if (r.contains(a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps)))) return true;
    }
    return false;
}

inline float pathLength(const std::vector<Vec3>& path) {
    float total = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        total += (path[i + 1] - path[i]).length();
    return total;
}

inline float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

struct NavFixture : ::testing::Test {
    static constexpr float kDt = 1.0f / 60.0f;

    static void SetUpTestSuite() {
        registerPhysicsTypes();
        registerNavTypes();
    }

    Runtime rt;
    NavWorld nav{rt};
    LogCapture log;

    /// Registers the scenes of `folder` (and looks for their meshes there).
    void useFolder(const std::string& folder) {
        data::registerScenes(rt, folder);
        nav.setSceneFolder(folder);
    }
    void SetUp() override { useFolder(kCourseFolder); }

    bool loadCourse() { return rt.loadSceneNow("NavCourse"); }

    NavMeshAgent* agent(const std::string& name) {
        GameObject* obj = rt.findByPath(name, true);
        return obj ? obj->getComponent<NavMeshAgent>() : nullptr;
    }

    void seconds(float s) {
        for (int i = 0, n = static_cast<int>(std::ceil(s / kDt)); i < n; ++i)
            rt.step(kDt);
    }

    /// Steps frames until `done` holds, at most `maxSeconds` of game time; true if it came to hold.
    bool runUntil(const std::function<bool()>& done, float maxSeconds) {
        for (int i = 0, n = static_cast<int>(maxSeconds / kDt); i < n; ++i) {
            if (done()) return true;
            rt.step(kDt);
        }
        return done();
    }

    static bool arrived(const NavMeshAgent& a) {
        return !a.pathPending() && !a.hasPath() &&
               a.remainingDistance() <= std::max(a.stoppingDistance, 0.05f);
    }

    std::size_t errorLines() const {
        std::size_t n = 0;
        for (const LogLine& l : log.lines())
            if (l.level == LogLevel::Error) ++n;
        return n;
    }
};

} // namespace qs::test
