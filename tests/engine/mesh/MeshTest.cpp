// Primitive meshes and the glTF loader: sizes, outward winding, the conversion from glTF's frame, and
// clean failures on broken or hostile files.

#include "mesh/MeshData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qs {
namespace {

namespace fs = std::filesystem;

// Checks mesh building and glTF loading by making inputs whose geometry is known exactly and
// comparing the resulting MeshData with it. The loader tests compose a document as text, sometimes
// edit one member of it, then either write it beside a small binary buffer in a temporary folder
// or pack both into one in-memory .glb. Buffer layouts and JSON byte offsets are written by hand
// in separate places, so a change to one needs the same change in the other. The last tests read
// the meshes under data/meshes in the source tree, so they depend on that art being present.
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
        // Whole triangles are required first, because the loop below reads three indices at a time
        // without checking for the end.
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // Fatal on purpose: the triangle loop subscripts the vertices with these indices
        // unchecked.
        for (std::uint32_t i : m.indices)
            ASSERT_LT(i, m.vertices.size());
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                 d = m.vertices[m.indices[t + 2]].position;
            // The cross product points to the side from which the corners run counter-clockwise,
            // with a length of twice the triangle's area. A triangle squeezed to a line gives a
            // zero vector, so the strict comparison below rejects it as well as one wound
            // backwards.
            Vec3 n = cross(b - a, d - a);
            // Every face of a closed convex primitive faces away from its centre; the plane faces up.
            Vec3 away = c.closed ? (a + b + d) / 3 : Vec3{0, 1, 0};
            ASSERT_GT(dot(n, away), 0) << "triangle " << t / 3;
        }
    }
    // An unknown name is no primitive, and asking for it anyway gives an empty mesh instead of a
    // fallback shape.
    EXPECT_FALSE(meshes::isPrimitive("cube"));
    EXPECT_TRUE(meshes::primitive("cube").empty());
}

// Changes only the first occurrence, in its own copy of the text. If the pattern is not found,
// std::string::replace throws std::out_of_range, so a case whose pattern no longer matches the
// template stops the test instead of quietly loading an unedited document.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

class GltfFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes running at the same time out of
        // each other's folders.
        root_ = fs::temp_directory_path() / ("qs-gltf-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Documents go into the subfolder, which leaves root_ itself as a real place outside the
        // mesh folder for the path tests.
        fs::create_directories(root_ / "meshes");
    }
    void TearDown() override { fs::remove_all(root_); }

    // One triangle (0,0,0) (1,0,0) (0,1,0), counter-clockwise seen from glTF's +Z, with its indices.
    void writeTriangleBin(const fs::path& path, int extraIndex = -1) {
        float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        // The positions take 36 bytes and the four indices 8, the 44 that gltf() declares. The
        // fourth index lies beyond the usual count of 3, so it matters only to a document that
        // asks for 4; a negative extraIndex leaves it 0.
        std::uint16_t idx[4] = {0, 1, 2, static_cast<std::uint16_t>(extraIndex < 0 ? 0 : extraIndex)};
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pos), sizeof pos);
        out.write(reinterpret_cast<const char*>(idx), sizeof idx);
    }
    // The counts change only what the accessors claim; the buffer and its views keep their sizes,
    // so a count can be made to disagree with the data. The node text goes verbatim into the nodes
    // array and may hold several objects separated by commas, the first being node 0, the scene's
    // root.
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
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the caller loads it. A second write under the same name replaces the first.
        std::ofstream(p) << text;
        return p;
    }
    fs::path root_;
};

