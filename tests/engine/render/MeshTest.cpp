// Primitive meshes and the glTF loader: sizes, outward winding, the conversion from glTF's frame, and
// clean failures on broken or hostile files.

#include "render/MeshData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qs {
namespace {

namespace fs = std::filesystem;

// Expected bounds of one built-in mesh. `closed` picks the direction its triangles are tested
// against: outward from the origin for a solid, straight up for a flat sheet.
struct PrimitiveCase {
    const char* name;
    Vec3 min, max;
    bool closed;
};

TEST(Primitives, SizesAndOutwardWinding) {
    const PrimitiveCase cases[] = {
        {"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {"plane", {-5, 0, -5}, {5, 0, 5}, false},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(meshes::isPrimitive(c.name));
        MeshData m = meshes::primitive(c.name);
        ASSERT_FALSE(m.empty());
        EXPECT_TRUE(approxEqual(m.boundsMin, c.min, 1e-3f)) << m.boundsMin;
        EXPECT_TRUE(approxEqual(m.boundsMax, c.max, 1e-3f)) << m.boundsMax;
        // These two checks must come before the winding loop, which reads three indices at a time
        // and uses them as vertex subscripts without checking. ASSERT ends the test here, so a bad
        // index is never followed.
        ASSERT_EQ(m.indices.size() % 3, 0u);
        for (std::uint32_t i : m.indices)
            ASSERT_LT(i, m.vertices.size());
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                 d = m.vertices[m.indices[t + 2]].position;
            // Counter-clockwise corners give a normal towards the viewer: (0,0,0), (0,0,1),
            // (1,0,0) gives (0,1,0), up. A triangle without area gives a zero normal, which the
            // strict comparison below also rejects.
            Vec3 n = cross(b - a, d - a);
            // Every face of a closed convex primitive faces away from its centre; the plane faces up.
            Vec3 away = c.closed ? (a + b + d) / 3 : Vec3{0, 1, 0};
            ASSERT_GT(dot(n, away), 0) << "triangle " << t / 3;
        }
    }
    EXPECT_FALSE(meshes::isPrimitive("cube"));
    EXPECT_TRUE(meshes::primitive("cube").empty());
}

class GltfFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps tests running at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("qs-gltf-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Mesh files go one level below the root, so a test can put a file outside the mesh folder
        // that TearDown still removes.
        fs::create_directories(root_ / "meshes");
    }
    void TearDown() override { fs::remove_all(root_); }

    // One triangle (0,0,0) (1,0,0) (0,1,0), counter-clockwise seen from glTF's +Z, with its indices.
    void writeTriangleBin(const fs::path& path, int extraIndex = -1) {
        float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        // The fourth index is a spare, read only when the glTF asks for four. It pads the file to
        // 36 + 8 = 44 bytes, the lengths that gltf() declares.
        std::uint16_t idx[4] = {0, 1, 2, static_cast<std::uint16_t>(extraIndex < 0 ? 0 : extraIndex)};
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pos), sizeof pos);
        out.write(reinterpret_cast<const char*>(idx), sizeof idx);
    }
    // The counts change the accessors but not the buffer views, so a count can be made to disagree
    // with the data. `node` is pasted into the nodes array as it stands and may hold several
    // objects separated by commas.
    std::string gltf(const std::string& bufferUri, int indexCount = 3, int positionCount = 3,
                     const std::string& node = R"({"mesh": 0})") {
        return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)" + node +
               R"(], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
            "buffers": [{"uri": ")" +
               bufferUri + R"(", "byteLength": 44}],
            "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 8}],
            "accessors": [{"bufferView": 0, "componentType": 5126, "count": )" +
               std::to_string(positionCount) + R"(, "type": "VEC3", "min": [0,0,0], "max": [1,1,0]},
                          {"bufferView": 1, "componentType": 5123, "count": )" +
               std::to_string(indexCount) + R"(, "type": "SCALAR"}]})";
    }
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = root_ / "meshes" / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. An existing file of that name is replaced.
        std::ofstream(p) << text;
        return p;
    }
    fs::path root_;
};

