// libFuzzer target: the navigation mesh reader, then Detour's queries and crowd on whatever it accepted.
// Every input the reader lets through must be safe for Detour to load, search and walk. Built and run by
// scripts/fuzz.sh nav-mesh.

#include "nav/NavMeshFile.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Each stage feeds the next: the bytes are decoded, made into a Detour mesh, searched between
// three points, then walked by a small crowd. Input refused at any stage returns 0 like a full
// run, so a failure shows as a crash, a hang or a sanitizer report, not as a return value. The
// query results themselves are not checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    qs::NavMeshData data;
    std::string error;
    if (!qs::decodeNavMesh(std::span<const unsigned char>(bytes, size), data, error)) return 0;
    // Declared before the query and the crowd, which keep pointers to the mesh: locals are
    // destroyed in reverse order, so the mesh is freed last.
    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh(qs::createDetourNavMesh(std::move(data), error),
                                                          dtFreeNavMesh);
    if (!mesh) return 0;
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query(dtAllocNavMeshQuery(),
                                                                     dtFreeNavMeshQuery);
    // 512 is the size of the node pool, which bounds how far one path search can spread whatever
    // the mesh looks like.
    if (dtStatusFailed(query->init(mesh.get(), 512))) return 0;

    // Points from the first tile's low corner, its middle and the last tile's high corner.
    const dtNavMesh* m = mesh.get();
    const dtMeshTile* first = nullptr;
    const dtMeshTile* last = nullptr;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        // getMaxTiles() counts slots, not loaded tiles; a slot without a tile has no header to
        // read bounds from.
        if (!tile || !tile->header) continue;
        if (!first) first = tile;
        last = tile;
    }
    if (!first) return 0;
    const float* lo = first->header->bmin;
    const float* mid = first->header->bmax;
    const float* hi = last->header->bmax;
    const float points[3][3] = {{lo[0], lo[1], lo[2]},
                                {(lo[0] + mid[0]) / 2, (lo[1] + mid[1]) / 2, (lo[2] + mid[2]) / 2},
                                {hi[0], hi[1], hi[2]}};
    dtQueryFilter filter;
    // The widest box the engine searches (NavWorld cuts its search box to it).
    const float ext[3] = {qs::kNavSearchReach, 4, qs::kNavSearchReach};
    // Reference 0 means no polygon was found in the box; the loops below test for it before they
    // use a point.
    dtPolyRef refs[3] = {};
    float near[3][3] = {};
    for (int k = 0; k < 3; ++k)
        query->findNearestPoly(points[k], ext, &filter, &refs[k], near[k]);
    // All nine ordered pairs, including a point to itself, which gives searches and moves of zero
    // length.
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            if (!refs[a] || !refs[b]) continue;
            dtPolyRef path[64];
            int count = 0;
            query->findPath(refs[a], refs[b], near[a], near[b], &filter, path, &count, 64);
            float straight[16 * 3];
            // findStraightPath needs at least one polygon, so it is skipped when findPath gave
            // none; the calls after it need only the start polygon.
            int corners = 0;
            if (count)
                query->findStraightPath(near[a], near[b], path, count, straight, nullptr, nullptr, &corners,
                                        16);
            float t = 0, normal[3];
            dtPolyRef hit[16];
            int hits = 0;
            query->raycast(refs[a], near[a], near[b], &filter, &t, normal, hit, &hits, 16);
            float moved[3];
            dtPolyRef visited[16];
            int nvisited = 0;
            query->moveAlongSurface(refs[a], near[a], near[b], &filter, moved, visited, &nvisited, 16);
            float h = 0;
            query->getPolyHeight(refs[a], near[a], &h);
        }
    }
    // A small crowd walking between the points.
    std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd(dtAllocCrowd(), dtFreeCrowd);
    if (!crowd->init(4, 1, mesh.get())) return 0;
    dtCrowdAgentParams params{};
    // The braces zero the fields not set here. The radius of 0.4 stays below the largest radius of
    // 1 given to init.
    params.radius = 0.4f, params.height = 1.8f, params.maxAcceleration = 8, params.maxSpeed = 3.5f;
    params.collisionQueryRange = 5, params.pathOptimizationRange = 12, params.separationWeight = 2;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                         DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    for (int k = 0; k < 2; ++k) {
        int idx = crowd->addAgent(near[k], &params);
        // addAgent returns -1 when it cannot place an agent, and a target needs a polygon, so both
        // are checked first.
        if (idx >= 0 && refs[2 - k]) crowd->requestMoveTarget(idx, refs[2 - k], near[2 - k]);
    }
    for (int step = 0; step < 5; ++step)
        crowd->update(0.1f, nullptr);
    return 0;
}
