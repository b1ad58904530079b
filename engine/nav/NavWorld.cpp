/*
 * Loads Detour navigation meshes for a runtime's scene and walks the registered agents over them
 * with a Detour crowd. A mesh, its query and its crowd are built and replaced together, because
 * the last two point into the first. Mesh data from a file or from memory is decoded and checked,
 * then goes through `buildMesh`, which puts the registered agents into the new crowd. An agent
 * stays in `agents_` even while it has no place in a crowd (`crowdIndex_` is -1), so a later mesh
 * can pick it up with its destination intact. Each `simulate` takes in what game code did to the
 * objects, steps the crowd, then writes positions, rotations and arrivals back.
 */
#include "nav/NavWorld.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Transform.h"
#include "nav/NavGeometry.h"
#include "nav/NavMeshAgent.h"
#include "nav/NavMeshModifier.h"
#include "platform/Folders.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// [SECTION] world   [SECTION] mesh   [SECTION] queries   [SECTION] agents   [SECTION] frame

namespace qs {

namespace {

// Nodes of the query's A* search: enough for paths across a 400 m map of small polygons.
constexpr int kQueryNodes = 4096;
// Size of a stack buffer in `findPath`. Detour cuts a longer path to fit and still reports
// success; the cut path then shows up as partial, because its last polygon is not the goal's.
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxCorners = 256;
// Without a stopping distance an agent counts as arrived this close to its destination.
constexpr float kArriveDistance = 0.05f;
// Below this horizontal speed the object keeps its rotation.
constexpr float kTurnSpeed = 0.05f;
// A transform moved by more than this since the crowd last wrote it was teleported by game code.
constexpr float kTeleportDistance = 0.01f;

// Registered worlds, oldest first. `of` depends on that order, and a world must take its entry out
// before it dies.
std::vector<std::pair<const Runtime*, NavWorld*>>& worlds() {
    static std::vector<std::pair<const Runtime*, NavWorld*>> list;
    return list;
}

// Relies on Vec3 keeping x, y and z as three floats in a row. The pointer is good only while `v`
// lives, so pass it straight into a call.
const float* fp(const Vec3& v) {
    return &v.x;
}

// Reads three floats, so `p` must point at a whole point, for example `&corners[i * 3]` for corner
// i.
Vec3 vec(const float* p) {
    return {p[0], p[1], p[2]};
}

/// A point Detour can search around: finite, and small enough that its squared distances stay finite.
bool searchable(Vec3 v) {
    // Two points within this limit are at most 2e6 apart on each axis, so a squared distance stays
    // near 1.2e13, far below the largest float. A NaN fails its comparison and is refused without
    // a test of its own.
    constexpr float kFar = 1e6f;
    return std::fabs(v.x) <= kFar && std::fabs(v.y) <= kFar && std::fabs(v.z) <= kFar;
}

} // namespace

// Detour's objects come from its own allocator, so they go back through its free functions and not
// through `delete`. The same holds for the two deleters below.
void NavWorld::MeshDeleter::operator()(dtNavMesh* m) const {
    dtFreeNavMesh(m);
}
void NavWorld::QueryDeleter::operator()(dtNavMeshQuery* q) const {
    dtFreeNavMeshQuery(q);
}
void NavWorld::CrowdDeleter::operator()(dtCrowd* c) const {
    dtFreeCrowd(c);
}

// [SECTION] world ------------------------------------------------------------------------------------------

NavWorld::NavWorld(Runtime& runtime) : runtime_(runtime) {
    if (of(runtime)) log::error("a runtime has two navigation worlds; agents join the newest");
    worlds().emplace_back(&runtime, this);
    runtime_.addSystem(this);
    // Agents enabled before this world existed are picked up here.
    for (GameObject* obj : runtime_.allObjects())
        for (const auto& comp : obj->components())
            if (auto* agent = componentAs<NavMeshAgent>(comp.get()); agent && agent->isActiveAndEnabled())
                addAgent(*agent);
}

// Agents leave while the crowd still exists, and each loses its `world_` pointer, so none is left
// pointing at a destroyed world. `removeAgent` shortens the list, which is what ends the loop.
NavWorld::~NavWorld() {
    runtime_.removeSystem(this);
    while (!agents_.empty())
        removeAgent(*agents_.back());
    clearMesh();
    auto& list = worlds();
    list.erase(std::remove_if(list.begin(), list.end(), [this](auto& e) { return e.second == this; }),
               list.end());
}

// Searches from the newest entry back, so with two worlds on one runtime the later one answers.
// Returns nullptr for a runtime without a world.
NavWorld* NavWorld::of(const Runtime& runtime) {
    auto& list = worlds();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->first == &runtime) return it->second;
    return nullptr;
}