TEST_F(GltfFiles, TriangleComesIntoTheEngineFrameFacingTheSameWay) {
    writeTriangleBin(root_ / "meshes" / "tri.bin");
    // The same shift of 2 is given once on the mesh's own node and once on a child of an empty
    // root, so the loader has to walk down to children and apply their transforms.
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
        // With offset 2 the file's X runs from 2 to 3, which becomes −3 to −2 here: the larger
        // file value turns into the minimum.
        EXPECT_TRUE(approxEqual(m.boundsMax, {-offset, 1, 0})) << m.boundsMax;
        Vec3 a = m.vertices[m.indices[0]].position, b = m.vertices[m.indices[1]].position,
             c = m.vertices[m.indices[2]].position;
        // Negating X alone mirrors the triangle and turns it round: (0,0,0) (−1,0,0) (0,1,0) in
        // file order gives z = −1. The result is positive only if the corner order is reversed as
        // well.
        EXPECT_GT(cross(b - a, c - a).z, 0);
        EXPECT_GT(m.vertices[0].normal.z, 0.99f); // computed from the face: the file has no normals
    }
}

TEST_F(GltfFiles, BrokenAndHostileFilesFailCleanly) {
    // The fourth index, 7, names a vertex that does not exist. Only the case with an index count
    // of 4 reaches it; the others read three good indices.
    writeTriangleBin(root_ / "meshes" / "tri.bin", 7);
    // A complete buffer that really exists, so the two cases naming it are refused for where it
    // lies and not because it cannot be opened.
    writeTriangleBin(root_ / "outside.bin");
    struct Case {
        const char* what;
        std::string text;
        const char* expect;
    };
    // The sizes near 2^32 are picked to wrap in 32-bit sums. Offset 4294967290 plus length 8 would
    // come out as 2, and offset 36 plus length 4294967290 as 30, both seemingly inside the 44-byte
    // buffer. The 40 positions need 480 bytes from a view of 36, and the cycle is a node that
    // lists itself as its child.
    const Case cases[] = {
        {"not JSON", "{ this is not json", "not a glTF"},
        {"buffer outside the mesh folder", gltf("../outside.bin"), "not a glTF"},
        {"absolute buffer path", gltf((root_ / "outside.bin").string()), "not a glTF"},
        {"accessor past its view", gltf("tri.bin", 3, 40), "outside its buffer"},
        {"index past the last vertex", gltf("tri.bin", 4), "past the last vertex"},
        {"node cycle", gltf("tri.bin", 3, 3, R"({"children": [0]})"), "nests too deep"},
        {"huge view offset", replaced(gltf("tri.bin"), R"("byteOffset": 36)", R"("byteOffset": 4294967290)"),
         "outside its buffer"},
        {"view past its buffer",
         replaced(gltf("tri.bin"), R"("byteLength": 8})", R"("byteLength": 4294967290})"),
         "outside its buffer"},
        {"signed indices", replaced(gltf("tri.bin"), R"("componentType": 5123)", R"("componentType": 5122)"),
         "unsigned integers"},
        {"no meshes", R"({"asset": {"version": "2.0"}})", "no triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = write("bad.gltf", c.text);
        MeshData m;
        std::string err;
        EXPECT_FALSE(loadGltfMesh(file.string(), m, err));
        // The message shows which check refused the file; without this a case could pass because
        // some other check tripped first.
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        // A failed load must not hand back a half-filled mesh.
        EXPECT_TRUE(m.empty());
    }
    MeshData m;
    std::string err;
    EXPECT_FALSE(loadGltfMesh((root_ / "missing.gltf").string(), m, err));
    fs::path good = write("tri.gltf", gltf("tri.bin"));
    MeshLimits tiny;
    // The document itself is good and loads under the default limits elsewhere, so only the
    // 16-byte cap can refuse it.
    tiny.maxFileBytes = 16;
    EXPECT_FALSE(loadGltfMesh(good.string(), m, err, tiny));
    EXPECT_NE(err.find("larger than"), std::string::npos) << err;
}

} // namespace
} // namespace qs

