// The mesh file as the scene loads it: a missing, stale or damaged file is one error line and agents that
// stay where they are; a good one reads back byte for byte.

#include "NavFixture.h"

#include "nav/NavMeshFile.h"
#include "support/TempFolder.h"

#include <recastnavigation/DetourNavMesh.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qs::test {
namespace {

// Damages a good navigation mesh in one way at a time and checks that its scene loads with the
// mesh refused for the right reason; it also checks which scene edits make a mesh stale and that a
// good file survives a read and a write. The rows of damages change the decoded mesh, through
// TileView where the damage lies inside a tile, and return file bytes. courseWith writes those
// bytes beside a copy of the scene, and expectRefused then loads that copy in a runtime of its
// own. courseWith has to come first, since it sets the folder that expectRefused uses.
std::string readAll(const std::string& path) {
    // Binary mode keeps line-end translation from changing bytes, which the byte-for-byte
    // comparisons need. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads the file anew on each call, so damage done to one result never reaches the next. A failed
// read is recorded as a test failure, and the data is returned all the same.
NavMeshData courseMesh() {
    NavMeshData data;
    std::string error;
    EXPECT_TRUE(readNavMeshFile(kCourseFolder + "/NavCourse.navmesh", data, error)) << error;
    return data;
}

/// Pointers into a tile, laid out as Detour reads it.
struct TileView {
    // All these pointers lead into the tile's own bytes: writing through them changes the tile,
    // and they dangle once its vector reallocates.
    dtMeshHeader* header;
    float* verts;
    dtPoly* polys;
    dtPolyDetail* details;
    unsigned char* detailTris;
    dtBVNode* nodes;

    // Walks the arrays in their stored order, with the header's counts giving each length. It
    // therefore has to be built while the counts are still good; damage comes afterwards.
    explicit TileView(std::vector<unsigned char>& t) {
        // Rounds up to a multiple of 4, as each array starts on such a boundary: 13 becomes 16,
        // and 12 stays 12.
        auto align = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
        unsigned char* p = t.data();
        header = reinterpret_cast<dtMeshHeader*>(p);
        const dtMeshHeader& h = *header;
        p += align(sizeof(dtMeshHeader));
        verts = reinterpret_cast<float*>(p);
        // Three floats, x, y and z, for each vertex.
        p += align(sizeof(float) * 3 * h.vertCount);
        polys = reinterpret_cast<dtPoly*>(p);
        // Steps over the polygons and also the links behind them, which get no pointer of their
        // own.
        p += align(sizeof(dtPoly) * h.polyCount) + align(sizeof(dtLink) * h.maxLinkCount);
        details = reinterpret_cast<dtPolyDetail*>(p);
        // Likewise steps over the detail vertices, which follow the detail meshes.
        p += align(sizeof(dtPolyDetail) * h.detailMeshCount) + align(sizeof(float) * 3 * h.detailVertCount);
        detailTris = p;
        // Each detail triangle takes four bytes: three corner indexes and one byte of edge flags.
        p += align(4 * h.detailTriCount);
        nodes = reinterpret_cast<dtBVNode*>(p);
    }
};

struct Damage {
    const char* name;
    // May change the mesh it is given, because every case gets its own copy.
    std::function<std::string(NavMeshData&)> apply; // returns the file bytes
    // Searched for as a part of the line, so it needs just the words that tell this refusal from
    // the others.
    const char* reason;                             // in the error line
};

// Encodes the data as it stands, bad values included, so that the damage reaches the file.
std::string bytesOf(const NavMeshData& d) {
    auto b = encodeNavMesh(d);
    return {b.begin(), b.end()};
}

// Damages the first tile in place. The view is built before hurt runs, so its pointers come from
// the undamaged counts.
std::string tileDamage(NavMeshData& d, const std::function<void(TileView&)>& hurt) {
    TileView view(d.tiles[0]);
    hurt(view);
    return bytesOf(d);
}

// Built once, on the first call. Each row should break a single rule, so that the check under test
// is the one that answers and not an earlier one.
const std::vector<Damage>& damages() {
    static const std::vector<Damage> list = {
        {"empty", [](NavMeshData&) { return std::string(); }, "shorter than the header"},
        {"text", [](NavMeshData&) { return std::string(200, 'x'); }, "no QSNAVMSH magic"},
        {"newer format",
         [](NavMeshData& d) {
             std::string b = bytesOf(d);
             // The magic QSNAVMSH fills bytes 0 to 7, so byte 8 is the low byte of the format
             // number; a 9 there is reported as format 9.
             b[8] = 9;
             return b;
         },
         "format 9"},
        {"cut in a tile",
         [](NavMeshData& d) {
             std::string b = bytesOf(d);
             // Nothing follows the tiles in the file, so taking off the last 10 bytes cuts into
             // the last tile.
             return b.substr(0, b.size() - 10);
         },
         "cut short"},
        {"bytes after the tiles", [](NavMeshData& d) { return bytesOf(d) + "junk"; },
         "bytes after the last tile"},
        {"more tiles than the grid",
         [](NavMeshData& d) {
             // The mesh has at least two tiles, which the test asserts before applying a row, so a
             // limit of one is too small.
             d.maxTiles = 1;
             return bytesOf(d);
         },
         "out of range"},
        {"zero tile width",
         [](NavMeshData& d) {
             // Detour divides positions by the tile width to find their tile, so zero cannot be
             // accepted.
             d.tileWidth = 0;
             return bytesOf(d);
         },
         "tiling parameters"},
        {"tile of another format",
         [](NavMeshData& d) { return tileDamage(d, [](TileView& t) { t.header->version = 99; }); },
         "Detour format 99"},
        {"tile counts past its size",
         [](NavMeshData& d) { return tileDamage(d, [](TileView& t) { t.header->polyCount += 1; }); },
         "does not match its counts"},
        {"negative count",
         [](NavMeshData& d) { return tileDamage(d, [](TileView& t) { t.header->vertCount = -3; }); },
         "count out of range"},
        {"no room for links",
         [](NavMeshData& d) {
             // Take the links out so that the size still fits the counts.
             std::vector<unsigned char>& tile = d.tiles[0];
             // Taken before anything changes, because the offsets below are worked out from it.
             TileView t(tile);
             auto align = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
             // The links start right after the polygons: the offset of the polygon array plus its
             // rounded size.
             const std::size_t at =
                 static_cast<std::size_t>(reinterpret_cast<unsigned char*>(t.polys) - tile.data()) +
                 align(sizeof(dtPoly) * t.header->polyCount);
             // Has to be computed before the next line sets the count to zero, or nothing would be
             // cut out.
             const std::size_t size = align(sizeof(dtLink) * t.header->maxLinkCount);
             t.header->maxLinkCount = 0;
             // Removes the bytes that the count no longer covers. With them left in, the tile
             // would be refused for its size and the check on links would not be reached.
             tile.erase(tile.begin() + static_cast<std::ptrdiff_t>(at),
                        tile.begin() + static_cast<std::ptrdiff_t>(at + size));
             return bytesOf(d);
         },
         "no room for links"},
        {"vertex index out of the tile",
         [](NavMeshData& d) { return tileDamage(d, [](TileView& t) { t.polys[0].verts[1] = 0xfff0; }); },
         "names a vertex"},
        {"neighbour out of the tile",
         [](NavMeshData& d) {
             // Detour stores a neighbour as its polygon index plus one, with the top bit marking a
             // link to another tile. 0x7ff0 has that bit clear, so it names polygon 32751 of this
             // tile.
             return tileDamage(d,
                               [](TileView& t) { t.polys[0].neis[0] = static_cast<unsigned short>(0x7ff0); });
         },
         "names a neighbour"},
        {"polygon with ten corners",
         [](NavMeshData& d) { return tileDamage(d, [](TileView& t) { t.polys[0].vertCount = 10; }); },
         "bad size"},
        {"off-mesh polygon",
         [](NavMeshData& d) {
             // Off-mesh connections are a valid Detour polygon type, but this loader does not
             // accept them.
             return tileDamage(d, [](TileView& t) { t.polys[0].setType(DT_POLYTYPE_OFFMESH_CONNECTION); });
         },
         "unknown type"},
        {"detail mesh past the data",
         [](NavMeshData& d) { return tileDamage(d, [](TileView& t) { t.details[0].triBase = 1u << 30; }); },
         "detail mesh reaches past"},
        {"detail triangle with a missing corner",
         [](NavMeshData& d) {
             // Four bytes a triangle, so this is the first corner of the first detail triangle of
             // polygon 0. The 250 is more than that polygon has corners.
             return tileDamage(d, [](TileView& t) { t.detailTris[4 * t.details[0].triBase] = 250; });
         },
         "detail triangle"},
        {"tree node naming a missing polygon",
         [](NavMeshData& d) {
             return tileDamage(d, [](TileView& t) {
                 // Looks for the first leaf: a node's i is a polygon index when it is zero or
                 // more, and a skip distance when negative.
                 for (int i = 0; i < t.header->bvNodeCount; ++i)
                     if (t.nodes[i].i >= 0) {
                         // 1048576, far more than the polygons of a tile.
                         t.nodes[i].i = 1 << 20;
                         break;
                     }
             });
         },
         "bounding-volume node"},
        {"tree skipping past its end",
         [](NavMeshData& d) { return tileDamage(d, [](TileView& t) { t.nodes[0].i = -(1 << 20); }); },
         "skips past the tree"},
        // Detour reads through a null pointer looking for the nearest border point of such a polygon.
        {"detail triangles without border edges",
         [](NavMeshData& d) {
             return tileDamage(d, [](TileView& t) {
                 // Byte 3 of a triangle holds its edge flags. All triangles of the polygon are
                 // cleared, because a single border edge left over would make it acceptable.
                 for (unsigned k = 0; k < t.details[0].triCount; ++k)
                     t.detailTris[4 * (t.details[0].triBase + k) + 3] = 0;
             });
         },
         "no border edge"},
        // Detour's ray walk goes round for ever between polygons whose links do not follow the edges.
        {"neighbour that does not share the edge",
         [](NavMeshData& d) {
             return tileDamage(d, [](TileView& t) {
                 // Picks an edge with a neighbour inside this tile: 0 means no neighbour, and
                 // DT_EXT_LINK marks a link to another tile.
                 for (int j = 0; j < t.polys[0].vertCount; ++j)
                     if (t.polys[0].neis[j] != 0 && !(t.polys[0].neis[j] & DT_EXT_LINK)) {
                         // Moves on to the next polygon and wraps at the end. With 10 polygons a
                         // stored 4 becomes 5, and 10 becomes 1. The result stays in range, so the
                         // check for a neighbour out of the tile lets it pass.
                         t.polys[0].neis[j] =
                             static_cast<unsigned short>(t.polys[0].neis[j] % t.header->polyCount + 1);
                         break;
                     }
             });
         },
         "does not share its edge"},
        {"polygon turned into a bow-tie",
         [](NavMeshData& d) {
             return tileDamage(d, [](TileView& t) {
                 // Needs four corners or more: a triangle with two corners swapped is still a
                 // triangle, just wound the other way.
                 for (int i = 0; i < t.header->polyCount; ++i)
                     if (t.polys[i].vertCount >= 4) {
                         // Corners 0, 1, 2, 3 become 0, 2, 1, 3, so two edges of the outline
                         // cross.
                         std::swap(t.polys[i].verts[1], t.polys[i].verts[2]);
                         break;
                     }
             });
         },
         "not convex"},
        {"vertex a thousand kilometres out",
         [](NavMeshData& d) { return tileDamage(d, [](TileView& t) { t.verts[0] = 1e9f; }); },
         "out of range"},
        {"vertex not a number",
         [](NavMeshData& d) { return tileDamage(d, [](TileView& t) { t.verts[4] = NAN; }); }, "not a number"},
        {"two tiles at one place",
         [](NavMeshData& d) {
             // Each of the two tiles is good by itself; the clash over one grid place shows up
             // only when both are added to the mesh.
             d.tiles[1] = d.tiles[0];
             return bytesOf(d);
         },
         "refused by Detour"},
    };
    return list;
}

// Copies of the course load into runtimes made in the helper or the test, not into the inherited
// rt. The inherited log still captures their lines.
class NavMeshFileTest : public NavFixture {
protected:
    TempFolder temp;
    // Empty until courseWith has run.
    std::string scenes;

    /// A copy of the course scene whose mesh file holds `bytes` (none when null).
    void courseWith(const std::string* bytes,
                    const std::string& sceneText = readAll(kCourseFolder + "/NavCourse.json")) {
        scenes = temp.path() + "/scenes";
        temp.write("scenes/NavCourse.json", sceneText);
        // Each call starts without a mesh. Otherwise a null would leave the file of an earlier
        // call in place. Removing a file that does not exist is no error.
        std::filesystem::remove(scenes + "/NavCourse.navmesh");
        if (bytes) temp.write("scenes/NavCourse.navmesh", *bytes);
    }

    /// Loads the copy and checks the world refused its mesh in exactly one error line containing `reason`,
    /// and that the walker stays where it stands.
    void expectRefused(const std::string& reason) {
        // A new runtime and world for each call, so no mesh or agent from an earlier row is still
        // there.
        Runtime other;
        NavWorld world(other);
        data::registerScenes(other, scenes);
        world.setSceneFolder(scenes);
        // Clears the lines of earlier rows, since the count below must be of this load alone.
        log.clear();
        // A refused mesh does not fail the scene: the load succeeds, and just the navigation is
        // missing.
        ASSERT_TRUE(other.loadSceneNow("NavCourse"));
        EXPECT_FALSE(world.hasMesh());
        EXPECT_EQ(errorLines(), 1u);
        for (const LogLine& l : log.lines())
            if (l.level == LogLevel::Error) {
                EXPECT_NE(l.text.find(reason), std::string::npos) << l.text;
                EXPECT_NE(l.text.find("agents stay where they are"), std::string::npos) << l.text;
            }
        GameObject* walkerObject = other.findByPath("Walker");
        ASSERT_NE(walkerObject, nullptr);
        auto* walker = walkerObject->getComponent<NavMeshAgent>();
        EXPECT_FALSE(walker->setDestination({0, 0, 8}));
        // Sixty frames of a sixtieth of a second, one second of game time, in which a moving agent
        // would leave its place.
        for (int i = 0; i < 60; ++i)
            other.step(kDt);
        // Compared exactly, since nothing may write to the position, not even to snap it to the
        // ground.
        EXPECT_EQ(walkerObject->transform().position(), (Vec3{0, 0, -5}));
        EXPECT_FALSE(walker->hasPath());
        EXPECT_EQ(errorLines(), 1u); // agents say nothing more about it
    }
};

TEST_F(NavMeshFileTest, DamagedFilesAreRefusedWithTheirReason) {
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.name);
        NavMeshData data = courseMesh();
        // Some rows need a second tile to overwrite, or more than one tile to pass a limit.
        ASSERT_GE(data.tiles.size(), 2u);
        const std::string bytes = d.apply(data);
        courseWith(&bytes);
        expectRefused(d.reason);
    }
}