// [SECTION] mesh -------------------------------------------------------------------------------------------

void NavWorld::sceneUnloading() {
    clearMesh();
}

// Starts a scene's navigation afresh: the old mesh goes, and `scenePathStem_` and `sceneGeometry_`
// are set up for later switches to other meshes. A missing file counts as an error only when the
// scene has agents.
void NavWorld::sceneBuilt(const std::string& scene, const std::vector<GameObject*>& objects) {
    clearMesh();
    sceneGeometry_ = {};
    missingReported_ = false;
    const std::string folder =
        sceneFolder_.empty() ? folders::applicationDataPath() + "/scenes" : sceneFolder_;
    const std::string path = folder + "/" + scene + ".navmesh";
    scenePathStem_ = folder + "/" + scene;
    const bool wantsMesh = !agents_.empty() || hasNavAgents(objects);
    if (!wantsMesh && !folders::fileExists(path)) {
        // A scene without agents and without a mesh (a menu) needs none.
        meshPath_ = path;
        // An agent that joins later finds no crowd, and `joinCrowd` then reports it, because
        // `missingReported_` is still false.
        return;
    }
    // Kept after loading: `switchToMesh` adds a placed part's geometry to it to work out the hash
    // that part's mesh must carry.
    sceneGeometry_ = gatherNavGeometry(objects);
    loadMesh(path, hashNavGeometry(sceneGeometry_, NavBakeSettings{}));
    missingReported_ = true; // loadMesh reported a failure already
}

bool NavWorld::usePlacedMesh(std::span<const unsigned char> bytes, const std::string& label,
                             GameObject& placed) {
    return switchToMesh(bytes, label, placed, "quiverstone-bake --placed");
}

// Decodes and compares hashes before it touches any member, so a refused mesh leaves the current
// one and its agents as they were. `bakeCommand` only serves the error text.
bool NavWorld::switchToMesh(std::span<const unsigned char> bytes, const std::string& label,
                            GameObject& placed, const std::string& bakeCommand) {
    const std::string keeps = mesh_ ? "agents keep walking on " + meshPath_ : "agents stay where they are";
    NavMeshData data;
    std::string error;
    if (!decodeNavMesh(bytes, data, error)) {
        log::error("navigation: " + label + ": " + error + "; " + keeps);
        return false;
    }
    // Works on a copy, so switching to one part and then to another compares each with the scene
    // plus that part alone, not with both added up.
    NavGeometry geometry = sceneGeometry_;
    appendNavGeometry(geometry, gatherNavGeometry(hierarchyOf(placed), true));
    if (data.geometryHash != hashNavGeometry(geometry, NavBakeSettings{})) {
        log::error("navigation: " + label +
                   " is stale (baked for other geometry than the scene and its placed content have now; bake "
                   "it again with " +
                   bakeCommand + "); " + keeps);
        return false;
    }
    const std::string previous = meshPath_;
    // Set before the build because `buildMesh` names the mesh by it in its messages, and put back
    // if the build fails.
    meshPath_ = label;
    if (!buildMesh(std::move(data))) {
        meshPath_ = previous;
        return false;
    }
    return true;
}

// Must come after `sceneBuilt`, which sets the path stem. On failure the mesh in use stays.
bool NavWorld::useOwnMesh(GameObject& part) {
    const auto* modifier = part.getComponent<NavMeshModifier>();
    // An object without a modifier gives an empty name, which `validMeshName` refuses just like a
    // bad one.
    const std::string name = modifier ? modifier->ownMesh : std::string();
    if (!NavMeshModifier::validMeshName(name)) {
        log::error("navigation: '" + part.name() + "' names no mesh of its own it may have ('" + name +
                   "'); agents keep walking on " + (mesh_ ? meshPath_ : std::string("no mesh")));
        return false;
    }
    // A stem ending in `Harbor` with the name `east` gives `Harbor.east.navmesh`. The name check
    // above rules out dots and slashes, so the file stays beside the scene's own.
    const std::string path = scenePathStem_ + "." + name + ".navmesh";
    const std::optional<std::vector<std::uint8_t>> bytes = folders::readFile(path);
    if (!bytes) {
        log::error("navigation: " + path +
                   " cannot be read (bake it with quiverstone-bake); agents keep "
                   "walking on " +
                   (mesh_ ? meshPath_ : std::string("no mesh")));
        return false;
    }
    return switchToMesh(*bytes, path, part, "quiverstone-bake");
}

