#pragma once
// Bakes a tiled Detour navigation mesh from static geometry with Recast. This takes most of a second or more
// for a large map: it runs when content is built (quiverstone-bake), never inside a frame.

#include "nav/NavGeometry.h"
#include "nav/NavMeshFile.h"

#include <string>

namespace qs {

/// Builds every tile of the mesh over the geometry's bounds; the result carries the geometry's hash. False
/// with `outError` when the geometry is empty or Recast fails.
bool bakeNavMesh(const NavGeometry& geometry, const NavBakeSettings& settings, NavMeshData& outData,
                 std::string& outError);

} // namespace qs
