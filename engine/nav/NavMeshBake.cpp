/*
 * Bakes gathered geometry into a tiled Detour navigation mesh with Recast. bakeNavMesh checks the
 * input, lays a grid of square tiles over the bounds and runs one Baker over it row by row. For
 * each tile, Baker takes the nearby triangles through a heightfield, regions, contours and
 * polygons to one block of Detour data. It keeps flattened vertices and triangle boxes between
 * tiles, and only refers to the geometry and settings, which must outlive it. The caller's outData
 * is replaced only once the whole bake has succeeded.
 */
#include "nav/NavMeshBake.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace qs {

namespace {

// Polygon flags: Detour's default query filter passes polygons with any flag set.
constexpr unsigned short kWalkFlag = 1;

// Recast's objects must go back through their matching rcFree function, not delete. These deleters
// let unique_ptr do that on each early return of Baker::tile.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// The extent of a triangle in x and z. Height is not needed, because a tile spans the full height
// of the mesh.
struct TriBox {
    float minX, minZ, maxX, maxZ;
};

/// Marks the spans of a footprint between two heights.
void markArea(rcContext& ctx, const NavArea& area, float minY, float maxY, rcCompactHeightfield& chf) {
    // The margins of the caller can turn a thin shape upside down: with climb 0 and cell height
    // 0.05, a solid 0.08 high would end 0.02 below its start.
    if (area.footprint.size() < 3 || maxY < minY) return;
    std::vector<float> verts;
    for (Vec3 p : area.footprint)
        verts.insert(verts.end(), {p.x, area.minY, p.z});
    // Only x and z of `verts` matter to Recast here; the height range comes from minY and maxY.
    rcMarkConvexPolyArea(&ctx, verts.data(), static_cast<int>(area.footprint.size()), minY, maxY,
                         RC_NULL_AREA, chf);
}

class Baker {
public:
    Baker(const NavGeometry& g, const NavBakeSettings& s) : g_(g), s_(s) {
        verts_.reserve(g.vertices.size() * 3);
        for (Vec3 v : g.vertices)
            verts_.insert(verts_.end(), {v.x, v.y, v.z});
        // boxes_[i] belongs to the triangle whose indices start at i * 3. tile() relies on this,
        // so no triangle may be skipped here.
        for (std::size_t i = 0; i + 2 < g.triangles.size(); i += 3) {
            // Starts inside out, so that the first vertex sets all four sides.
            TriBox b{1e30f, 1e30f, -1e30f, -1e30f};
            for (int k = 0; k < 3; ++k) {
                Vec3 v = g.vertices[static_cast<std::size_t>(g.triangles[i + static_cast<std::size_t>(k)])];
                b = {std::min(b.minX, v.x), std::min(b.minZ, v.z), std::max(b.maxX, v.x),
                     std::max(b.maxZ, v.z)};
            }
            boxes_.push_back(b);
        }
    }

    /// One tile's Detour data, empty when the tile has no walkable polygon.
    bool tile(int tx, int ty, const float* meshMin, const float* meshMax, std::vector<unsigned char>& out,
              std::string& error) {
        rcConfig cfg{};
        cfg.cs = s_.cellSize;
        cfg.ch = s_.cellHeight;
        cfg.walkableSlopeAngle = s_.agentMaxSlope;
        // Height and radius round up and climb rounds down, so whole cells never promise more room
        // than the agent has. The defaults give 1.8 / 0.05 = 36 cells of height, 0.4 / 0.05 = 8 of
        // climb and 0.4 / 0.25 = 1.6, so 2, of radius.
        cfg.walkableHeight = static_cast<int>(std::ceil(s_.agentHeight / cfg.ch));
        cfg.walkableClimb = static_cast<int>(std::floor(s_.agentClimb / cfg.ch));
        cfg.walkableRadius = static_cast<int>(std::ceil(s_.agentRadius / cfg.cs));
        cfg.maxEdgeLen = static_cast<int>(s_.edgeMaxLength / cfg.cs);
        cfg.maxSimplificationError = s_.edgeMaxError;
        // The setting is the side of a square and Recast wants its area in cells: 8 becomes 64.
        cfg.minRegionArea = static_cast<int>(s_.regionMinSize * s_.regionMinSize);
        cfg.mergeRegionArea = static_cast<int>(s_.regionMergeSize * s_.regionMergeSize);
        cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
        cfg.tileSize = s_.tileSize;
        // Extra cells around the tile let erosion and regions see the ground next door; without
        // them each tile edge would be eroded like a wall. With radius 2 the border is 5 cells,
        // and a tile of 128 is built 138 wide.
        cfg.borderSize = cfg.walkableRadius + 3;
        cfg.width = cfg.tileSize + cfg.borderSize * 2;
        cfg.height = cfg.tileSize + cfg.borderSize * 2;
        // The setting is in cells and Recast takes world units: 6 cells of 0.25 give 1.5. A value
        // under 0.9 becomes 0, which turns height sampling off.
        cfg.detailSampleDist = s_.detailSampleDistance < 0.9f ? 0 : cfg.cs * s_.detailSampleDistance;
        cfg.detailSampleMaxError = cfg.ch * s_.detailSampleMaxError;
        const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
        // With 128 cells of 0.25 a tile is 32 wide. Tile 1 starts 32 from the mesh's low corner,
        // less the border of 5 * 0.25 = 1.25, so at 30.75.
        cfg.bmin[0] =
            meshMin[0] + static_cast<float>(tx) * tileWorld - static_cast<float>(cfg.borderSize) * cfg.cs;
        cfg.bmin[1] = meshMin[1];
        cfg.bmin[2] =
            meshMin[2] + static_cast<float>(ty) * tileWorld - static_cast<float>(cfg.borderSize) * cfg.cs;
        cfg.bmax[0] =
            meshMin[0] + static_cast<float>(tx + 1) * tileWorld + static_cast<float>(cfg.borderSize) * cfg.cs;
        cfg.bmax[1] = meshMax[1];
        cfg.bmax[2] =
            meshMin[2] + static_cast<float>(ty + 1) * tileWorld + static_cast<float>(cfg.borderSize) * cfg.cs;

        std::vector<int> tris;
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            const TriBox& b = boxes_[i];
            // Compared with the tile including its border, so one triangle can go into several
            // tiles.
            if (b.maxX < cfg.bmin[0] || b.minX > cfg.bmax[0] || b.maxZ < cfg.bmin[2] || b.minZ > cfg.bmax[2])
                continue;
            tris.insert(tris.end(), g_.triangles.begin() + static_cast<std::ptrdiff_t>(i * 3),
                        g_.triangles.begin() + static_cast<std::ptrdiff_t>(i * 3 + 3));
        }
        // The caller reuses this buffer from tile to tile. Cleared before the first early return,
        // it cannot hand back the previous tile's data for an empty one.
        out.clear();
        if (tris.empty()) return true;
        const int nt = static_cast<int>(tris.size() / 3);
        const int nv = static_cast<int>(g_.vertices.size());