// Unlike `switchToMesh`, this drops the current mesh first, so a failure leaves the world with
// none. A `geometryHash` of 0 skips the stale check.
bool NavWorld::loadMesh(const std::string& path, std::uint64_t geometryHash) {
    clearMesh();
    meshPath_ = path;
    NavMeshData data;
    std::string error;
    if (!readNavMeshFile(path, data, error)) {
        log::error("navigation: " + error + "; agents stay where they are");
        return false;
    }
    if (geometryHash != 0 && data.geometryHash != geometryHash) {
        log::error("navigation: " + path +
                   " is stale (baked from other geometry than the scene has now; bake it again with "
                   "quiverstone-bake); agents stay where they are");
        return false;
    }
    return buildMesh(std::move(data));
}

// Compares no geometry hash, so the caller answers for the mesh matching the scene. `meshPath_`
// keeps its earlier value.
bool NavWorld::setMesh(NavMeshData data) {
    clearMesh();
    std::string error;
    // Data made in memory gets the same checks as a file.
    if (!decodeNavMesh(encodeNavMesh(data), data, error)) {
        log::error("navigation: " + error + "; agents stay where they are");
        return false;
    }
    return buildMesh(std::move(data));
}

// Builds mesh, query and crowd in locals and replaces the members only once all three exist. An
// early return frees the locals and leaves the members alone.
bool NavWorld::buildMesh(NavMeshData data) {
    const std::string where = meshPath_.empty() ? std::string("the navigation mesh") : meshPath_;
    std::string error;
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(createDetourNavMesh(std::move(data), error));
    if (!mesh) {
        log::error("navigation: " + where + ": " + error + "; agents stay where they are");
        return false;
    }
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
    if (!query || !crowd || dtStatusFailed(query->init(mesh.get(), kQueryNodes)) ||
        !crowd->init(kMaxAgents, kMaxAgentRadius, mesh.get())) {
        log::error("navigation: out of memory for " + where + "; agents stay where they are");
        return false;
    }
    configureCrowd(*crowd);
    // Agents of a mesh this one replaces join the new crowd where they stand.
    for (NavMeshAgent* agent : agents_)
        agent->crowdIndex_ = -1;
    // The old crowd and query hold plain pointers to the old mesh, so they must go before the
    // assignment to `mesh_` frees it.
    crowd_.reset();
    query_.reset();
    mesh_ = std::move(mesh);
    query_ = std::move(query);
    crowd_ = std::move(crowd);
    // One slot per possible crowd index, emptied here because indices of the old crowd mean
    // nothing in the new one.
    crowdSlots_.assign(kMaxAgents, nullptr);
    // Walks a copy, so a change to `agents_` during a join cannot break the loop. An agent too far
    // from the new mesh stays registered but outside the crowd.
    for (NavMeshAgent* agent : std::vector<NavMeshAgent*>(agents_))
        joinCrowd(*agent);
    return true;
}

void NavWorld::configureCrowd(dtCrowd& crowd) {
    // Detour's demo "medium" avoidance: adaptive sampling, 5 divisions, 2 rings, depth 2.
    dtObstacleAvoidanceParams avoid;
    // Starts from the crowd's own values, so the fields not set below keep Detour's defaults. Set
    // 0 is the one `fillParams` selects through `obstacleAvoidanceType`.
    std::memcpy(&avoid, crowd.getObstacleAvoidanceParams(0), sizeof(avoid));
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd.setObstacleAvoidanceParams(0, &avoid);
}

// Agents lose only their crowd index. They stay in `agents_` with their destinations, so the next
// `buildMesh` sends them on their way again. The crowd and query go before the mesh they point
// into.
void NavWorld::clearMesh() {
    for (NavMeshAgent* agent : agents_)
        agent->crowdIndex_ = -1;
    crowdSlots_.clear();
    crowd_.reset();
    query_.reset();
    mesh_.reset();
}

