// Our navigation layer against the same work done directly on Detour, in the same run: a crowd of agents
// walking to random destinations, loading a baked 400 × 400 m mesh, and path queries. Crowd and load
// benchmarks alternate batches of ours and raw Detour and report both costs and their ratio as counters.

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "core/Transform.h"
#include "nav/NavGeometry.h"
#include "nav/NavMeshAgent.h"
#include "nav/NavMeshBake.h"
#include "nav/NavMeshFile.h"
#include "nav/NavWorld.h"
#include "physics/Collider.h"

#include "support/OursAgainstRaw.h"

#include <benchmark/benchmark.h>
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

// The ground is centred on the origin, so x and z run from -200 to 200. Box centres keep 10 m from
// that edge and the random mesh points 2 m.
constexpr float kHalfMap = 200; // a 400 × 400 m map
constexpr float kDt = 1.0f / 60.0f;

using qs::bench::oursAgainstRaw;

/// The map: flat ground with 50 boxes (crates and huts) on it, baked once per run.
struct Map {
    qs::NavMeshData data;
    std::string path;
    qs::NavGeometry geometry;

    // The static local is built at the first call, so the bake is paid once by whichever benchmark
    // asks first, outside its measured part, and later ones share the same mesh and file.
    static Map& get() {
        static Map map;
        return map;
    }

private:
    // The objects live in a runtime local to this constructor and go with it. What stays is what
    // was made from them: the gathered geometry, the baked data and the file that both sides load.
    Map() {
        qs::log::setQuiet(true);
        qs::Runtime rt;
        std::vector<qs::GameObject*> objects;
        // `at` is the centre of the box, not its foot.
        auto box = [&](qs::Vec3 at, qs::Vec3 size) {
            qs::GameObject* obj = rt.createObject("box");
            obj->transform().setPosition(at);
            obj->addComponent<qs::BoxCollider>()->setSize(size);
            objects.push_back(obj);
        };
        // One metre thick and centred at -0.5, so the walkable top lies at y = 0.
        box({0, -0.5f, 0}, {2 * kHalfMap, 1, 2 * kHalfMap});
        // A fixed seed repeats the same layout from run to run, which keeps results comparable.
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> across(-kHalfMap + 10, kHalfMap - 10), side(2, 12), high(1, 4);
        for (int i = 0; i < 50; ++i) {
            float h = high(rng);
            // Centred at half its height, so that it stands on the ground: a box 3 m high is
            // centred at 1.5 and spans 0 to 3.
            box({across(rng), h / 2, across(rng)}, {side(rng), h, side(rng)});
        }
        geometry = qs::gatherNavGeometry(objects);
        std::string error;
        if (!qs::bakeNavMesh(geometry, qs::NavBakeSettings{}, data, error))
            std::fprintf(stderr, "bake: %s\n", error.c_str());
        path = (std::filesystem::temp_directory_path() / "qs-bench-map.navmesh").string();
        qs::writeNavMeshFile(path, data, error);
    }
};

/// A Detour mesh loaded the way a program using Detour directly would: tiles handed over unchecked.
dtNavMesh* rawLoad(const std::string& path) {
    // Null for a file that cannot be opened or is read short. Otherwise the caller owns the mesh
    // and releases it with dtFreeNavMesh.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::fseek(f, 0, SEEK_END);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got != bytes.size()) return nullptr;
    // Values are copied out with memcpy because a byte buffer may not be read through a pointer to
    // another type, and tile sizes need not leave the next offset aligned. They are taken in the
    // machine's own byte order.
    auto u32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    auto f32 = [&](std::size_t at) {
        float v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    dtNavMeshParams params{};
    params.orig[0] = f32(24), params.orig[1] = f32(28), params.orig[2] = f32(32);
    params.tileWidth = f32(36), params.tileHeight = f32(40);
    params.maxTiles = static_cast<int>(u32(44)), params.maxPolys = static_cast<int>(u32(48));
    dtNavMesh* mesh = dtAllocNavMesh();
    mesh->init(&params);
    // The tiles start at byte 56, each a four-byte size followed by that many bytes. A first tile
    // of 1000 bytes has its data at 60, and the next size is at 1060.
    std::size_t at = 56;
    for (std::uint32_t i = 0, n = u32(12); i < n; ++i) {
        const std::uint32_t size = u32(at);
        // Each tile gets its own dtAlloc block because DT_TILE_FREE_DATA hands it to the mesh,
        // which releases it with Detour's own free. Pointers into `bytes` would dangle once this
        // function returns.
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(size), DT_ALLOC_PERM));
        std::memcpy(data, &bytes[at + 4], size);
        mesh->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr);
        at += 4 + size;
    }
    return mesh;
}