        std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
        // In these failure returns the comma operator stores the message first and then returns
        // false.
        if (!hf ||
            !rcCreateHeightfield(&ctx_, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
            return error = "out of memory for a heightfield", false;
        std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
        // Recast judges the slope from the normal, and a triangle facing down is not walkable.
        // This is why addTriangle takes care of the winding.
        rcMarkWalkableTriangles(&ctx_, cfg.walkableSlopeAngle, verts_.data(), nv, tris.data(), nt,
                                areas.data());
        if (!rcRasterizeTriangles(&ctx_, verts_.data(), nv, tris.data(), areas.data(), nt, *hf,
                                  cfg.walkableClimb))
            return error = "Recast could not rasterize the triangles", false;
        // This filter can make spans walkable again, so it runs before the ledge filter, whose
        // result it would otherwise undo.
        rcFilterLowHangingWalkableObstacles(&ctx_, cfg.walkableClimb, *hf);
        rcFilterLedgeSpans(&ctx_, cfg.walkableHeight, cfg.walkableClimb, *hf);
        rcFilterWalkableLowHeightSpans(&ctx_, cfg.walkableHeight, *hf);

        std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
        if (!chf || !rcBuildCompactHeightfield(&ctx_, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
            return error = "out of memory for a compact heightfield", false;
        // Not read again, so its memory is released before the later stages allocate theirs.
        hf.reset();
        // Before erosion and regions: the ground enclosed by a solid shape would otherwise stay walkable
        // (islands nobody can reach), and agents keep their radius away from areas marked not walkable.
        for (const NavArea& a : g_.solids)
            markArea(ctx_, a, a.minY - s_.agentClimb, a.maxY - 2 * s_.cellHeight, *chf);
        // Blocked areas reach up to maxY and take the surface with them, while solids stop two
        // cells lower so that their tops stay walkable. With the defaults, a solid from 0 to 1 is
        // marked from -0.4 to 0.9.
        for (const NavArea& a : g_.blocked)
            markArea(ctx_, a, a.minY - s_.agentClimb, a.maxY, *chf);
        if (!rcErodeWalkableArea(&ctx_, cfg.walkableRadius, *chf))
            return error = "Recast could not erode the walkable area", false;
        // rcBuildRegions grows its regions from this distance field, so it has to be built first.
        if (!rcBuildDistanceField(&ctx_, *chf))
            return error = "Recast could not build the distance field", false;
        if (!rcBuildRegions(&ctx_, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
            return error = "Recast could not build regions", false;

        std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
        if (!cset || !rcBuildContours(&ctx_, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
            return error = "Recast could not build contours", false;
        // A tile with no walkable ground left is not an error; `out` stays empty.
        if (cset->nconts == 0) return true;
        std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
        if (!pmesh || !rcBuildPolyMesh(&ctx_, *cset, cfg.maxVertsPerPoly, *pmesh))
            return error = "Recast could not build polygons", false;
        std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
        if (!dmesh || !rcBuildPolyMeshDetail(&ctx_, *pmesh, *chf, cfg.detailSampleDist,
                                             cfg.detailSampleMaxError, *dmesh))
            return error = "Recast could not build the detail mesh", false;
        if (pmesh->npolys == 0) return true;
        // Detour holds a polygon's vertex indices in 16 bits.
        if (pmesh->nverts >= 0xffff) return error = "a tile has too many vertices", false;
        for (int i = 0; i < pmesh->npolys; ++i)
            pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

        dtNavMeshCreateParams p{};
        p.verts = pmesh->verts;
        p.vertCount = pmesh->nverts;
        p.polys = pmesh->polys;
        p.polyAreas = pmesh->areas;
        p.polyFlags = pmesh->flags;
        p.polyCount = pmesh->npolys;
        p.nvp = pmesh->nvp;
        p.detailMeshes = dmesh->meshes;
        p.detailVerts = dmesh->verts;
        p.detailVertsCount = dmesh->nverts;
        p.detailTris = dmesh->tris;
        p.detailTriCount = dmesh->ntris;
        // Detour takes these in world units, unlike the whole cells in cfg.
        p.walkableHeight = s_.agentHeight;
        p.walkableRadius = s_.agentRadius;
        p.walkableClimb = s_.agentClimb;
        p.tileX = tx;
        p.tileY = ty;
        p.tileLayer = 0;
        // Taken from the polygon mesh and not from cfg, whose bounds still include the border.
        std::memcpy(p.bmin, pmesh->bmin, sizeof p.bmin);
        std::memcpy(p.bmax, pmesh->bmax, sizeof p.bmax);
        p.cs = cfg.cs;
        p.ch = cfg.ch;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&p, &data, &size)) return error = "Detour could not make a tile", false;
        // Detour allocated the block, so it is copied out and given back through dtFree.
        out.assign(data, data + size);
        dtFree(data);
        return true;
    }

private:
    const NavGeometry& g_;
    const NavBakeSettings& s_;
    // False switches off Recast's logging and timers.
    rcContext ctx_{false};
    std::vector<float> verts_;
    std::vector<TriBox> boxes_;
};

// The smallest number of bits whose power of two reaches n: 1 needs 0, 5 needs 3 and 8 needs 3.
int bitsFor(int n) {
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

} // namespace

bool bakeNavMesh(const NavGeometry& geometry, const NavBakeSettings& settings, NavMeshData& outData,
                 std::string& outError) {
    Vec3 lo, hi;
    if (geometry.empty() || !geometry.bounds(lo, hi)) {
        outError = "no static geometry to bake (no solid collider)";
        return false;
    }
    // Written as !(x > 0) so that NaN is refused as well, which x <= 0 would let through.
    if (!(settings.cellSize > 0) || !(settings.cellHeight > 0) || settings.tileSize < 16) {
        outError = "bake settings out of range";
        return false;
    }
    const float meshMin[3] = {lo.x, lo.y, lo.z};
    const float meshMax[3] = {hi.x, hi.y, hi.z};
    int gw = 0, gh = 0;
    rcCalcGridSize(meshMin, meshMax, settings.cellSize, &gw, &gh);
    // Rounds up so that a partly filled tile still counts: 300 cells in tiles of 128 give 427 /
    // 128 = 3.
    const int tw = (gw + settings.tileSize - 1) / settings.tileSize;
    const int th = (gh + settings.tileSize - 1) / settings.tileSize;
    const int tileBits = bitsFor(std::max(tw * th, 1));
    // Tile and polygon numbers share 22 bits of Detour's 32-bit reference. At most 14 for tiles
    // leaves at least 8 for polygons, or 256 in a tile.
    if (tileBits > 14) {
        outError = "the geometry is too large for one mesh (" + std::to_string(tw) + " × " +
                   std::to_string(th) + " tiles)";
        return false;
    }
    NavMeshData data;
    data.geometryHash = hashNavGeometry(geometry, settings);
    // The same corner from which tile() measures its tile positions; the two must agree.
    data.origin = lo;
    data.tileWidth = data.tileHeight = static_cast<float>(settings.tileSize) * settings.cellSize;
    data.maxTiles = 1 << tileBits;
    // Gives polygons the bits the tiles leave over: 20 tiles need 5, so maxTiles is 32 and
    // maxPolys is 1 << 17 = 131072.
    data.maxPolys = 1 << (22 - tileBits);
    Baker baker(geometry, settings);
    std::vector<unsigned char> tile;
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            if (!baker.tile(x, y, meshMin, meshMax, tile, outError)) {
                outError = "tile " + std::to_string(x) + "," + std::to_string(y) + ": " + outError;
                return false;
            }
            // Empty tiles can be left out because each block carries its own tile x and y.
            if (!tile.empty()) data.tiles.push_back(tile);
        }
    }
    if (data.tiles.empty()) {
        outError = "the geometry has no walkable ground";
        return false;
    }
    outData = std::move(data);
    return true;
}

} // namespace qs