// [SECTION] queries ----------------------------------------------------------------------------------------

bool NavWorld::nearestPoint(Vec3 point, Vec3& outPoint) const {
    std::uint64_t ref = 0;
    return nearestPoly(point, outPoint, ref);
}

// Snaps a point to the mesh within `searchExtents_` on each side. The outputs are written only on
// success.
bool NavWorld::nearestPoly(Vec3 point, Vec3& outPoint, std::uint64_t& outRef) const {
    if (!query_ || !searchable(point) || !searchable(searchExtents_)) return false;
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour reports success with a reference of 0 when the box holds no polygon, and `nearest`
    // then has no usable value, so both are tested.
    if (dtStatusFailed(query_->findNearestPoly(fp(point), fp(searchExtents_), &filter, &ref, nearest)) ||
        !ref)
        return false;
    outPoint = vec(nearest);
    outRef = ref;
    return true;
}

// Both ends are first snapped to the mesh, so the corners run between the snapped points. On false
// `outCorners` is empty and `outPartial` is not written.
bool NavWorld::findPath(Vec3 from, Vec3 to, std::vector<Vec3>& outCorners, bool* outPartial) const {
    outCorners.clear();
    Vec3 start, end;
    std::uint64_t startRef = 0, endRef = 0;
    if (!nearestPoly(from, start, startRef) || !nearestPoly(to, end, endRef)) return false;
    dtQueryFilter filter;
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    dtStatus status = query_->findPath(static_cast<dtPolyRef>(startRef), static_cast<dtPolyRef>(endRef),
                                       fp(start), fp(end), &filter, polys, &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) return false;
    Vec3 goal = end;
    // When the goal cannot be reached, Detour returns the path to the polygon nearest to it. With
    // the goal on polygon 40 and a path of 12, 15, 19, the last is not 40, so the path is partial
    // and its end moves to the closest point of 19.
    bool partial = polys[count - 1] != endRef;
    if (partial) {
        float p[3];
        query_->closestPointOnPoly(polys[count - 1], fp(end), p, nullptr);
        goal = vec(p);
    }
    float corners[kMaxCorners * 3];
    int ncorners = 0;
    // Turns the chain of polygons into the corner points of the shortest line through it, the
    // start point included.
    if (dtStatusFailed(query_->findStraightPath(fp(start), fp(goal), polys, count, corners, nullptr, nullptr,
                                                &ncorners, kMaxCorners)))
        return false;
    for (int i = 0; i < ncorners; ++i)
        outCorners.push_back(vec(&corners[i * 3]));
    if (outPartial) *outPartial = partial;
    return true;
}

// [SECTION] agents -----------------------------------------------------------------------------------------

void NavWorld::addAgent(NavMeshAgent& agent) {
    if (agent.world_ == this) return;
    // An agent belongs to one world at a time, since it has a single `world_` and a single crowd
    // index.
    if (agent.world_) agent.world_->removeAgent(agent);
    agent.world_ = this;
    agent.crowdIndex_ = -1;
    // Listed before it tries to join, so an agent that cannot join now gets another chance with
    // the next mesh.
    agents_.push_back(&agent);
    joinCrowd(agent);
}

void NavWorld::removeAgent(NavMeshAgent& agent) {
    if (agent.world_ != this) return;
    // Comes before the agent is forgotten, because the crowd slot is found through its index.
    leaveCrowd(agent);
    agents_.erase(std::remove(agents_.begin(), agents_.end(), &agent), agents_.end());
    agent.world_ = nullptr;
}

