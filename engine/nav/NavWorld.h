#pragma once
// The navigation world of one runtime: the baked navigation mesh of the scene that is loaded and one Detour
// crowd that steps every running NavMeshAgent. It is a system of the runtime: it loads
// `<scene folder>/<Scene>.navmesh` when a scene has been built (checking it against the scene's geometry),
// drops it when the scene goes, and in the physics phase of each frame steps the crowd and writes each
// agent's position and rotation to its object.
//
// A missing, stale or damaged mesh file is reported in one error line; agents then stay where they are.

#include "core/Runtime.h"
#include "nav/NavGeometry.h"
#include "nav/NavMeshFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
struct dtCrowdAgent;
struct dtCrowdAgentParams;

namespace qs {

class NavMeshAgent;

class NavWorld final : public System {
public:
    /// Makes the world of `runtime` and adds it to the runtime's systems; agents already running join it.
    /// It must go before its runtime does.
    explicit NavWorld(Runtime& runtime);
    ~NavWorld() override;
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    /// The world of a runtime, or nullptr.
    static NavWorld* of(const Runtime& runtime);
    Runtime& runtime() const { return runtime_; }

    /// Where scene meshes are looked for; empty (the default) means `<application data folder>/scenes`.
    void setSceneFolder(std::string folder) { sceneFolder_ = std::move(folder); }
    /// Half the size of the box searched around a point for the nearest point of the mesh (destinations,
    /// warps, agents joining the crowd). 2 × 4 × 2 m by default; across (x and z) at most `kNavSearchReach`,
    /// the reach the mesh reader bounds a search's work for (larger sizes are cut to it).
    Vec3 searchExtents() const { return searchExtents_; }
    void setSearchExtents(Vec3 halfSize) {
        searchExtents_ = {std::min(halfSize.x, kNavSearchReach), halfSize.y,
                          std::min(halfSize.z, kNavSearchReach)};
    }

    /// Loads a mesh file for the scene whose static geometry hashes to `geometryHash` (0: any). Replaces the
    /// current mesh; on failure logs one error line and leaves the world without a mesh.
    bool loadMesh(const std::string& path, std::uint64_t geometryHash);
    /// Takes a mesh read already (tests, tools).
    bool setMesh(NavMeshData data);
    /// Content placed into the scene that brings its own mesh (baked with `quiverstone-bake --placed` for the
    /// scene's geometry together with the content's): switches to the mesh of `bytes` (a mesh file's, `label`
    /// names it) if it was baked from exactly what the scene and `placed` (the content's root and everything
    /// below it) hold now. Otherwise logs one line and keeps the current mesh (the scene's). Agents move over
    /// to the new mesh where they stand.
    bool usePlacedMesh(std::span<const unsigned char> bytes, const std::string& label, GameObject& placed);
    /// A part of the scene with a mesh of its own (`NavMeshModifier::ownMesh`, baked by quiverstone-bake with
    /// the scene's): switches to `<scene folder>/<Scene>.<ownMesh>.navmesh` as `usePlacedMesh` does, checked
    /// against the scene's geometry followed by the part's. On any failure one line and the current mesh
    /// stays.
    bool useOwnMesh(GameObject& part);
    /// Drops the mesh; agents stay where they are.
    void clearMesh();
    bool hasMesh() const { return mesh_ != nullptr; }
    /// The path of the last mesh loaded or refused.
    const std::string& meshPath() const { return meshPath_; }

    /// The nearest point of the mesh to `point` within the search box; false if there is none.
    bool nearestPoint(Vec3 point, Vec3& outPoint) const;
    /// The corners of the straight path from `from` to `to` (both snapped to the mesh within the search box);
    /// false when either end is off the mesh. A path that cannot reach `to` ends at the nearest reachable
    /// point, with `outPartial` set.
    bool findPath(Vec3 from, Vec3 to, std::vector<Vec3>& outCorners, bool* outPartial = nullptr) const;

    /// The maximum number of agents stepped at once (more are logged and stay where they are).
    static constexpr int kMaxAgents = 512;
    /// The largest agent radius the crowd plans for; larger radii are cut to it.
    static constexpr float kMaxAgentRadius = 2.0f;
    // The crowd searches a box of twice this radius around its agents.
    static_assert(2 * kMaxAgentRadius <= kNavSearchReach);
    std::size_t agentCount() const { return agents_.size(); }

    void simulate(float dt) override;
    void sceneUnloading() override;
    void sceneBuilt(const std::string& scene, const std::vector<GameObject*>& objects) override;

    /// Detour's crowd, for measurements and tools; game code uses the agents.
    dtCrowd* crowd() const { return crowd_.get(); }
    dtNavMesh* detourMesh() const { return mesh_.get(); }

private:
    friend class NavMeshAgent;
    struct MeshDeleter {
        void operator()(dtNavMesh* m) const;
    };
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const;
    };
    struct CrowdDeleter {
        void operator()(dtCrowd* c) const;
    };

    // agents
    void addAgent(NavMeshAgent& agent);
    void removeAgent(NavMeshAgent& agent);
    void joinCrowd(NavMeshAgent& agent);
    void leaveCrowd(NavMeshAgent& agent);
    bool requestMove(NavMeshAgent& agent, Vec3 point);
    bool warpAgent(NavMeshAgent& agent, Vec3 point);
    /// Hands the agent's wish (destination, stopped, none) to the crowd.
    void applyTarget(NavMeshAgent& agent);
    const dtCrowdAgent* crowdAgent(const NavMeshAgent& agent) const;
    void fillParams(const NavMeshAgent& agent, dtCrowdAgentParams* params) const;
    /// Puts an agent of the crowd at a point of the mesh, standing still.
    void placeAgent(NavMeshAgent& agent, Vec3 point, std::uint64_t ref);
    bool nearestPoly(Vec3 point, Vec3& outPoint, std::uint64_t& outRef) const;
    float remainingDistance(const NavMeshAgent& agent) const;
    static float cornerDistance(Vec3 from, const float* corners, int count);
    static void configureCrowd(dtCrowd& crowd);
    bool agentHasPath(const NavMeshAgent& agent) const;
    bool agentPathPending(const NavMeshAgent& agent) const;
    bool agentPathPartial(const NavMeshAgent& agent) const;
    Vec3 agentVelocity(const NavMeshAgent& agent) const;
    bool buildMesh(NavMeshData data);
    /// Content placed or a part of the scene with its own mesh: `usePlacedMesh`, naming `bakeCommand` when
    /// the mesh is stale.
    bool switchToMesh(std::span<const unsigned char> bytes, const std::string& label, GameObject& placed,
                      const std::string& bakeCommand);

    Runtime& runtime_;
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh_;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
    std::vector<NavMeshAgent*> agents_;
    std::vector<NavMeshAgent*> crowdSlots_; // crowd index → agent
    std::string sceneFolder_;
    std::string meshPath_;
    std::string scenePathStem_; // `<scene folder>/<Scene>` of the scene built last
    /// The static geometry of the scene as built, kept for content placed into it later.
    NavGeometry sceneGeometry_;
    Vec3 searchExtents_{2, 4, 2};
    bool fullWarned_ = false;
    bool missingReported_ = false; // the scene's missing or refused mesh was logged
};

} // namespace qs
