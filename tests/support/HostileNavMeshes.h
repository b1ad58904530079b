#pragma once
// Navigation mesh files at and past the bounds of what a search can walk in a frame: tiny, huge and broken
// tile sizes, tile and polygon counts at their limits and one past. Each is either refused by the reader
// (with the reason given here) or loads, and then every search on it is cheap. The navigation tests read
// them from files, the content tests download them inside chapters.

#include "support/GridNavMesh.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qs::test {

struct HostileNavMesh {
    const char* name;
    std::function<NavMeshData()> make;
    /// Part of the reader's reason; nullptr: the mesh loads.
    const char* refused;
};

inline NavMeshData retiled(float width, float height) {
    NavMeshData mesh = gridNavMesh({});
    mesh.tileWidth = width;
    mesh.tileHeight = height;
    return mesh;
}

inline const std::vector<HostileNavMesh>& hostileNavMeshes() {
    static const std::vector<HostileNavMesh> list = {
        {"tiles of 0.3 µm", [] { return gridNavMesh({.tileSize = 3e-7f, .tilesX = 2, .tilesZ = 2}); },
         "narrower than"},
        {"tiles of 2.4e-38 by 2.8e-45 m", [] { return retiled(2.4e-38f, 2.8e-45f); }, "narrower than"},
        {"tiles just under a metre", [] { return gridNavMesh({.tileSize = 0.999f, .tilesX = 2}); },
         "narrower than"},
        {"tiles that are not a number", [] { return retiled(std::numeric_limits<float>::quiet_NaN(), 32); },
         "broken tiling parameters"},
        {"tiles of infinite size", [] { return retiled(32, std::numeric_limits<float>::infinity()); },
         "broken tiling parameters"},
        {"tiles of 1e30 m", [] { return retiled(1e30f, 1e30f); }, "broken tiling parameters"},
        {"tiles of 1 m, one polygon each",
         [] { return gridNavMesh({.tileSize = 1, .tilesX = 4, .tilesZ = 4}); }, nullptr},
        {"tiles of 1 m with 64 polygons each",
         [] { return gridNavMesh({.tileSize = 1, .tilesX = 2, .tilesZ = 2, .quadsX = 8}); }, nullptr},
        {"tiles of 1 m with 256 polygons each",
         [] { return gridNavMesh({.tileSize = 1, .tilesX = 2, .tilesZ = 2, .quadsX = 16}); },
         "a search would meet more than"},
        {"tiles of 100 km",
         [] { return gridNavMesh({.tileSize = 1e5f, .tilesX = 2, .tilesZ = 2, .quadsX = 2}); }, nullptr},
        {"the most tiles a grid holds",
         [] { return gridNavMesh({.tileSize = 2, .tilesX = 128, .tilesZ = 128}); }, nullptr},
        {"a grid of one tile more than it may hold",
         [] {
             NavMeshData mesh = gridNavMesh({});
             mesh.maxTiles = kMaxNavMeshTiles + 1;
             return mesh;
         },
         "out of range"},
        {"a tile of the most polygons a tile may hold", [] { return gridNavMesh({.quadsX = 64}); }, nullptr},
        {"a tile of one polygon more than a tile may hold",
         [] { return gridNavMesh({.quadsX = kMaxNavTilePolys + 1, .quadsZ = 1}); },
         "more than 4096 polygons"},
        {"polygon references as wide as they go",
         [] {
             NavMeshData mesh = gridNavMesh({});
             mesh.maxPolys = 1 << 22;
             return mesh;
         },
         nullptr},
        {"polygon references wider than Detour's",
         [] {
             NavMeshData mesh = gridNavMesh({.tilesX = 2});
             mesh.maxPolys = 1 << 22;
             return mesh;
         },
         "too large together"},
        {"a tile on a second layer",
         [] {
             NavMeshData mesh = gridNavMesh({.tilesX = 2});
             gridTileHeader(mesh, 1)->layer = 1;
             return mesh;
         },
         "layer other than the first"},
        {"a tile outside its place in the grid",
         [] {
             NavMeshData mesh = gridNavMesh({.tilesX = 2});
             gridTileHeader(mesh, 1)->x = 7;
             return mesh;
         },
         "outside its place in the grid"},
    };
    return list;
}

} // namespace qs::test