// Gives a registered agent a place in the crowd. It does nothing for one already in, and each
// failure leaves the index at -1, which the other methods read as not walking.
void NavWorld::joinCrowd(NavMeshAgent& agent) {
    if (agent.crowdIndex_ >= 0) return;
    if (!crowd_) {
        // Reported once until `sceneBuilt` clears the flag, so a scene with fifty agents and no
        // mesh logs one error and not fifty.
        if (!missingReported_) {
            log::error("navigation: scene '" + runtime_.activeSceneName() +
                       "' has no navigation mesh loaded; agents stay where they are");
            missingReported_ = true;
        }
        return;
    }
    Vec3 at;
    std::uint64_t ref = 0;
    const Vec3 position = agent.transform().position();
    if (!nearestPoly(position, at, ref)) {
        log::warning("navigation: " + agent.gameObject().name() +
                     " stands off the navigation mesh (nothing within the search box); it stays where it is");
        return;
    }
    dtCrowdAgentParams params{};
    fillParams(agent, &params);
    // Returns -1 when every one of the `kMaxAgents` places is taken.
    int index = crowd_->addAgent(fp(at), &params);
    if (index < 0) {
        if (!fullWarned_)
            log::warning("navigation: more than " + std::to_string(kMaxAgents) +
                         " agents; the others stay where they are");
        fullWarned_ = true;
        return;
    }
    agent.crowdIndex_ = index;
    crowdSlots_[static_cast<std::size_t>(index)] = &agent;
    // Snaps the object itself onto the mesh and records the spot, so the next `simulate` does not
    // take the snap for a teleport.
    placeAgent(agent, at, ref);
    // A destination set before the agent had a place in this crowd takes effect here.
    applyTarget(agent);
}

void NavWorld::leaveCrowd(NavMeshAgent& agent) {
    if (agent.crowdIndex_ < 0) return;
    if (crowd_) {
        crowd_->removeAgent(agent.crowdIndex_);
        crowdSlots_[static_cast<std::size_t>(agent.crowdIndex_)] = nullptr;
    }
    agent.crowdIndex_ = -1;
}

void NavWorld::fillParams(const NavMeshAgent& agent, dtCrowdAgentParams* params) const {
    // The upper limit is the radius the crowd was set up with in `buildMesh`. Detour sizes its
    // search box and neighbour grid from it, so a larger agent would not fit them.
    const float radius = std::clamp(agent.radius, 0.01f, kMaxAgentRadius);
    params->radius = radius;
    params->height = std::max(agent.height, 0.01f);
    params->maxAcceleration = std::max(agent.acceleration, 0.0f);
    params->maxSpeed = std::max(agent.speed, 0.0f);
    // Ranges grow with the agent: a radius of 0.5 looks 6 units around for neighbours and walls
    // and 15 units ahead for shortcuts in its path.
    params->collisionQueryRange = radius * 12;
    params->pathOptimizationRange = radius * 30;
    params->updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                          DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    params->obstacleAvoidanceType = 0;
    params->separationWeight = 2;
    params->queryFilterType = 0;
    params->userData = nullptr;
}

// The agent must already have a crowd index, and `ref` must be the polygon `point` lies on.
void NavWorld::placeAgent(NavMeshAgent& agent, Vec3 point, std::uint64_t ref) {
    // What dtCrowd::addAgent does to a new agent, for one that is already in the crowd.
    dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowdIndex_);
    ag->corridor.reset(static_cast<dtPolyRef>(ref), fp(point));
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0;
    ag->targetReplanTime = 0;
    ag->nneis = 0;
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->vel, 0, 0, 0);
    dtVcopy(ag->npos, fp(point));
    ag->desiredSpeed = 0;
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    // This drops the crowd's target but not the agent's own destination, so callers follow up with
    // `applyTarget` to request it again.
    ag->targetState = DT_CROWDAGENT_TARGET_NONE;
    agent.transform().setPosition(point);
    // `written_` must match the transform after each move made here, since `simulate` takes a
    // difference between them for a move by game code.
    agent.written_ = point;
}

bool NavWorld::requestMove(NavMeshAgent& agent, Vec3 point) {
    Vec3 at;
    std::uint64_t ref = 0;
    if (!nearestPoly(point, at, ref)) {
        log::warning("navigation: " + agent.gameObject().name() + " cannot walk to (" +
                     std::to_string(point.x) + ", " + std::to_string(point.y) + ", " +
                     std::to_string(point.z) + "): no point of the navigation mesh within the search box");
        return false;
    }
    // Stores the snapped point, not the one asked for. An agent outside the crowd keeps it too and
    // gets true; the walk then starts when it joins.
    agent.destination_ = at;
    agent.hasDestination_ = true;
    agent.arrived_ = false;
    applyTarget(agent);
    return true;
}

