#pragma once
// The navigation mesh file: a small header (magic "QSNAVMSH", format version, the hash of the static geometry
// the mesh was baked from, Detour's tiling parameters) followed by Detour tiles, each as its size and its
// bytes. Tiles are in the byte order of the machine that baked them (little-endian x86-64 here).
//
// Reading checks everything Detour would trust (every tile header, count, offset and index) before any byte
// reaches Detour, so a damaged or hostile file is refused with a reason instead of crashing a query later.
// It also bounds what one search costs: Detour walks every grid cell a search box covers and every polygon
// of the tiles there, so the tile size, the polygons per tile and the tiles' places in the grid are held to
// what a search can walk well inside a frame (`kMaxNavSearchPolys`).

#include "core/Math.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class dtNavMesh;

namespace qs {

constexpr std::uint32_t kNavMeshFormatVersion = 1;
/// Files larger than this are refused before they are read.
constexpr std::size_t kMaxNavMeshFileSize = 64u << 20;
/// Detour's grid of tiles: `maxTiles` tiles of at most `maxPolys` polygons each.
constexpr int kMaxNavMeshTiles = 1 << 14;
/// Narrower tiles are refused (the bake makes 32 m tiles): a search box covers a number of grid cells that
/// grows with the inverse square of the tile size, and Detour visits each.
constexpr float kMinNavTileSize = 1.0f;
/// Half the widest box (along x and z) the engine searches around a point: NavWorld's search box is cut to
/// it, and the crowd's (twice its largest agent radius) is within it.
constexpr float kNavSearchReach = 8.0f;
/// Most polygons in one tile (the bake's 32 m tiles hold well under a hundred).
constexpr int kMaxNavTilePolys = 4096;
/// Most polygons one search may meet: the grid cells a box of `kNavSearchReach` can cover, times the most
/// polygons of a tile. Meshes whose tiling allows more are refused.
constexpr int kMaxNavSearchPolys = 1 << 16;

struct NavMeshData {
    std::uint64_t geometryHash = 0;
    Vec3 origin{};
    float tileWidth = 0;
    float tileHeight = 0;
    int maxTiles = 0;
    int maxPolys = 0;
    /// Each tile as Detour's `dtCreateNavMeshData` made it.
    std::vector<std::vector<unsigned char>> tiles;
};

/// The file's bytes.
std::vector<unsigned char> encodeNavMesh(const NavMeshData& data);
/// Reads and checks a whole file image; false with `outError` saying what is wrong (nothing is kept then).
bool decodeNavMesh(std::span<const unsigned char> bytes, NavMeshData& outData, std::string& outError);
/// Checks one Detour tile against the mesh's parameters (`maxPolys`); false with `outError`.
bool checkNavMeshTile(std::span<const unsigned char> tile, int maxPolys, std::string& outError);

/// Detour's mesh made from checked data (the tiles move into it); nullptr with `outError` when Detour refuses
/// it or memory runs out. Free it with dtFreeNavMesh.
dtNavMesh* createDetourNavMesh(NavMeshData&& data, std::string& outError);

/// Writes the file atomically; false with `outError`.
bool writeNavMeshFile(const std::string& path, const NavMeshData& data, std::string& outError);
/// Reads and checks a file; false with `outError` (a missing file says so).
bool readNavMeshFile(const std::string& path, NavMeshData& outData, std::string& outError);

} // namespace qs
