#pragma once
// Navigation meshes made to measure for tests: flat grids of square polygons, tiled as asked, each tile made
// by Detour's own dtCreateNavMeshData (so it is exactly what a bake would hand Detour), neighbouring tiles
// joined through portal edges. The tiling (sizes, counts) can then be bent to build hostile files.

#include "nav/NavMeshFile.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>

#include <cstring>
#include <string>
#include <vector>

namespace qs::test {

struct GridNavMeshShape {
    float tileSize = 32;
    int tilesX = 1, tilesZ = 1;
    /// Square polygons along each side of a tile (`quadsZ` 0: as many as along x).
    int quadsX = 1, quadsZ = 0;
    Vec3 origin{};
};

/// One tile of `shape` at grid cell (tx, tz); empty if Detour refuses to make it.
inline std::vector<unsigned char> gridNavTile(const GridNavMeshShape& shape, int tx, int tz) {
    const int nx = shape.quadsX, nz = shape.quadsZ ? shape.quadsZ : shape.quadsX;
    // One cell per polygon edge along x; along z the cell size is the same, so z counts nz * (nx / nz).
    const float cs = shape.tileSize / static_cast<float>(std::max(nx, nz));
    const int stepX = std::max(nx, nz) / nx, stepZ = std::max(nx, nz) / nz;
    std::vector<unsigned short> verts;
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= nz; ++j) {
            verts.push_back(static_cast<unsigned short>(i * stepX));
            verts.push_back(0);
            verts.push_back(static_cast<unsigned short>(j * stepZ));
        }
    auto vertex = [nz](int i, int j) { return static_cast<unsigned short>(i * (nz + 1) + j); };
    auto quad = [nz](int i, int j) { return static_cast<unsigned short>(i * nz + j); };
    constexpr int nvp = 4;
    std::vector<unsigned short> polys;
    // Recast's polygon mesh: the corners (clockwise seen from above), then per edge the neighbour, or
    // 0x8000 | side for a tile edge (0 x-, 1 z+, 2 x+, 3 z-; 0xf for no portal).
    const bool portalXm = tx > 0, portalXp = tx + 1 < shape.tilesX, portalZm = tz > 0,
               portalZp = tz + 1 < shape.tilesZ;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < nz; ++j) {
            polys.insert(polys.end(),
                         {vertex(i, j), vertex(i, j + 1), vertex(i + 1, j + 1), vertex(i + 1, j)});
            polys.push_back(i > 0 ? quad(i - 1, j) : portalXm ? 0x8000 : 0x800f);
            polys.push_back(j + 1 < nz ? quad(i, j + 1) : portalZp ? 0x8001 : 0x800f);
            polys.push_back(i + 1 < nx ? quad(i + 1, j) : portalXp ? 0x8002 : 0x800f);
            polys.push_back(j > 0 ? quad(i, j - 1) : portalZm ? 0x8003 : 0x800f);
        }
    const int polyCount = nx * nz;
    std::vector<unsigned short> flags(static_cast<std::size_t>(polyCount), 1);
    std::vector<unsigned char> areas(static_cast<std::size_t>(polyCount), 0);
    dtNavMeshCreateParams p{};
    p.verts = verts.data();
    p.vertCount = static_cast<int>(verts.size() / 3);
    p.polys = polys.data();
    p.polyFlags = flags.data();
    p.polyAreas = areas.data();
    p.polyCount = polyCount;
    p.nvp = nvp;
    p.tileX = tx;
    p.tileY = tz;
    p.bmin[0] = shape.origin.x + static_cast<float>(tx) * shape.tileSize;
    p.bmin[1] = shape.origin.y;
    p.bmin[2] = shape.origin.z + static_cast<float>(tz) * shape.tileSize;
    p.bmax[0] = p.bmin[0] + shape.tileSize;
    p.bmax[1] = p.bmin[1] + 1;
    p.bmax[2] = p.bmin[2] + shape.tileSize;
    p.walkableHeight = 1.8f;
    p.walkableRadius = 0.4f;
    p.walkableClimb = 0.4f;
    p.cs = cs;
    p.ch = 0.05f;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return {};
    std::vector<unsigned char> tile(data, data + size);
    dtFree(data);
    return tile;
}

/// A whole mesh of `shape`: every tile, the grid sized for them.
inline NavMeshData gridNavMesh(const GridNavMeshShape& shape) {
    NavMeshData mesh;
    mesh.origin = shape.origin;
    mesh.tileWidth = mesh.tileHeight = shape.tileSize;
    int tileBits = 0;
    while ((1 << tileBits) < shape.tilesX * shape.tilesZ)
        ++tileBits;
    mesh.maxTiles = 1 << tileBits;
    mesh.maxPolys = 1 << (22 - tileBits);
    for (int tz = 0; tz < shape.tilesZ; ++tz)
        for (int tx = 0; tx < shape.tilesX; ++tx)
            mesh.tiles.push_back(gridNavTile(shape, tx, tz));
    return mesh;
}

/// The header of a tile of `mesh`, to bend it (the tile's bytes change in place).
inline dtMeshHeader* gridTileHeader(NavMeshData& mesh, std::size_t tile) {
    return reinterpret_cast<dtMeshHeader*>(mesh.tiles[tile].data());
}

} // namespace qs::test
