// Meshes at and past the bounds of what a search can walk in a frame: each is refused with its reason, or
// loads, and then agents join, walk and get searched for on it as the game does it, finishing as quickly as
// on a baked mesh (a search that walked millions of grid cells would hang here).

#include "NavFixture.h"

#include "support/HostileNavMeshes.h"
#include "support/TempFolder.h"

#include <recastnavigation/DetourCrowd.h>

namespace qs::test {
namespace {

/// The low and high corners of the mesh's tiles.
void meshBounds(const NavMeshData& mesh, Vec3& lo, Vec3& hi) {
    lo = Vec3{1e9f, 1e9f, 1e9f};
    hi = -lo;
    for (const auto& tile : mesh.tiles) {
        dtMeshHeader h;
        std::memcpy(&h, tile.data(), sizeof h);
        lo = {std::min(lo.x, h.bmin[0]), std::min(lo.y, h.bmin[1]), std::min(lo.z, h.bmin[2])};
        hi = {std::max(hi.x, h.bmax[0]), std::max(hi.y, h.bmax[1]), std::max(hi.z, h.bmax[2])};
    }
}

TEST_F(NavFixture, MeshesPastWhatASearchCanWalkAreRefusedAndTheRestStayCheap) {
    TempFolder temp;
    for (const HostileNavMesh& hostile : hostileNavMeshes()) {
        SCOPED_TRACE(hostile.name);
        NavMeshData made = hostile.make();
        ASSERT_FALSE(made.tiles.empty());
        for (const auto& tile : made.tiles)
            ASSERT_FALSE(tile.empty()) << "Detour made every tile";
        const std::string file = temp.file("hostile.navmesh");
        std::string error;
        ASSERT_TRUE(writeNavMeshFile(file, made, error)) << error;

        NavMeshData read;
        const bool accepted = readNavMeshFile(file, read, error);
        if (hostile.refused) {
            EXPECT_FALSE(accepted);
            EXPECT_NE(error.find(hostile.refused), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(accepted) << error;
        Vec3 lo, hi;
        meshBounds(read, lo, hi);
        ASSERT_TRUE(nav.setMesh(std::move(read)));
        // The widest search box the world allows, at the corners, the middle and beside the mesh.
        nav.setSearchExtents({1e6f, 4, 1e6f});
        EXPECT_EQ(nav.searchExtents().x, kNavSearchReach);
        const float y = lo.y;
        const Vec3 points[] = {{lo.x, y, lo.z},
                               {hi.x, y, hi.z},
                               {(lo.x + hi.x) / 2, y, (lo.z + hi.z) / 2},
                               {lo.x - 4, y, lo.z - 4},
                               {hi.x + 4, y, lo.z}};
        for (const Vec3& p : points) {
            Vec3 near;
            EXPECT_TRUE(nav.nearestPoint(p, near)) << p.x << ", " << p.z;
        }
        std::vector<Vec3> corners;
        EXPECT_TRUE(nav.findPath(points[0], points[1], corners));
        // Agents joining the crowd where they stand, and walking across the mesh.
        for (int i = 0; i < 3; ++i) {
            GameObject* walker = rt.createObject("Walker" + std::to_string(i));
            walker->transform().setPosition(points[i]);
            auto* agent = walker->addComponent<NavMeshAgent>();
            rt.step(kDt);
            EXPECT_TRUE(agent->isOnNavMesh());
            agent->setDestination(points[(i + 1) % 3]);
        }
        for (int frame = 0; frame < 30; ++frame)
            rt.step(kDt);
        for (int i = 0; i < 3; ++i)
            rt.destroy(rt.findByPath("Walker" + std::to_string(i)));
        rt.step(kDt);
        nav.clearMesh();
        nav.setSearchExtents({2, 4, 2});
    }
}

} // namespace
} // namespace qs::test