bool NavWorld::warpAgent(NavMeshAgent& agent, Vec3 point) {
    Vec3 at;
    std::uint64_t ref = 0;
    if (!nearestPoly(point, at, ref)) {
        log::warning("navigation: " + agent.gameObject().name() +
                     " cannot warp: no point of the navigation mesh within the search box");
        return false;
    }
    if (agent.crowdIndex_ < 0) {
        // `joinCrowd` reads the position from the transform, so the object has to move first. It
        // stays moved even if the crowd has no room.
        agent.transform().setPosition(at);
        joinCrowd(agent);
        return agent.crowdIndex_ >= 0;
    }
    placeAgent(agent, at, ref);
    applyTarget(agent);
    return true;
}

// Brings the crowd's target in line with the agent's `stopped_`, `hasDestination_` and `arrived_`.
// Call it after changing one of them.
void NavWorld::applyTarget(NavMeshAgent& agent) {
    if (agent.crowdIndex_ < 0 || !crowd_) return;
    const int i = agent.crowdIndex_;
    if (agent.stopped_ || !agent.hasDestination_ || agent.arrived_) {
        const float zero[3] = {0, 0, 0};
        if (agent.stopped_)
            crowd_->requestMoveVelocity(i, zero); // brakes at the agent's acceleration
        else
            crowd_->resetMoveTarget(i);
        return;
    }
    Vec3 at;
    std::uint64_t ref = 0;
    // The polygon is looked up anew each time, because a reference belongs to one mesh and the
    // mesh may have been replaced since `requestMove`.
    if (!nearestPoly(agent.destination_, at, ref)) {
        crowd_->resetMoveTarget(i);
        return;
    }
    crowd_->requestMoveTarget(i, static_cast<dtPolyRef>(ref), fp(at));
}

const dtCrowdAgent* NavWorld::crowdAgent(const NavMeshAgent& agent) const {
    if (agent.crowdIndex_ < 0 || !crowd_) return nullptr;
    return crowd_->getAgent(agent.crowdIndex_);
}

