#include "nav/NavMeshFile.h"

#include "platform/Folders.h"

#include <recastnavigation/DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

// [SECTION] bytes   [SECTION] tiles   [SECTION] file

namespace qs {

namespace {

/// Copies the bytes at `p` into `out` (sized already); an empty table copies nothing (its data() may be
/// null).
template <typename T>
void copyInto(std::vector<T>& out, const unsigned char* p) {
    // The caller must have shown that `out.size() * sizeof(T)` bytes exist at `p`;
    // checkNavMeshTile does so by comparing the tile's size with its counts first.
    if (!out.empty()) std::memcpy(out.data(), p, out.size() * sizeof(T));
}

constexpr char kMagic[8] = {'Q', 'S', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::size_t kHeaderSize = 56;
// More than any tile Recast makes from a tile of 128 × 128 cells; bounds the work on hostile counts (a
// polygon names its vertices by 16-bit indices, so more vertices could never be used).
constexpr int kMaxTileItems = 1 << 16;

// [SECTION] bytes ------------------------------------------------------------------------------------------

void putU32(std::vector<unsigned char>& out, std::uint32_t v) {
    // Shifting writes the lowest byte first whatever the machine's own order: 0x01020304 goes out
    // as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void putU64(std::vector<unsigned char>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void putF32(std::vector<unsigned char>& out, float f) {
    // Copies the bit pattern; a cast would convert the value and turn 1.5 into 1.
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}

/// Reads little-endian values; every read past the end fails and keeps failing.
struct Reader {
    std::span<const unsigned char> bytes;
    std::size_t at = 0;
    bool ok = true;

    // Subtracting keeps the test from overflowing, as `at + n` could for a huge `n`. It relies on
    // `at` staying within `bytes`, so `at` may only move forward after this has returned true.
    bool has(std::size_t n) const { return ok && n <= bytes.size() - at; }
    std::uint32_t u32() {
        // A failed read yields 0 and clears `ok`, so a caller can read several values in a row and
        // test once afterwards.
        if (!has(4)) return ok = false, 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
        at += 4;
        return v;
    }
    // The low half comes first, as putU64 writes it. Two separate statements fix the order of the
    // reads, which a single expression would leave open.
    std::uint64_t u64() {
        std::uint64_t lo = u32();
        std::uint64_t hi = u32();
        return lo | (hi << 32);
    }
    float f32() {
        std::uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
};

// Coordinates beyond this would overflow Detour's squared distances to infinity.
constexpr float kMaxCoordinate = 1e6f;

// `n` counts floats, not points. With `n` 0 the result is true, so a tile without detail vertices
// passes.
bool finite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > kMaxCoordinate) return false;
    return true;
}

// Bits needed to number `n` things from 0: 1 gives 0, 5 gives 3, 16384 gives 14. The caller keeps
// `n` at or below 2^22, so the shift stays in range.
int bitsFor(int n) {
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

/// Every turn of the polygon (x, z) goes the same way, and it encloses an area.
bool convex(const dtPoly& q, const float* verts) {
    // Holds the direction of the first real turn, which the later ones must match. The square
    // (0,0), (1,0), (1,1), (0,1) turns +1 at each corner; with its last two corners swapped the
    // second turn is -1 and the polygon is refused.
    int sign = 0;
    for (int j = 0; j < q.vertCount; ++j) {
        const float* a = &verts[q.verts[j] * 3];
        const float* b = &verts[q.verts[(j + 1) % q.vertCount] * 3];
        const float* c = &verts[q.verts[(j + 2) % q.vertCount] * 3];
        // Cross product of a-b and a-c in the ground plane. Doubles keep a slight turn between
        // large coordinates from being lost to rounding.
        const double turn = (static_cast<double>(b[0]) - a[0]) * (static_cast<double>(c[2]) - a[2]) -
                            (static_cast<double>(c[0]) - a[0]) * (static_cast<double>(b[2]) - a[2]);
        const int s = turn > 0 ? 1 : turn < 0 ? -1 : 0;
        // Three corners in a line are allowed. If all of them are in a line, `sign` stays 0 and
        // the polygon is refused for having no area.
        if (s == 0) continue;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return sign != 0;
}

// Rounds up to a multiple of 4, the padding between a tile's sections: 5 becomes 8, and 8 stays 8.
std::size_t align4(std::size_t n) {
    return (n + 3) & ~std::size_t{3};
}

/// A length as the errors show it: "32", "3e-07".
std::string metres(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

/// The tile's bounds lie in the grid cell its coordinates name (within a thousandth of the tile size, for
/// rounding). Detour finds tiles by cell, so a tile elsewhere would be searched where it is not.
bool inItsCell(const dtMeshHeader& h, const NavMeshData& d) {
    const double x0 = static_cast<double>(d.origin.x) + static_cast<double>(h.x) * d.tileWidth;
    const double z0 = static_cast<double>(d.origin.z) + static_cast<double>(h.y) * d.tileHeight;
    const double tx = 1e-3 * d.tileWidth + 1e-3, tz = 1e-3 * d.tileHeight + 1e-3;
    return h.bmin[0] >= x0 - tx && h.bmax[0] <= x0 + d.tileWidth + tx && h.bmin[2] >= z0 - tz &&
           h.bmax[2] <= z0 + d.tileHeight + tz;
}

} // namespace

// [SECTION] tiles ------------------------------------------------------------------------------------------

bool checkNavMeshTile(std::span<const unsigned char> tile, int maxPolys, std::string& outError) {
    auto fail = [&](std::string why) {
        outError = std::move(why);
        return false;
    };
    if (tile.size() < sizeof(dtMeshHeader)) return fail("a tile is shorter than its header");
    // Tiles are copied into aligned memory before they are read; read the header by value here.
    dtMeshHeader h;
    std::memcpy(&h, tile.data(), sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC) return fail("a tile does not start with Detour's magic");
    if (h.version != DT_NAVMESH_VERSION) return fail("a tile has Detour format " + std::to_string(h.version));
    const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    for (int c : counts)
        if (c < 0 || c > kMaxTileItems) return fail("a tile has a count out of range");
    if (h.polyCount == 0 || h.vertCount < 3) return fail("a tile has no polygons");
    if (h.polyCount > maxPolys) return fail("a tile has more polygons than the mesh allows");
    if (h.polyCount > kMaxNavTilePolys)
        return fail("a tile has more than " + std::to_string(kMaxNavTilePolys) + " polygons");
    // Detour's tree of a tile has at most two nodes per polygon; a search walks all of a longer one.
    if (h.bvNodeCount > 2 * h.polyCount)
        return fail("a tile has more bounding-volume nodes than polygons allow");
    // The bake makes one layer; further layers would stack tiles in one grid cell, each walked by a search.
    if (h.layer != 0) return fail("a tile is on a layer other than the first");
    // Detour builds the free list of links from the last one down: it needs at least one.
    if (h.maxLinkCount < 1) return fail("a tile has no room for links");
    if (!finite(h.bmin, 3) || !finite(h.bmax, 3) || h.bmin[0] > h.bmax[0] || h.bmin[1] > h.bmax[1] ||
        h.bmin[2] > h.bmax[2])
        return fail("a tile has broken bounds");
    if (!std::isfinite(h.walkableHeight) || !std::isfinite(h.walkableRadius) ||
        !std::isfinite(h.walkableClimb) || !std::isfinite(h.bvQuantFactor) ||
        (h.bvNodeCount > 0 && !(h.bvQuantFactor > 0)))
        return fail("a tile has broken agent or bounding-volume values");

    // The layout dtNavMesh::addTile assumes, section by section.
    const std::size_t header = align4(sizeof(dtMeshHeader));
    const std::size_t verts = align4(sizeof(float) * 3 * static_cast<std::size_t>(h.vertCount));
    const std::size_t polys = align4(sizeof(dtPoly) * static_cast<std::size_t>(h.polyCount));
    const std::size_t links = align4(sizeof(dtLink) * static_cast<std::size_t>(h.maxLinkCount));
    const std::size_t dmeshes = align4(sizeof(dtPolyDetail) * static_cast<std::size_t>(h.detailMeshCount));
    const std::size_t dverts = align4(sizeof(float) * 3 * static_cast<std::size_t>(h.detailVertCount));
    const std::size_t dtris = align4(4 * static_cast<std::size_t>(h.detailTriCount));
    const std::size_t bvtree = align4(sizeof(dtBVNode) * static_cast<std::size_t>(h.bvNodeCount));
    const std::size_t offmesh =
        align4(sizeof(dtOffMeshConnection) * static_cast<std::size_t>(h.offMeshConCount));
    const std::size_t total = header + verts + polys + links + dmeshes + dverts + dtris + bvtree + offmesh;
    if (total != tile.size()) return fail("a tile's size does not match its counts");
    // The bake makes no off-mesh connections; refusing them keeps their indices out of reach.
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount)
        return fail("a tile has off-mesh connections");
    if (h.detailMeshCount != h.polyCount) return fail("a tile's detail meshes do not match its polygons");

    const unsigned char* p = tile.data() + header;
    std::vector<float> v(static_cast<std::size_t>(h.vertCount) * 3);
    copyInto(v, p);
    if (!finite(v.data(), static_cast<int>(v.size())))
        return fail("a tile has a vertex that is not a number or out of range");
    p += verts;
    std::vector<dtPoly> poly(static_cast<std::size_t>(h.polyCount));
    copyInto(poly, p);
    p += polys + links;
    std::vector<dtPolyDetail> detail(static_cast<std::size_t>(h.detailMeshCount));
    copyInto(detail, p);
    p += dmeshes;
    std::vector<float> dv(static_cast<std::size_t>(h.detailVertCount) * 3);
    copyInto(dv, p);
    if (!finite(dv.data(), static_cast<int>(dv.size())))
        return fail("a tile has a detail vertex that is not a number or out of range");
    p += dverts;
    const unsigned char* tris = p;
    p += dtris;
    std::vector<dtBVNode> bv(static_cast<std::size_t>(h.bvNodeCount));
    copyInto(bv, p);

    for (std::size_t i = 0; i < poly.size(); ++i) {
        const dtPoly& q = poly[i];
        if (q.getType() != DT_POLYTYPE_GROUND) return fail("a tile has a polygon of an unknown type");
        if (q.vertCount < 3 || q.vertCount > DT_VERTS_PER_POLYGON)
            return fail("a tile has a polygon of bad size");
        for (int j = 0; j < q.vertCount; ++j) {
            if (q.verts[j] >= h.vertCount) return fail("a polygon names a vertex the tile does not have");
            for (int k = 0; k < j; ++k)
                if (q.verts[k] == q.verts[j]) return fail("a polygon names one vertex twice");
            const unsigned short n = q.neis[j];
            // An inner edge names its neighbour plus one; an outer one Detour's border flag and a side.
            if (n & DT_EXT_LINK) {
                if ((n & 0xff) > 7 && (n & 0xff) != 0xff) return fail("a polygon has a broken border edge");
            } else if (n > h.polyCount) {
                return fail("a polygon names a neighbour the tile does not have");
            }
        }
        // Detour walks rays and paths from polygon to polygon through shared edges and assumes convex
        // polygons: a polygon turned inside out or a neighbour that does not share the edge can send a ray
        // walk round in circles for ever.
        if (!convex(q, v.data())) return fail("a polygon is not convex");
        const dtPolyDetail& d = detail[i];
        if (static_cast<std::uint64_t>(d.vertBase) + d.vertCount >
                static_cast<std::uint64_t>(h.detailVertCount) ||
            static_cast<std::uint64_t>(d.triBase) + d.triCount > static_cast<std::uint64_t>(h.detailTriCount))
            return fail("a detail mesh reaches past the tile's detail data");
        if (d.triCount == 0) return fail("a polygon has no detail triangles");
        // Detour's nearest point on a polygon's border walks the edges its detail triangles flag as border
        // edges, and reads through a null pointer when there is none.
        bool border = false;
        for (unsigned t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = tris + 4 * (static_cast<std::size_t>(d.triBase) + t);
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= q.vertCount + d.vertCount)
                    return fail("a detail triangle names a missing vertex");
            if (tri[3] & 0x15) border = true; // DT_DETAIL_EDGE_BOUNDARY on any of the three edges
        }
        if (!border) return fail("a polygon's detail triangles have no border edge");
    }
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const dtPoly& q = poly[i];
        for (int j = 0; j < q.vertCount; ++j) {
            const unsigned short n = q.neis[j];
            if (n == 0 || (n & DT_EXT_LINK)) continue;
            const dtPoly& o = poly[n - 1u];
            const unsigned short a = q.verts[j], b = q.verts[(j + 1) % q.vertCount];
            bool shared = false;
            for (int k = 0; k < o.vertCount && !shared; ++k)
                shared = o.verts[k] == b && o.verts[(k + 1) % o.vertCount] == a && o.neis[k] == i + 1;
            if (!shared) return fail("a polygon's neighbour does not share its edge");
        }
    }
    for (std::size_t i = 0; i < bv.size(); ++i) {
        const int n = bv[i].i;
        if (n >= 0) {
            if (n >= h.polyCount) return fail("a bounding-volume node names a missing polygon");
        } else if (static_cast<std::int64_t>(i) - n > static_cast<std::int64_t>(bv.size())) {
            return fail("a bounding-volume node skips past the tree");
        }
    }
    return true;
}

std::vector<unsigned char> encodeNavMesh(const NavMeshData& data) {
    std::vector<unsigned char> out(kMagic, kMagic + 8);
    putU32(out, kNavMeshFormatVersion);
    putU32(out, static_cast<std::uint32_t>(data.tiles.size()));
    putU64(out, data.geometryHash);
    putF32(out, data.origin.x);
    putF32(out, data.origin.y);
    putF32(out, data.origin.z);
    putF32(out, data.tileWidth);
    putF32(out, data.tileHeight);
    putU32(out, static_cast<std::uint32_t>(data.maxTiles));
    putU32(out, static_cast<std::uint32_t>(data.maxPolys));
    // Fills the header up to kHeaderSize; decodeNavMesh steps over these four bytes without
    // looking at them.
    putU32(out, 0);
    for (const auto& tile : data.tiles) {
        putU32(out, static_cast<std::uint32_t>(tile.size()));
        out.insert(out.end(), tile.begin(), tile.end());
    }
    return out;
}

bool decodeNavMesh(std::span<const unsigned char> bytes, NavMeshData& outData, std::string& outError) {
    auto fail = [&](std::string why) {
        outError = std::move(why);
        return false;
    };
    if (bytes.size() > kMaxNavMeshFileSize) return fail("larger than a navigation mesh can be");
    if (bytes.size() < kHeaderSize) return fail("shorter than the header of a navigation mesh");
    if (std::memcmp(bytes.data(), kMagic, 8) != 0) return fail("not a navigation mesh (no QSNAVMSH magic)");
    Reader r{bytes, 8};
    const std::uint32_t version = r.u32();
    if (version != kNavMeshFormatVersion)
        return fail("navigation mesh format " + std::to_string(version) + ", this build reads " +
                    std::to_string(kNavMeshFormatVersion));
    NavMeshData d;
    const std::uint32_t tileCount = r.u32();
    d.geometryHash = r.u64();
    d.origin = {r.f32(), r.f32(), r.f32()};
    d.tileWidth = r.f32();
    d.tileHeight = r.f32();
    const std::uint32_t maxTiles = r.u32();
    const std::uint32_t maxPolys = r.u32();
    r.u32();
    const float header[] = {d.origin.x, d.origin.y, d.origin.z, d.tileWidth, d.tileHeight};
    if (!finite(header, 5) || !(d.tileWidth > 0) || !(d.tileHeight > 0))
        return fail("broken tiling parameters");
    if (d.tileWidth < kMinNavTileSize || d.tileHeight < kMinNavTileSize)
        return fail("broken tiling parameters: tiles of " + metres(d.tileWidth) + " × " +
                    metres(d.tileHeight) + " m, narrower than " + metres(kMinNavTileSize) + " m");
    if (maxTiles < 1 || maxTiles > static_cast<std::uint32_t>(kMaxNavMeshTiles) || maxPolys < 1 ||
        maxPolys > (1u << 22) || tileCount > maxTiles)
        return fail("tile or polygon counts out of range");
    if (tileCount == 0) return fail("no tiles");
    d.maxTiles = static_cast<int>(maxTiles);
    d.maxPolys = static_cast<int>(maxPolys);
    // Detour packs salt, tile and polygon into 32-bit references and needs 10 bits of salt.
    if (bitsFor(d.maxTiles) + bitsFor(d.maxPolys) > 22)
        return fail("tile and polygon counts too large together");
    d.tiles.reserve(tileCount);
    int mostPolys = 0;
    for (std::uint32_t i = 0; i < tileCount; ++i) {
        const std::uint32_t size = r.u32();
        if (!r.has(size)) return fail("tile " + std::to_string(i) + " is cut short");
        std::span<const unsigned char> tile = bytes.subspan(r.at, size);
        std::string why;
        if (!checkNavMeshTile(tile, d.maxPolys, why)) return fail("tile " + std::to_string(i) + ": " + why);
        dtMeshHeader h;
        std::memcpy(&h, tile.data(), sizeof h);
        if (!inItsCell(h, d))
            return fail("tile " + std::to_string(i) + " lies outside its place in the grid");
        mostPolys = std::max(mostPolys, h.polyCount);
        d.tiles.emplace_back(tile.begin(), tile.end());
        r.at += size;
    }
    if (!r.ok) return fail("cut short");
    if (r.at != bytes.size()) return fail("bytes after the last tile");
    // Detour's search visits every grid cell its box covers and every polygon of the tiles there.
    const double cells = (std::ceil(2.0 * kNavSearchReach / d.tileWidth) + 1) *
                         (std::ceil(2.0 * kNavSearchReach / d.tileHeight) + 1);
    if (cells * mostPolys > kMaxNavSearchPolys)
        return fail("tiles of " + metres(d.tileWidth) + " × " + metres(d.tileHeight) + " m with up to " +
                    std::to_string(mostPolys) + " polygons each: a search would meet more than " +
                    std::to_string(kMaxNavSearchPolys) + " polygons");
    outData = std::move(d);
    return true;
}

dtNavMesh* createDetourNavMesh(NavMeshData&& data, std::string& outError) {
    // Every early return below frees the mesh through this pointer, along with the tiles already
    // added, which the mesh owns.
    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh(dtAllocNavMesh(), dtFreeNavMesh);
    if (!mesh) return outError = "out of memory", nullptr;
    dtNavMeshParams params{};
    params.orig[0] = data.origin.x;
    params.orig[1] = data.origin.y;
    params.orig[2] = data.origin.z;
    params.tileWidth = data.tileWidth;
    params.tileHeight = data.tileHeight;
    params.maxTiles = data.maxTiles;
    params.maxPolys = data.maxPolys;
    if (dtStatusFailed(mesh->init(&params))) return outError = "tiling parameters Detour refuses", nullptr;
    for (std::size_t i = 0; i < data.tiles.size(); ++i) {
        std::vector<unsigned char>& tile = data.tiles[i];
        const int size = static_cast<int>(tile.size());
        // Detour keeps pointers into the tile: it needs memory of its own allocator, aligned for its structs.
        auto* copy = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!copy) return outError = "out of memory", nullptr;
        std::memcpy(copy, tile.data(), tile.size());
        // Swapping with an empty vector gives the memory back at once, which clear() would not, so
        // only one tile at a time exists twice. After a failure `data` is therefore partly
        // emptied.
        std::vector<unsigned char>().swap(tile);
        // DT_TILE_FREE_DATA makes the mesh the owner of `copy`, but only if the tile is accepted;
        // after a refusal it is still ours to free.
        if (dtStatusFailed(mesh->addTile(copy, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(copy);
            return outError = "tile " + std::to_string(i) + " is refused by Detour (two tiles at one place)",
                   nullptr;
        }
    }
    return mesh.release();
}

// [SECTION] file -------------------------------------------------------------------------------------------

bool writeNavMeshFile(const std::string& path, const NavMeshData& data, std::string& outError) {
    if (!folders::writeFileAtomic(path, encodeNavMesh(data))) {
        outError = "cannot write " + path;
        return false;
    }
    return true;
}

bool readNavMeshFile(const std::string& path, NavMeshData& outData, std::string& outError) {
    // Opened at its end, so that tellg gives the size and the limit can be applied before any
    // memory is taken.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        outError = "no navigation mesh " + path;
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxNavMeshFileSize) {
        outError = path + " is larger than a navigation mesh can be";
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    // A file that yields fewer bytes than its size sets the stream's fail state and is refused
    // here.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        outError = "cannot read " + path;
        return false;
    }
    std::string why;
    if (!decodeNavMesh(bytes, outData, why)) {
        outError = path + " is damaged: " + why;
        return false;
    }
    return true;
}

} // namespace qs