namespace qs {
namespace {

// A triangle with texture coordinates and a material whose picture is named by `imageUri`.
std::string texturedGltf(const std::string& imageUri) {
    // The base colour and the normal map share texture 0, so the one URI decides both. The buffer
    // is 68 bytes: positions at 0 (36 bytes), indices at 36 (8) and texture coordinates at 44
    // (24). The member that names tri.bin is cut out by its exact text in glbOf, spacing included.
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 2}, "indices": 1, "material": 0}]}],
        "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.25, 1, 1], "baseColorTexture": {"index": 0}},
                       "normalTexture": {"index": 0}, "emissiveFactor": [1, 0.5, 0]}],
        "textures": [{"source": 0}], "images": [{"uri": ")" +
           imageUri + R"("}],
        "buffers": [{"uri": "tri.bin", "byteLength": 68}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 8},
                        {"buffer": 0, "byteOffset": 44, "byteLength": 24}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0,0,0], "max": [1,1,0]},
                      {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"},
                      {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC2"}]})";
}

TEST(GltfMaterials, TextureCoordinatesColoursAndOnlyPicturesInsideTheFolder) {
    fs::path root = fs::temp_directory_path() / ("qs-gltf-materials-" + std::to_string(::getpid()));
    fs::create_directories(root / "meshes" / "textures");
    {
        float data[15] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        std::uint16_t idx[4] = {0, 1, 2, 0};
        float uv[6] = {0, 0, 1, 0, 0.25f, 0.75f};
        // Written in the order of the three buffer views; the enclosing block closes the stream,
        // so the bytes are on disk before the first load.
        std::ofstream out(root / "meshes" / "tri.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), 36);
        out.write(reinterpret_cast<const char*>(idx), sizeof idx);
        out.write(reinterpret_cast<const char*>(uv), sizeof uv);
        std::ofstream(root / "meshes" / "textures" / "pic.png") << "not decoded here";
        // A file of this name exists one level up, so "../pic.png" is turned down for leaving the
        // folder and not for want of a file.
        std::ofstream(root / "pic.png") << "outside";
    }
    struct Case {
        const char* uri;
        bool kept;
    };
    // Only the plain relative path to an existing file is kept. The percent-encoded one would
    // decode to that same path and is still not used.
    const Case cases[] = {
        {"textures/pic.png", true}, {"../pic.png", false},         {"textures/missing.png", false},
        {"/etc/passwd", false},     {"textures%2Fpic.png", false}, {"data:image/png;base64,AAAA", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        fs::path file = root / "meshes" / "tri.gltf";
        std::ofstream(file) << texturedGltf(c.uri);
        MeshData m;
        std::string err;
        // A picture that is not used never fails the mesh: the part is drawn untextured.
        ASSERT_TRUE(loadGltfMesh(file.string(), m, err)) << err;
        ASSERT_EQ(m.subMeshes.size(), 1u);
        EXPECT_EQ(m.subMeshes[0].indexCount, 3u);
        ASSERT_EQ(m.materials.size(), 1u);
        const MeshMaterial& mat = m.materials[0];
        EXPECT_EQ(mat.baseColor, (Color{0.5f, 0.25f, 1, 1}));
        EXPECT_TRUE(approxEqual(mat.emissive, {1, 0.5f, 0}, 1e-6f));
        if (c.kept) {
            // The loader stores the resolved path, not the URI as the document wrote it.
            EXPECT_EQ(fs::path(mat.baseColorTexture), root / "meshes" / "textures" / "pic.png");
            EXPECT_EQ(mat.normalTexture, mat.baseColorTexture);
        } else {
            EXPECT_EQ(mat.baseColorTexture, "");
            EXPECT_EQ(mat.normalTexture, "");
        }
        ASSERT_EQ(m.vertices.size(), 3u);
        EXPECT_FLOAT_EQ(m.vertices[2].uv.x, 0.25f);
        // V passes through unchanged; a flipped V would give 0.25 here.
        EXPECT_FLOAT_EQ(m.vertices[2].uv.y, 0.75f);
    }
    fs::remove_all(root);
}

/// A document of `texturedGltf`'s kind as a .glb with its buffer inside, as loaded content holds its meshes.
std::string glbOf(std::string json) {
    // In a .glb, a first buffer without a URI means the binary chunk that follows the JSON, so the
    // member has to go entirely.
    json.replace(json.find(R"("uri": "tri.bin", )"), std::string_view(R"("uri": "tri.bin", )").size(), "");
    // Chunks must be multiples of four bytes long, and JSON is padded with spaces. The binary part
    // is 36 + 8 + 24 = 68 bytes and needs no padding.
    while (json.size() % 4)
        json += ' ';
    const float data[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint16_t idx[4] = {0, 1, 2, 0};
    const float uv[6] = {0, 0, 1, 0, 0.25f, 0.75f};
    std::string bin(68, '\0');
    std::memcpy(bin.data(), data, 36);
    std::memcpy(bin.data() + 36, idx, 8);
    std::memcpy(bin.data() + 44, uv, 24);
    // Copies the number's bytes as they lie in memory; the format is little-endian, so this relies
    // on a little-endian host.
    auto word = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // A 12-byte header (magic, version, total length), then two chunks, each with 8 bytes of
    // length and type. With 1200 bytes of padded JSON the total is 12 + 8 + 1200 + 8 + 68 = 1296.
    // The zero byte ending the BIN type is added as a separate string, because appending a literal
    // stops at its first zero.
    return "glTF" + word(2) + word(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size())) +
           word(static_cast<std::uint32_t>(json.size())) + "JSON" + json +
           word(static_cast<std::uint32_t>(bin.size())) + "BIN" + std::string(1, '\0') + bin;
}

std::string texturedGlb(const std::string& imageUri) {
    return glbOf(texturedGltf(imageUri));
}

TEST(GltfMaterials, ALentMeshNamesTheContentsPicturesFromItsOwnFolderOrTheContentsRoot) {
    // Content keeps meshes in meshes/ and pictures in textures/: a mesh there reaches its picture as
    // "../textures/<name>.png" (what a glTF viewer resolves from the file's folder); a mesh beside textures/
    // names it "textures/<name>.png". Anything else leaves the part untextured.
    struct Case {
        const char* uri;
        const char* name;
    };
    // The expected name is the bare file name without folder or extension, and an empty one means
    // untextured. "textures/../pic.png" begins like an accepted path but steps back out of the
    // folder.
    const Case cases[] = {
        {"textures/pic.png", "pic"},    {"../textures/pic.png", "pic"}, {"../pic.png", ""},
        {"../../textures/pic.png", ""}, {"textures/../pic.png", ""},    {"../textures/.pic.png", ""},
        {"../textures/pic.jpg", ""},    {"/textures/pic.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        MeshData m;
        std::string err;
        // Nothing here provides a picture called "pic": from memory the loader only works out the
        // name and does not need the picture to exist.
        ASSERT_TRUE(loadGltfMeshFromMemory(texturedGlb(c.uri), "lent", m, err)) << err;
        ASSERT_EQ(m.materials.size(), 1u);
        EXPECT_EQ(m.materials[0].baseColorTexture, c.name);
        // The flag tells a content name such as "pic" from the file path a mesh loaded from disk
        // carries in the same field, so it must be set exactly when a name was taken.
        EXPECT_EQ(m.materials[0].baseColorLent, *c.name != '\0');
    }
}

TEST(GltfMaterials, ASmoothMaterialIsGlossyAndARoughOneMatte) {
    // glTF's roughness (1 when absent) under 0.5 makes water, glass and lenses mirror the sky.
    struct Case {
        const char* roughness; // the JSON member inside pbrMetallicRoughness, or nothing
        float gloss;
    };
    // The expected values follow 1 − roughness / 0.5, held at 0 from 0.5 upwards: 0.25 gives 0.5,
    // and 0.9 gives 0.
    const Case cases[] = {{"", 0},
                          {R"("roughnessFactor": 0.9, )", 0},
                          {R"("roughnessFactor": 0.5, )", 0},
                          {R"("roughnessFactor": 0.25, )", 0.5f},
                          {R"("roughnessFactor": 0.0, )", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roughness);
        const std::string at = R"("pbrMetallicRoughness": {)";
        std::string json = texturedGltf("textures/pic.png");
        // The member goes straight after the opening brace, ahead of baseColorFactor, hence the
        // trailing comma in each case. It has to go in before glbOf, which pads and measures the
        // JSON.
        json.insert(json.find(at) + at.size(), c.roughness);
        MeshData m;
        std::string err;
        ASSERT_TRUE(loadGltfMeshFromMemory(glbOf(json), "gloss", m, err)) << err;
        ASSERT_EQ(m.materials.size(), 1u);
        EXPECT_FLOAT_EQ(m.materials[0].gloss, c.gloss);
    }
}

TEST(Tangents, FollowGrowingUAndKnowWhereThePicturesTopIs) {
    // A unit square in the XY plane facing −Z (towards a camera at the origin looking along +Z), its
    // picture's top up (+Y), then mirrored left to right, then with no usable coordinates.
    struct Case {
        const char* what;
        Vec2 uv[4]; // corners (0,0,0) (1,0,0) (1,1,0) (0,1,0)
        Vec3 tangent;
        Vec3 top; // cross(normal, tangent) × sign
    };
    // V is 0 at the picture's top. With normal −Z a tangent of +X crosses to −Y, so the upright
    // picture needs sign −1, while the mirrored one has tangent −X, crosses to +Y and needs +1.
    // Mirrored and upside down share a tangent and differ only in the sign, which is why the top
    // is checked too.
    const Case cases[] = {
        {"picture upright", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {1, 0, 0}, {0, 1, 0}},
        {"picture mirrored", {{1, 1}, {0, 1}, {0, 0}, {1, 0}}, {-1, 0, 0}, {0, 1, 0}},
        {"picture upside down", {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {-1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshData m;
        const Vec3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        for (int i = 0; i < 4; ++i)
            m.vertices.push_back({corners[i], {0, 0, -1}, c.uv[i]});
        // Wound to agree with the −Z normals: (0,0,0) (0,1,0) (1,1,0) has its cross product along
        // −Z.
        m.indices = {0, 3, 2, 0, 2, 1};
        m.computeTangents();
        for (const MeshVertex& v : m.vertices) {
            EXPECT_TRUE(approxEqual(v.tangent, c.tangent, 1e-5f)) << v.tangent;
            EXPECT_TRUE(approxEqual(cross(v.normal, v.tangent) * v.tangentSign, c.top, 1e-5f));
        }
    }
    MeshData flat;
    // All three corners have the same texture coordinates, so U grows in no direction and the
    // usual division would be by zero. Each vertex must still get a unit tangent at right angles
    // to its normal; a NaN would fail both checks.
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0}})
        flat.vertices.push_back({p, {0, 1, 0}, {0.5f, 0.5f}});
    flat.indices = {0, 1, 2};
    flat.computeTangents();
    for (const MeshVertex& v : flat.vertices) {
        EXPECT_NEAR(v.tangent.length(), 1, 1e-5f);
        EXPECT_NEAR(dot(v.tangent, v.normal), 0, 1e-5f);
    }
}

TEST(GameArt, EveryCommittedMeshLoadsWithItsPictures) {
    // The art tools' output: every mesh reads, every part has a material, and every picture it names is
    // there.
    int meshes = 0, normalMapped = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(QS_SOURCE_DIR) / "data" / "meshes")) {
        if (entry.path().extension() != ".glb") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string name = entry.path().stem().string();
        MeshData m;
        std::string err;
        ASSERT_TRUE(loadGltfMesh(entry.path().string(), m, err)) << err;
        ++meshes;
        ASSERT_FALSE(m.subMeshes.empty());
        bool textured = false;
        for (const SubMesh& s : m.subMeshes) {
            // The cast turns a negative material index into a huge number, so this one comparison
            // covers both ends of the range before the subscript below.
            ASSERT_LT(static_cast<std::size_t>(s.material), m.materials.size());
            const MeshMaterial& mat = m.materials[static_cast<std::size_t>(s.material)];
            textured = textured || !mat.baseColorTexture.empty();
            // Adds 0 or 1 for each part, so the total counts parts over all the meshes, not
            // meshes.
            normalMapped += !mat.normalTexture.empty();
        }
        if (name.rfind("terrain_", 0) == 0 || name.rfind("house_", 0) == 0) {
            EXPECT_FALSE(m.materials[0].normalTexture.empty()) << "its ground or walls have no normal map";
        }
        for (const MeshVertex& v : m.vertices)
            ASSERT_NEAR(dot(v.tangent, v.normal), 0, 1e-3f);
        if (name != "target_marker") {
            EXPECT_TRUE(textured) << "no part of it shows a picture";
        }
    }
    // The minimums keep the test from passing on an empty folder, where the loop would check
    // nothing.
    EXPECT_GE(meshes, 30);
    EXPECT_GE(normalMapped, 20) << "parts with a normal map";
}

// The rifles (tools/make_rifles.py): each within its triangle budget, made of the parts the game draws and
// moves on their own, each part in its own frame.
TEST(GameArt, EachRifleKeepsItsTriangleBudgetAndItsParts) {
    const fs::path folder = fs::path(QS_SOURCE_DIR) / "data" / "meshes";
    for (int i = 0; i < 5; ++i) {
        const std::string file = (folder / ("rifle" + std::to_string(i) + ".glb")).string();
        SCOPED_TRACE(file);
        MeshData whole;
        std::string err;
        ASSERT_TRUE(loadGltfMesh(file, whole, err)) << err;
        // Equal counts mean that parts sharing a material were merged into one index range when
        // the whole file was loaded.
        EXPECT_EQ(whole.subMeshes.size(), whole.materials.size()) << "a draw call per material";
        EXPECT_GE(whole.triangleCount(), 3000u);
        EXPECT_LE(whole.triangleCount(), 8000u);
        for (const MeshVertex& v : whole.vertices)
            ASSERT_NEAR(v.normal.length(), 1, 1e-3f);
        std::size_t parts = 0;
        for (const char* node : {"Rifle", "Bolt", "Scope", "Magazine", "Grip"}) {
            SCOPED_TRACE(node);
            MeshData part;
            // The last argument loads one named node alone; the empty braces before it keep the
            // default limits.
            ASSERT_TRUE(loadGltfMesh(file, part, err, {}, node)) << err;
            EXPECT_FALSE(part.empty());
            parts += part.triangleCount();
            if (std::string_view(node) == "Bolt") {
                // In its own frame: the bolt's origin is on the bore at the back of the action, so the bolt
                // lies around it, not where the whole rifle has it.
                EXPECT_LT(std::fabs(part.boundsMin.y + part.boundsMax.y) / 2, 0.03f);
                EXPECT_GT(part.boundsMin.z, -0.03f);
                // The whole rifle reaches more than 0.3 behind its origin, and the bolt loaded
                // alone no more than 0.03 behind its own, so the two results cannot be in the same
                // place by chance.
                EXPECT_LT(whole.boundsMin.z, -0.3f);
            }
        }
        // A triangle under a node not in the list would make the sum too small, and one reached
        // through two of the names would make it too large.
        EXPECT_EQ(parts, whole.triangleCount()) << "the parts are the whole rifle";
        MeshData none;
        // An unknown node name is an error that quotes the name; it neither falls back to the
        // whole mesh nor succeeds with nothing.
        EXPECT_FALSE(loadGltfMesh(file, none, err, {}, "Stock"));
        EXPECT_NE(err.find("no node named 'Stock'"), std::string::npos) << err;
        EXPECT_TRUE(none.empty());
    }
}

} // namespace
} // namespace qs