// True between a request and its answer: the crowd spreads path searches over several updates, so
// a path need not be ready right after `requestMove`.
bool NavWorld::agentPathPending(const NavMeshAgent& agent) const {
    const dtCrowdAgent* ag = crowdAgent(agent);
    if (!ag || agent.stopped_) return false;
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavWorld::agentHasPath(const NavMeshAgent& agent) const {
    const dtCrowdAgent* ag = crowdAgent(agent);
    if (!ag || !agent.hasDestination_ || agent.arrived_) return false;
    // Stopping replaces the crowd's target with a zero velocity, so its state no longer tells of
    // the path.
    if (agent.stopped_) return true; // the path waits for `resume`
    return ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0;
}

bool NavWorld::agentPathPartial(const NavMeshAgent& agent) const {
    const dtCrowdAgent* ag = crowdAgent(agent);
    return ag && agentHasPath(agent) && !agent.stopped_ && ag->partial;
}

Vec3 NavWorld::agentVelocity(const NavMeshAgent& agent) const {
    const dtCrowdAgent* ag = crowdAgent(agent);
    return ag ? vec(ag->vel) : Vec3{};
}

// Measured along the path once there is one. Until then, and when stopped or arrived, it is the
// straight line to the destination; without a destination or a crowd place it is 0.
float NavWorld::remainingDistance(const NavMeshAgent& agent) const {
    const dtCrowdAgent* ag = crowdAgent(agent);
    if (!ag || !agent.hasDestination_) return 0;
    const Vec3 position = vec(ag->npos);
    if (agent.arrived_ || agent.stopped_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return (agent.destination_ - position).length();
    // The crowd keeps the next few corners; the whole path is needed when its end is beyond them.
    if (ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        return cornerDistance(position, ag->cornerVerts, ag->ncorners);
    float corners[kMaxCorners * 3];
    int ncorners = 0;
    const float* end = ag->corridor.getTarget();
    // Runs the corridor's polygons through the query again to get the corners up to its end, which
    // the crowd's short list does not reach.
    if (dtStatusFailed(query_->findStraightPath(ag->npos, end, ag->corridor.getPath(),
                                                ag->corridor.getPathCount(), corners, nullptr, nullptr,
                                                &ncorners, kMaxCorners)))
        return (agent.destination_ - position).length();
    return cornerDistance(position, corners, ncorners);
}

// Sums the legs from corner to corner: from (0, 0, 0) by (3, 0, 0) to (3, 0, 4) gives 3 + 4 = 7,
// where the straight line is 5. With no corners it is 0.
float NavWorld::cornerDistance(Vec3 from, const float* corners, int count) {
    float total = 0;
    Vec3 at = from;
    for (int i = 0; i < count; ++i) {
        Vec3 next = vec(&corners[i * 3]);
        total += (next - at).length();
        at = next;
    }
    return total;
}

// [SECTION] frame ------------------------------------------------------------------------------------------

void NavWorld::simulate(float dt) {
    if (!crowd_ || dt <= 0 || agents_.empty()) return;
    dtCrowdAgentParams params{};
    for (NavMeshAgent* agent : agents_) {
        if (agent->crowdIndex_ < 0) continue;
        dtCrowdAgent* ag = crowd_->getEditableAgent(agent->crowdIndex_);
        // Game code moved the object: the agent goes where it was put.
        const Vec3 position = agent->transform().position();
        // Compares squares to spare the root: the limit of 0.01 becomes 0.0001. Smaller
        // differences are ignored.
        if ((position - agent->written_).sqrLength() > kTeleportDistance * kTeleportDistance) {
            warpAgent(*agent, position);
            if (agent->crowdIndex_ < 0) continue;
            ag = crowd_->getEditableAgent(agent->crowdIndex_);
        }
        // Filled anew each step, so a speed, radius or acceleration changed by game code counts
        // from the next `simulate`.
        fillParams(*agent, &params);
        // Brake so as to stop at the stopping distance: never faster than the speed from which the
        // acceleration stops the agent in the distance left.
        if (agent->hasDestination_ && !agent->arrived_ && !agent->stopped_ && ag->ncorners > 0 &&
            (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
            float left =
                cornerDistance(vec(ag->npos), ag->cornerVerts, ag->ncorners) - agent->stoppingDistance;
            // From v² = 2·a·d: with acceleration 8, corners 1.5 away and a stopping distance of
            // 0.5, 1 is left and the speed is held to sqrt(2·8·1) = 4. Past the stopping distance
            // `left` is negative and counts as 0.
            float brake = std::sqrt(2 * params.maxAcceleration * std::max(left, 0.0f));
            // The floor of 0.05 keeps the agent creeping over the last stretch, where the formula
            // alone would bring it near zero before it arrives. An agent whose own speed is lower
            // keeps that.
            params.maxSpeed = std::min(params.maxSpeed, std::max(brake, 0.05f));
        }
        std::memcpy(&ag->params, &params, sizeof(params));
    }
    crowd_->update(dt, nullptr);
    for (NavMeshAgent* agent : std::vector<NavMeshAgent*>(agents_)) {
        const dtCrowdAgent* ag = crowdAgent(*agent);
        // Skips agents the crowd does not hold as walking on the mesh, so their objects are left
        // where they are.
        if (!ag || ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
        const Vec3 position = vec(ag->npos);
        Transform& t = agent->transform();
        if (position != agent->written_) {
            t.setPosition(position);
            agent->written_ = position;
        }
        const Vec3 v = vec(ag->vel);
        if (std::sqrt(v.x * v.x + v.z * v.z) > kTurnSpeed) {
            // The vertical part of the velocity is dropped, so the object stays upright on slopes.
            // The turn is held to `angularSpeed * dt`: 120 per second at a step of 0.02 allows
            // 2.4.
            Quat want = Quat::lookRotation({v.x, 0, v.z});
            t.setRotation(rotateTowards(t.rotation(), want, agent->angularSpeed * dt));
        }
        // Arrival: within the stopping distance along the path.
        if (agent->hasDestination_ && !agent->arrived_ && !agent->stopped_ &&
            ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
            (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
            // Counts only when the last known corner is the path's end; otherwise this would be
            // the distance to a bend on the way.
            float left = cornerDistance(position, ag->cornerVerts, ag->ncorners);
            // With a stopping distance of 0 the limit is 0.05, since an agent seldom lands exactly
            // on its goal.
            if (left <= std::max(agent->stoppingDistance, kArriveDistance)) {
                // Set before `applyTarget`, which reads it to drop the crowd's target. It holds
                // until `requestMove` clears it, so being pushed away afterwards does not start
                // the walk again.
                agent->arrived_ = true;
                applyTarget(*agent);
            }
        }
    }
}

} // namespace qs