TEST_F(GltfFiles, TriangleComesIntoTheEngineFrameFacingTheSameWay) {
    writeTriangleBin(root_ / "meshes" / "tri.bin");
    // The same mesh on a plain root node, on a moved root, and on a moved child that is reached
    // only through its parent.
    for (auto [node, offset] :
         {std::pair{std::string(R"({"mesh": 0})"), 0.0f},
          {std::string(R"({"mesh": 0, "translation": [2, 0, 0]})"), 2.0f},
          {std::string(R"({"children": [1]}, {"mesh": 0, "translation": [2, 0, 0]})"), 2.0f}}) {
        SCOPED_TRACE(node);
        fs::path file = write("tri.gltf", gltf("tri.bin", 3, 3, node));
        MeshData m;
        std::string err;
        ASSERT_TRUE(loadGltfMesh(file.string(), m, err)) << err;
        ASSERT_EQ(m.triangleCount(), 1u);
        // glTF's +X is the engine's −X; a face toward glTF's +Z (forward) still faces the engine's +Z.
        EXPECT_TRUE(approxEqual(m.boundsMin, {-1 - offset, 0, 0})) << m.boundsMin;
        // With offset 2, glTF's x range 0 to 1 becomes 2 to 3, and negated -3 to -2.
        EXPECT_TRUE(approxEqual(m.boundsMax, {-offset, 1, 0})) << m.boundsMax;
        Vec3 a = m.vertices[m.indices[0]].position, b = m.vertices[m.indices[1]].position,
             c = m.vertices[m.indices[2]].position;
        // Negating X alone would turn the triangle over: (0,0,0), (-1,0,0), (0,1,0) has a normal z
        // of -1. This holds only if the corner order is reversed as well.
        EXPECT_GT(cross(b - a, c - a).z, 0);
        EXPECT_GT(m.vertices[0].normal.z, 0.99f); // computed from the face: the file has no normals
    }
}

TEST_F(GltfFiles, BrokenAndHostileFilesFailCleanly) {
    writeTriangleBin(root_ / "meshes" / "tri.bin", 7);
    // A well-formed buffer, so the two path cases below cannot fail because of its contents.
    writeTriangleBin(root_ / "outside.bin");
    struct Case {
        const char* what;
        std::string text;
        // A fragment of the expected message, so a case cannot pass by failing for another reason.
        const char* expect;
    };
    // Forty positions need 40 × 12 = 480 bytes of a 36-byte view. Four indices exactly fill their
    // 8-byte view, so that case gets as far as the stored index 7, with just three vertices. The
    // cycle is node 0 naming itself as its child.
    const Case cases[] = {
        {"not JSON", "{ this is not json", "not a glTF"},
        {"buffer outside the mesh folder", gltf("../outside.bin"), "not a glTF"},
        {"absolute buffer path", gltf((root_ / "outside.bin").string()), "not a glTF"},
        {"accessor past its view", gltf("tri.bin", 3, 40), "outside its buffer"},
        {"index past the last vertex", gltf("tri.bin", 4), "past the last vertex"},
        {"node cycle", gltf("tri.bin", 3, 3, R"({"children": [0]})"), "nests too deep"},
        {"no meshes", R"({"asset": {"version": "2.0"}})", "no triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = write("bad.gltf", c.text);
        MeshData m;
        std::string err;
        EXPECT_FALSE(loadGltfMesh(file.string(), m, err));
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        EXPECT_TRUE(m.empty());
    }
    MeshData m;
    std::string err;
    EXPECT_FALSE(loadGltfMesh((root_ / "missing.gltf").string(), m, err));
    fs::path good = write("tri.gltf", gltf("tri.bin"));
    MeshLimits tiny;
    // Far shorter than the JSON text, so a file that is otherwise well formed is refused for its
    // size.
    tiny.maxFileBytes = 16;
    EXPECT_FALSE(loadGltfMesh(good.string(), m, err, tiny));
    EXPECT_NE(err.find("larger than"), std::string::npos) << err;
}

} // namespace
} // namespace qs
