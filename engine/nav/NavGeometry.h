#pragma once
// The static geometry a navigation mesh is baked from, gathered from a scene's objects, and its hash.
//
// Taken: every collider of the objects (inactive ones included: a level's container is switched on when the
// level is played) that is switched on and solid. Left out: triggers, character controllers, and colliders
// on or below an object with a rigid body, a character controller, a navigation agent or a NavMeshModifier
// with `ignoreFromBuild` (things that move), or with `ownMesh` (parts baked into meshes of their own, unless
// asked for). Below a NavMeshModifier with `walkable` false, the footprint of
// each collider (triggers too) is marked not walkable.
//
// Boxes are their eight corners; spheres and capsules their boxes; mesh colliders their triangles, each
// turned to face up (like the physics, which hits both faces). Coordinates are rounded to a millimetre so
// that the hash does not change with the last bit of a transform's arithmetic.

#include "core/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs {

class GameObject;
class Runtime;

/// How a mesh is baked: the agents it is made for and Recast's cell sizes. Part of the geometry hash.
struct NavBakeSettings {
    float cellSize = 0.25f;   ///< metres, across
    float cellHeight = 0.05f; ///< metres, up; the mesh floats up to this far above flat ground
    float agentRadius = 0.4f; ///< the mesh keeps this far from walls
    float agentHeight = 1.8f;
    float agentClimb = 0.4f;  ///< the highest step an agent walks up
    float agentMaxSlope = 45; ///< degrees
    int tileSize = 128;       ///< cells along a tile's side
    float regionMinSize = 8;  ///< cells (side of the smallest island kept)
    float regionMergeSize = 20;
    float edgeMaxLength = 12;       ///< metres
    float edgeMaxError = 1.3f;      ///< cells
    float detailSampleDistance = 6; ///< cells
    float detailSampleMaxError = 1; ///< cell heights
};

/// A convex footprint (x and z of its points; y is ignored) from `minY` up to `maxY`.
struct NavArea {
    std::vector<Vec3> footprint;
    float minY = 0;
    float maxY = 0;
};

struct NavGeometry {
    std::vector<Vec3> vertices;
    std::vector<int> triangles; ///< three indices into `vertices` each, facing up or outward
    /// Not walkable: the areas marked by modifiers.
    std::vector<NavArea> blocked;
    /// The insides of solid shapes (boxes, spheres, capsules): ground enclosed by them is not walkable, their
    /// tops stay walkable.
    std::vector<NavArea> solids;

    bool empty() const { return triangles.empty(); }
    /// The corners of the box around every vertex; false when there are none.
    bool bounds(Vec3& outMin, Vec3& outMax) const;
};

/// Gathers the static geometry of `objects` (a scene's objects, as built from its file). Parts under a
/// NavMeshModifier with `ownMesh` are left out unless `withOwnMeshParts` (gathering such a part, or content
/// placed into the scene).
NavGeometry gatherNavGeometry(const std::vector<GameObject*>& objects, bool withOwnMeshParts = false);
/// The objects of `objects` that carry a NavMeshModifier with `ownMesh` set, in their order.
std::vector<GameObject*> ownMeshParts(const std::vector<GameObject*>& objects);
/// An object and everything below it, depth first, the object first (inactive ones included): the objects of
/// content placed into a scene, in the order the bake and the loader both gather them.
std::vector<GameObject*> hierarchyOf(GameObject& root);
/// Adds `more` to `into` (a scene's geometry and the content placed into it).
void appendNavGeometry(NavGeometry& into, const NavGeometry& more);
/// What a scene holds for navigation, as its data builds it.
struct SceneNavInfo {
    NavGeometry geometry;
    /// The scene has navigation agents (it needs a mesh).
    bool hasAgents = false;
    /// The parts baked into meshes of their own (`NavMeshModifier::ownMesh`), objects of the runtime.
    std::vector<GameObject*> ownMeshParts;
};
/// Loads `scene` in `runtime` now and takes its geometry as built, before any created call could move
/// anything. False if the scene is unknown or fails to build.
bool gatherSceneGeometry(Runtime& runtime, const std::string& scene, SceneNavInfo& outInfo);
/// True if one of `objects` has a navigation agent.
bool hasNavAgents(const std::vector<GameObject*>& objects);

/// A hash of the geometry and the settings; the same scene data gives the same hash on every run.
std::uint64_t hashNavGeometry(const NavGeometry& geometry, const NavBakeSettings& settings);

} // namespace qs