void BM_MeshLoad(benchmark::State& state) {
    Map& map = Map::get();
    qs::Runtime rt;
    qs::NavWorld nav(rt);
    // A trial load before anything is timed, so that a bad file ends the benchmark with a message
    // instead of timing failed loads.
    if (!nav.loadMesh(map.path, map.data.geometryHash)) return state.SkipWithError("the map does not load");
    oursAgainstRaw(
        state, 1,
        [&] {
            // Loaded and dropped, as the raw side does, so that neither reuses the other's memory.
            benchmark::DoNotOptimize(nav.loadMesh(map.path, map.data.geometryHash));
            nav.clearMesh();
        },
        [&] {
            // The file read whole, its tiles handed to Detour unchecked, then the query and crowd ours makes.
            dtNavMesh* mesh = rawLoad(map.path);
            dtNavMeshQuery* query = dtAllocNavMeshQuery();
            query->init(mesh, 4096);
            dtCrowd* crowd = dtAllocCrowd();
            crowd->init(qs::NavWorld::kMaxAgents, qs::NavWorld::kMaxAgentRadius, mesh);
            benchmark::DoNotOptimize(crowd);
            // Freed in the reverse order of creation, since the crowd and the query both hold
            // pointers to the mesh.
            dtFreeCrowd(crowd);
            dtFreeNavMeshQuery(query);
            dtFreeNavMesh(mesh);
        },
        "load");
    state.counters["tiles"] = static_cast<double>(map.data.tiles.size());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(map.path));
}
// With manual time the benchmark reports the durations handed to it, not the whole loop, which
// here runs both sides.
BENCHMARK(BM_MeshLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The stale check at a scene load: the static geometry of the map's objects gathered and hashed.
void BM_GeometryHash(benchmark::State& state) {
    qs::log::setQuiet(true);
    qs::Runtime rt;
    std::vector<qs::GameObject*> objects;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> across(-kHalfMap, kHalfMap);
    for (int i = 0; i < state.range(0); ++i) {
        qs::GameObject* obj = rt.createObject("box");
        obj->transform().setPosition({across(rng), 1, across(rng)});
        obj->addComponent<qs::BoxCollider>();
        objects.push_back(obj);
    }
    // The objects do not move between iterations, so each one gathers and hashes the same input;
    // nothing is baked or loaded.
    for (auto _ : state)
        benchmark::DoNotOptimize(qs::hashNavGeometry(qs::gatherNavGeometry(objects), qs::NavBakeSettings{}));
    state.counters["colliders"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_GeometryHash)->Arg(2000)->Unit(benchmark::kMillisecond);

/// Random points of the map's mesh, the same for every benchmark.
std::vector<qs::Vec3> meshPoints(qs::NavWorld& nav, int count, unsigned seed) {
    // Needs a mesh loaded into `nav`. A draw with no mesh point near it is dropped and drawn
    // again, so exactly `count` points come back, and the same seed on the same mesh gives the
    // same list.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> across(-kHalfMap + 2, kHalfMap - 2);
    std::vector<qs::Vec3> out;
    while (static_cast<int>(out.size()) < count) {
        qs::Vec3 p;
        if (nav.nearestPoint({across(rng), 0, across(rng)}, p)) out.push_back(p);
    }
    return out;
}

void BM_PathQuery(benchmark::State& state) {
    Map& map = Map::get();
    qs::Runtime rt;
    qs::NavWorld nav(rt);
    nav.loadMesh(map.path, 0);
    const std::vector<qs::Vec3> points = meshPoints(nav, 512, 11);
    // A query of its own, but on the mesh that `nav` holds, so both sides search identical data.
    // It has to be freed while `nav` still has that mesh.
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(nav.detourMesh(), 4096);
    dtQueryFilter filter;
    // Half extents of the search box: 2 m to each side and 4 m up and down from the point.
    const float ext[3] = {2, 4, 2};
    std::vector<qs::Vec3> corners;
    // One counter for each side, so that both go through the same sequence of point pairs although
    // their batches alternate.
    std::size_t i = 0, j = 0;
    constexpr int kBatch = 64;
    oursAgainstRaw(
        state, kBatch,
        [&] {
            // Query 1 goes from point 1 to point 10, query 100 from point 100 to 703 % 512 = 191.
            // Start and goal never share an index: they differ by 6i + 3, which is odd and so no
            // multiple of 512.
            for (int k = 0; k < kBatch; ++k, ++i)
                nav.findPath(points[i % points.size()], points[(i * 7 + 3) % points.size()], corners);
        },
        [&] {
            for (int k = 0; k < kBatch; ++k, ++j) {
                const qs::Vec3 a = points[j % points.size()], b = points[(j * 7 + 3) % points.size()];
                dtPolyRef ra = 0, rb = 0, path[1024];
                float pa[3], pb[3], straight[256 * 3];
                int count = 0, ncorners = 0;
                // Passing &a.x as a float array relies on x, y and z lying next to each other in
                // Vec3.
                query->findNearestPoly(&a.x, ext, &filter, &ra, pa);
                query->findNearestPoly(&b.x, ext, &filter, &rb, pb);
                query->findPath(ra, rb, pa, pb, &filter, path, &count, 1024);
                // A path that stops short of the goal's polygon is partial. The end point is then
                // moved onto the last polygon reached, so that the straight path ends inside the
                // corridor it is given.
                if (count && path[count - 1] != rb)
                    query->closestPointOnPoly(path[count - 1], pb, pb, nullptr);
                query->findStraightPath(pa, pb, path, count, straight, nullptr, nullptr, &ncorners, 256);
                benchmark::DoNotOptimize(ncorners);
            }
        },
        "query");
    state.counters["queries_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
    dtFreeNavMeshQuery(query);
}
BENCHMARK(BM_PathQuery)->UseManualTime();

/// N agents walking to random destinations; each gets the next one when it arrives. Our world (agents on
/// objects, transforms written) and a raw dtCrowd with the same agents, parameters and destinations.
void BM_Crowd(benchmark::State& state) {
    Map& map = Map::get();
    qs::registerNavTypes();
    const int n = static_cast<int>(state.range(0));
    qs::Runtime rt;
    qs::NavWorld nav(rt);
    nav.loadMesh(map.path, 0);
    // Starts and goals use different seeds; with one seed, agent i's first goal would be its own
    // starting point.
    const std::vector<qs::Vec3> starts = meshPoints(nav, n, 17);
    const std::vector<qs::Vec3> goals = meshPoints(nav, 1024, 19);

    std::vector<qs::NavMeshAgent*> agents;
    for (int i = 0; i < n; ++i) {
        qs::GameObject* obj = rt.createObject("agent");
        obj->transform().setPosition(starts[static_cast<std::size_t>(i)]);
        auto* a = obj->addComponent<qs::NavMeshAgent>();
        a->radius = 0.4f;
        agents.push_back(a);
    }
    // Each side keeps its own place in the goal list, because an agent and its raw twin need not
    // arrive in the same frame.
    std::vector<std::size_t> nextOurs(static_cast<std::size_t>(n)), nextRaw(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Agent i begins with goal i and moves on by n at each arrival: with 100 agents, agent 3
        // takes goals 3, 103, 203 and so on, wrapping at 1024.
        nextOurs[static_cast<std::size_t>(i)] = nextRaw[static_cast<std::size_t>(i)] =
            static_cast<std::size_t>(i);
        agents[static_cast<std::size_t>(i)]->setDestination(
            goals[static_cast<std::size_t>(i) % goals.size()]);
    }

    // The raw crowd: the same mesh data loaded again, the same parameters as our agents get.
    dtNavMesh* mesh = rawLoad(map.path);
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(mesh, 4096);
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(qs::NavWorld::kMaxAgents, qs::NavWorld::kMaxAgentRadius, mesh);
    dtObstacleAvoidanceParams avoid;
    // Slot 0 is copied, changed in a few fields and set back, so the rest keep Detour's defaults.
    // The agents use this slot because their zeroed parameters leave obstacleAvoidanceType at 0.
    std::memcpy(&avoid, crowd->getObstacleAvoidanceParams(0), sizeof avoid);
    avoid.velBias = 0.5f, avoid.adaptiveDivs = 5, avoid.adaptiveRings = 2, avoid.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    dtCrowdAgentParams params{};
    params.radius = 0.4f, params.height = 2, params.maxAcceleration = 8, params.maxSpeed = 3.5f;
    // With a radius of 0.4 these come to 4.8 m and 12 m.
    params.collisionQueryRange = params.radius * 12, params.pathOptimizationRange = params.radius * 30;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                         DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    params.separationWeight = 2;
    const float ext[3] = {2, 4, 2};
    dtQueryFilter filter;
    // A move request takes a polygon and a point on it, so the destination is first looked up on
    // the mesh.
    auto target = [&](int idx, qs::Vec3 p) {
        dtPolyRef ref = 0;
        float at[3];
        query->findNearestPoly(&p.x, ext, &filter, &ref, at);
        crowd->requestMoveTarget(idx, ref, at);
    };
    std::vector<qs::Vec3> rawGoal(static_cast<std::size_t>(n)), written(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The returned index is not kept: a new crowd fills its slots in order, so agent i sits in
        // slot i, and the calls below rely on that.
        crowd->addAgent(&starts[static_cast<std::size_t>(i)].x, &params);
        rawGoal[static_cast<std::size_t>(i)] = goals[static_cast<std::size_t>(i) % goals.size()];
        target(i, rawGoal[static_cast<std::size_t>(i)]);
    }

    // Ten frames to a batch, a sixth of a second of walking.
    constexpr int kFrames = 10;
    oursAgainstRaw(
        state, kFrames,
        [&] {
            for (int f = 0; f < kFrames; ++f) {
                nav.simulate(kDt);
                for (std::size_t i = 0; i < agents.size(); ++i) {
                    qs::NavMeshAgent* a = agents[i];
                    // Both tests are needed: an agent whose path is still being worked out has
                    // none yet either, and would otherwise be sent on to another goal before it
                    // set off.
                    if (!a->pathPending() && !a->hasPath())
                        a->setDestination(goals[(nextOurs[i] += n) % goals.size()]);
                }
            }
        },
        [&] {
            for (int f = 0; f < kFrames; ++f) {
                crowd->update(kDt, nullptr);
                for (int i = 0; i < n; ++i) {
                    const dtCrowdAgent* ag = crowd->getAgent(i);
                    const std::size_t k = static_cast<std::size_t>(i);
                    // Copying each position out stands in for the transform writes on our side.
                    written[k] = {ag->npos[0], ag->npos[1], ag->npos[2]};
                    // Arrival is judged on the ground plane alone, within 5 cm of the goal, so a
                    // difference in height does not count.
                    if (dtVdist2D(ag->npos, &rawGoal[k].x) < 0.05f) {
                        rawGoal[k] = goals[(nextRaw[k] += n) % goals.size()];
                        target(i, rawGoal[k]);
                    }
                }
            }
        },
        "frame");
    state.counters["agents"] = n;
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}
BENCHMARK(BM_Crowd)->Arg(10)->Arg(100)->Arg(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