TEST_F(NavMeshFileTest, AMissingMeshIsReportedOnlyForScenesWithAgents) {
    courseWith(nullptr);
    // The line has to name the full path at which the mesh was looked for.
    expectRefused("no navigation mesh " + scenes + "/NavCourse.navmesh");
    // A scene without agents needs no mesh and says nothing.
    temp.write("scenes/Menu.json", R"({"format": 1, "objects": [{"name": "Title"}]})");
    Runtime other;
    NavWorld world(other);
    data::registerScenes(other, scenes);
    world.setSceneFolder(scenes);
    log.clear();
    ASSERT_TRUE(other.loadSceneNow("Menu"));
    // There is no mesh file for Menu either, so the silence comes from its having no agents.
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(NavMeshFileTest, AMeshBakedFromOtherGeometryIsStale) {
    // The mesh stays undamaged throughout; each refusal below comes from the scene text alone.
    const std::string mesh = readAll(kCourseFolder + "/NavCourse.navmesh");
    std::string scene = readAll(kCourseFolder + "/NavCourse.json");
    struct Edit {
        const char* name;
        const char* from;
        const char* to;
    };
    // The three edits cover a moved collider, a changed walkable mark and an object that joins the
    // bake. The search texts must match the scene file to the character, spaces included.
    const Edit edits[] = {
        {"the wall moved", R"("position": [0, 1, 2])", R"("position": [0, 1, 3])"},
        {"the minefield is walkable", R"("walkable": false)", R"("walkable": true)"},
        {"the cart is baked in", R"("ignoreFromBuild": true)", R"("ignoreFromBuild": false)"},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        std::string edited = scene;
        const std::size_t at = edited.find(e.from);
        // Without this, an edit that no longer matched the file would show up as a puzzling
        // failure further on.
        ASSERT_NE(at, std::string::npos);
        edited.replace(at, std::strlen(e.from), e.to);
        courseWith(&mesh, edited);
        expectRefused("is stale");
    }
    // Renaming an object or moving an agent changes no geometry: the mesh still fits.
    std::string renamed = scene;
    // The 5 is the length of "Hut" with its quotes. Were the name gone from the scene, replace
    // would throw and the test would fail.
    renamed.replace(renamed.find("\"Hut\""), 5, "\"Shed\"");
    courseWith(&mesh, renamed);
    Runtime other;
    NavWorld world(other);
    data::registerScenes(other, scenes);
    world.setSceneFolder(scenes);
    ASSERT_TRUE(other.loadSceneNow("NavCourse"));
    EXPECT_TRUE(world.hasMesh());
}

/// Moves its object as the scene starts, as game code does (a player put at its start).
class MoveOnAwake final : public Component {
public:
    // The wall stands at z = 2 in the scene file, so this moves it by ten metres, enough to make
    // the mesh stale if the check came later.
    void awake() override { transform().setPosition({0, 1, 12}); }
};

TEST_F(NavMeshFileTest, TheMeshFitsTheSceneAsItsDataBuildsIt) {
    // The check takes the geometry before any created call: code that moves a collider as the scene starts
    // does not make the mesh stale.
    TypeRegistry::global().add<MoveOnAwake>();
    const std::string mesh = readAll(kCourseFolder + "/NavCourse.navmesh");
    std::string scene = readAll(kCourseFolder + "/NavCourse.json");
    // The text of the wall's collider, which serves to find the place in the file and must match
    // it exactly.
    const std::string wall = R"({ "type": "BoxCollider", "fields": { "size": [20, 2, 0.5] } })";
    const std::size_t at = scene.find(wall);
    ASSERT_NE(at, std::string::npos);
    // Goes in right behind the collider, inside the same component list; the leading comma keeps
    // the JSON valid.
    scene.insert(at + wall.size(), R"(, { "type": "MoveOnAwake" })");
    courseWith(&mesh, scene);
    Runtime other;
    NavWorld world(other);
    data::registerScenes(other, scenes);
    world.setSceneFolder(scenes);
    log.clear();
    ASSERT_TRUE(other.loadSceneNow("NavCourse"));
    // Shows that the component really ran; otherwise the accepted mesh below would prove nothing.
    EXPECT_EQ(other.findByPath("Wall")->transform().position(), (Vec3{0, 1, 12}));
    EXPECT_TRUE(world.hasMesh());
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(NavMeshFileTest, AMeshReadsBackByteForByte) {
    const std::string file = readAll(kCourseFolder + "/NavCourse.navmesh");
    NavMeshData data = courseMesh();
    // Decoding and encoding again must lose nothing, not even in fields that the loader does not
    // use.
    EXPECT_EQ(bytesOf(data), file);
    const std::string copy = temp.file("copy.navmesh");
    std::string error;
    ASSERT_TRUE(writeNavMeshFile(copy, data, error)) << error;
    // The same comparison by way of writeNavMeshFile, so that writing to disk is covered as well.
    EXPECT_EQ(readAll(copy), file);
}

} // namespace
} // namespace qs::test
